// The clipboard's files as the pane sees them: kept from the clipboard's change signal.
#include "platform/Clipboard.h"
#include "platform/ClipboardWatch.h"
#include "common/Wait.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

TEST(PasteClipboard, FollowsWhatOtherProgramsPutThere) {
  ClipboardWatch& watch = ClipboardWatch::shared();
  watch.putFiles({"/tmp/one.jpg", "/tmp/two words.png"});
  EXPECT_EQ(watch.files(), (QStringList{"/tmp/one.jpg", "/tmp/two words.png"}));
  const QMimeData* now = QApplication::clipboard()->mimeData();
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(now->hasFormat(Clipboard::uriList));
  EXPECT_TRUE(now->hasFormat(Clipboard::gnomeFiles));
  EXPECT_TRUE(Wait::until([&] {
    return watch.files() == QStringList{"/tmp/one.jpg", "/tmp/two words.png"};
  })) << watch.files().join(", ").toStdString();

  // A file manager copies files in its own format.
  auto* other = new QMimeData;
  other->setData(Clipboard::gnomeFiles, "copy\nfile:///srv/a.jpg\nfile://nas/b.jpg");
  QApplication::clipboard()->setMimeData(other);
  EXPECT_TRUE(Wait::until([&] { return watch.files() == QStringList{"/srv/a.jpg"}; }))
      << watch.files().join(", ").toStdString();

  // Some text: no files.
  QApplication::clipboard()->setText("just words");
  EXPECT_TRUE(Wait::until([&] { return watch.files().isEmpty(); }));

  watch.putText("/tmp/one.jpg");
  EXPECT_TRUE(watch.files().isEmpty());
  EXPECT_EQ(QApplication::clipboard()->text(), "/tmp/one.jpg");
}
