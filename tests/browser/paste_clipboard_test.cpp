// The clipboard's files as the pane sees them: kept from the clipboard's change signal.
#include "platform/Clipboard.h"
#include "platform/ClipboardWatch.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {
void settle() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
}  // namespace

TEST(PasteClipboard, FollowsWhatOtherProgramsPutThere) {
  ClipboardWatch& watch = ClipboardWatch::shared();
  watch.putFiles({"/tmp/one.jpg", "/tmp/two words.png"});
  EXPECT_EQ(watch.files(), (QStringList{"/tmp/one.jpg", "/tmp/two words.png"}));
  const QMimeData* now = QApplication::clipboard()->mimeData();
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(now->hasFormat(Clipboard::uriList));
  EXPECT_TRUE(now->hasFormat(Clipboard::gnomeFiles));
  settle();
  EXPECT_EQ(watch.files(), (QStringList{"/tmp/one.jpg", "/tmp/two words.png"}));

  // A file manager copies files in its own format.
  auto* other = new QMimeData;
  other->setData(Clipboard::gnomeFiles, "copy\nfile:///srv/a.jpg\nfile://nas/b.jpg");
  QApplication::clipboard()->setMimeData(other);
  settle();
  EXPECT_EQ(watch.files(), QStringList{"/srv/a.jpg"});

  // Some text: no files.
  QApplication::clipboard()->setText("just words");
  settle();
  EXPECT_TRUE(watch.files().isEmpty());

  watch.putText("/tmp/one.jpg");
  EXPECT_TRUE(watch.files().isEmpty());
  EXPECT_EQ(QApplication::clipboard()->text(), "/tmp/one.jpg");
}
