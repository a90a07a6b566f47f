// The colour panel's bridge to one folder: previews at once, writes once after a pause.
#include "browser/ColourPick.h"

#include "files/FolderColour.h"
#include "platform/Xattr.h"
#include "common/Wait.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
std::optional<QByteArray> stored(const QString& folder) { return Xattr::get(folder, FolderColour::key); }

struct Folders {
  QTemporaryDir dir;
  QString make(const QString& name) {
    const QString p = dir.path() + "/" + name;
    QDir().mkpath(p);
    return p;
  }
};
}  // namespace

TEST(TagsColourPick, PreviewsEachChangeAndWritesTheLastOnce) {
  Folders f;
  const QString a = f.make("a");
  ColourPick& pick = ColourPick::shared();
  pick.open(a);
  EXPECT_EQ(pick.path, a);
  EXPECT_FALSE(pick.pending());  // opening sets the panel's colour without a change

  for (unsigned c : {0xFF0000u, 0x00FF00u, 0x123456u}) {
    pick.panel()->setCurrentColor(QColor::fromRgb(c));
    EXPECT_EQ(FolderColour::of(a), int(c));  // shown at once
    EXPECT_TRUE(pick.pending());             // the write waits for the changes to stop
  }
  EXPECT_FALSE(stored(a).has_value());  // nothing written while changes keep coming
  ASSERT_TRUE(Wait::until([&] { return !pick.pending(); }));
  EXPECT_EQ(stored(a), QByteArray("#123456"));
  EXPECT_FALSE(pick.pending());

  // Opened again, the panel starts at the folder's own colour.
  pick.open(a);
  EXPECT_EQ(ColourPick::value(pick.panel()->currentColor()), 0x123456);
}

TEST(TagsColourPick, OpeningForAnotherFolderDropsThePendingWrite) {
  Folders f;
  const QString a = f.make("a");
  const QString b = f.make("b");
  ColourPick& pick = ColourPick::shared();
  pick.open(a);
  pick.changed(QColor::fromRgb(0xAA0000));
  pick.open(b);
  EXPECT_FALSE(pick.pending());  // no write is left to come
  EXPECT_FALSE(stored(a).has_value());
  EXPECT_FALSE(stored(b).has_value());
  EXPECT_EQ(FolderColour::of(a), std::nullopt);  // the preview went with it

  // Changes now go to b only.
  pick.changed(QColor::fromRgb(0x0000BB));
  ASSERT_TRUE(Wait::until([&] { return !pick.pending(); }));
  EXPECT_EQ(stored(b), QByteArray("#0000BB"));
  EXPECT_FALSE(stored(a).has_value());
}

TEST(TagsColourPick, AFailedWriteSaysSoAndForgetsThePreview) {
  Folders f;
  const QString gone = f.make("gone");
  ColourPick& pick = ColourPick::shared();
  QStringList told;
  pick.tell = [&](const QString& title, const QString& text) { told << title << text; };
  pick.open(gone);
  pick.changed(QColor::fromRgb(0x336699));
  EXPECT_EQ(FolderColour::of(gone), 0x336699);
  QDir(gone).removeRecursively();
  ASSERT_TRUE(Wait::until([&] { return !pick.pending(); }));
  EXPECT_EQ(told, (QStringList{"The colour could not be set.", "It is no longer there."}));
  EXPECT_EQ(FolderColour::of(gone), std::nullopt);
  pick.tell = nullptr;
}

TEST(TagsColourPick, ValuesRoundHalfAwayFromZero) {
  EXPECT_EQ(ColourPick::value(QColor::fromRgbF(1, 0.5f, 0)), 0xFF8000);
  EXPECT_EQ(ColourPick::value(QColor::fromRgb(0x01, 0x02, 0x03)), 0x010203);
  EXPECT_EQ(ColourPick::value(QColor::fromHsv(0, 0, 0)), 0);
}
