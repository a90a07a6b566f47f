/*
 * Puts property lists into the tag attribute of files and checks what Tags reads from them, then
 * writes through Tags and looks at the attribute itself. An entry is a tag name, optionally
 * followed by a line break and a colour number. Reading also teaches Tags the numbers of the names
 * it meets, in a shared table, so a colour can be asked for by name afterwards.
 */
#include "Fixture.h"

#include "files/Tags.h"
#include "platform/Plist.h"
#include "platform/Xattr.h"

using fixture::Folder;

namespace {
const char* const attr = "user.com.apple.metadata:_kMDItemUserTags";
QVariantList onDisk(const QString& path) {
  // A missing attribute, bytes that do not parse and a value that is no list all come out as an
  // empty list.
  auto bytes = Xattr::get(path, Tags::attr);
  if (!bytes) return {};
  return Plist::parse(*bytes).value_or(QVariant()).toList();
}
}  // namespace

TEST(Tags, ReadsPairsFromBinaryAndXml) {
  Folder f;
  f.file("bin.jpg");
  // The number must be an integer to its last character: 4x counts as 0, yet the name is still cut
  // at the line break. 9 is kept although no colour has it, and +2 reads as 2.
  f.attr("bin.jpg", attr, Plist::binary(QVariantList{"Project X\n4", "Plain", "Odd\n9", "Bad\n4x", "Signed\n+2"}));
  f.file("xml.jpg");
  f.attr("xml.jpg", attr, Plist::xml(QVariantList{"Red\n6", "Client"}));

  const std::vector<std::pair<QString, int>> expected{
      {"Project X", 4}, {"Plain", 0}, {"Odd", 9}, {"Bad", 0}, {"Signed", 2}};
  EXPECT_EQ(Tags::stored(f.at("bin.jpg")), expected);
  EXPECT_EQ(Tags::read(QUrl::fromLocalFile(f.at("xml.jpg"))), (QStringList{"Red", "Client"}));

  EXPECT_EQ(Tags::colour("Project X"), Tags::colours().at(4));  // learnt from the file
  EXPECT_FALSE(Tags::colour("Plain"));
  EXPECT_FALSE(Tags::colour("Odd"));  // 9 is learnt but has no colour
  {
    // The table is shared, so the lock is held for the look-up and let go at the end of the block.
    std::lock_guard hold(Tags::lock());
    EXPECT_EQ(Tags::known().at("Odd"), 9);
  }
  EXPECT_EQ(Tags::colour("Red"), Tags::colours().at(6));
  EXPECT_EQ(Tags::colour("Gray"), Tags::colour("Grey"));
  EXPECT_EQ(Tags::colour("Grey"), Tags::colours().at(1));
}

TEST(Tags, UnreadableAttributesReadAsNoTags) {
  Folder f;
  // One entry that is not text voids the whole list: in mixed, Red is not returned either.
  const std::pair<QString, QByteArray> cases[] = {
      {"junk", "not a property list"},
      {"dict", Plist::binary(QVariantMap{{"a", "b"}})},
      {"mixed", Plist::binary(QVariantList{"Red", qint64(3)})},
      {"empty", QByteArray()},
  };
  for (const auto& [name, bytes] : cases) {
    f.file(name);
    f.attr(name, attr, bytes);
    EXPECT_TRUE(Tags::read(f.at(name)).isEmpty()) << name.toStdString();
  }
  f.file("none");
  EXPECT_TRUE(Tags::read(f.at("none")).isEmpty());
  EXPECT_TRUE(Tags::read(f.at("missing")).isEmpty());
}

TEST(Tags, LinksHaveTheirOwnTags) {
  Folder f;
  f.file("target.jpg");
  f.attr("target.jpg", attr, Plist::binary(QVariantList{"Blue"}));
  f.link(f.at("target.jpg"), "link.jpg");
  EXPECT_EQ(Tags::read(f.at("target.jpg")), QStringList{"Blue"});
  EXPECT_TRUE(Tags::read(f.at("link.jpg")).isEmpty());
  // Linux keeps no user attributes on links: writing there fails with the system's error.
  try {
    Tags::write({"Red"}, f.at("link.jpg"));
    ADD_FAILURE() << "no error";
  } catch (const Tags::Error& e) {
    EXPECT_NE(e.code(), 0);
    EXPECT_FALSE(e.text().isEmpty());
  }
  EXPECT_EQ(Tags::read(f.at("target.jpg")), QStringList{"Blue"});
}

TEST(Tags, WriteReplacesAndKeepsColours) {
  Folder f;
  f.file("a.jpg");
  f.attr("a.jpg", attr, Plist::xml(QVariantList{"Lavender\n3", "Old"}));
  // Lavender keeps the 3 it had in the file, Red gets 6 though the file had no Red, and Fresh has
  // no known number and is stored bare.
  Tags::write({"Lavender", "Red", "Fresh"}, QUrl::fromLocalFile(f.at("a.jpg")));
  EXPECT_TRUE(Xattr::get(f.at("a.jpg"), Tags::attr)->startsWith("bplist00"));
  EXPECT_EQ(onDisk(f.at("a.jpg")), (QVariantList{"Lavender\n3", "Red\n6", "Fresh"}));
  EXPECT_EQ(Tags::read(f.at("a.jpg")), (QStringList{"Lavender", "Red", "Fresh"}));
  const QStringList wide{QString::fromUtf8("Café"), QString::fromUtf8("Kunde 🎨")};
  Tags::write(wide, f.at("a.jpg"));
  EXPECT_EQ(Tags::read(f.at("a.jpg")), wide);
  // No tags means no attribute, rather than an attribute that holds an empty list.
  Tags::write({}, f.at("a.jpg"));
  EXPECT_FALSE(Xattr::get(f.at("a.jpg"), Tags::attr));
  Tags::write({}, f.at("a.jpg"));  // nothing to remove is no error
  EXPECT_THROW(Tags::write({"Red"}, f.at("missing.jpg")), Tags::Error);
}

TEST(Tags, WriteNeverDestroysTagsItCannotRead) {
  Folder f;
  f.file("a.jpg");
  // A list with an entry that is not text reads as no tags, so write cannot go by what read
  // returns: it has to tell this attribute from an absent one, or the entry would be lost.
  const QByteArray foreign = Plist::binary(QVariantList{"Red", QVariantMap{{"future", true}}});
  f.attr("a.jpg", attr, foreign);
  try {
    Tags::write({"Blue"}, f.at("a.jpg"));
    ADD_FAILURE() << "overwrote tags it could not read";
  } catch (const Tags::Error& e) {
    EXPECT_TRUE(e.text().contains("a.jpg")) << e.text().toStdString();
  }
  EXPECT_EQ(Xattr::get(f.at("a.jpg"), Tags::attr), foreign);
}

TEST(Tags, Favourites) {
  EXPECT_EQ(Tags::favourites(), (QStringList{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Grey"}));
}
