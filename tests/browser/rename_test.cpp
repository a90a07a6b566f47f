// The question a rename asks before it changes or drops a file's ending.
#include "browser/Road.h"

#include <gtest/gtest.h>

TEST(RenameEnding, AsksOnlyWhenTheEndingReallyChanges) {
  struct Case {
    const char* old;
    const char* typed;
    bool folder;
    const char* message = nullptr;  // no question
    const char* keep = nullptr;
    const char* keepName = nullptr;
    const char* other = nullptr;
    const char* otherName = nullptr;
  };
  const Case cases[] = {
      {"photo.jpg", "beach", false, "Keep .jpg at the end of the name?", "Keep .jpg", "beach.jpg", "Remove it", "beach"},
      {"photo.jpg", "beach.png", false, "Change .jpg to .png?", "Keep .jpg", "beach.jpg", "Use .png", "beach.png"},
      {"photo.JPG", "beach.jpg", false, nullptr},
      {"photo.jpg", "beach.jpg", false, nullptr},
      {"photo.jpg", "photo.jpg", false, nullptr},
      {"notes", "notes.txt", false, nullptr},
      {"my.folder", "other", true, nullptr},
      {"Projects", "Projects.old", true, nullptr},
      {"backup.tar.gz", "backup.gz", false, "Change .tar.gz to .gz?", "Keep .tar.gz", "backup.tar.gz", "Use .gz", "backup.gz"},
      {"backup.tar.gz", "b.TAR.GZ", false, nullptr},
      // A dot followed by words is no ending.
      {"photo.jpg", "Mr. Smith", false, "Keep .jpg at the end of the name?", "Keep .jpg", "Mr. Smith.jpg", "Remove it", "Mr. Smith"},
      {".bashrc", "bashrc", false, nullptr},
  };
  for (const Case& c : cases) {
    const auto q = Road::ending(QString::fromUtf8(c.old), QString::fromUtf8(c.typed), c.folder);
    ASSERT_EQ(q.has_value(), c.message != nullptr) << c.old << " -> " << c.typed;
    if (!q) continue;
    EXPECT_EQ(q->message, QString::fromUtf8(c.message));
    EXPECT_EQ(q->keep, QString::fromUtf8(c.keep));
    EXPECT_EQ(q->keepName, QString::fromUtf8(c.keepName));
    EXPECT_EQ(q->other, QString::fromUtf8(c.other));
    EXPECT_EQ(q->otherName, QString::fromUtf8(c.otherName));
  }
}
