// Copy, copy path and paste between panes through the clipboard, and files landing in folders.
#include "road_fixture.h"

#include "actions/History.h"
#include "browser/Commands.h"
#include "kit/Toast.h"
#include "platform/Clipboard.h"
#include "platform/ClipboardWatch.h"
#include "views/DragInfo.h"

#include <QClipboard>
#include <QMimeData>

#include <sys/stat.h>

using road::Rig;

namespace {
QStringList said;
// What the panes' status pills announce from now on.
struct Listen {
  explicit Listen(Browser& pane) {
    said.clear();
    to(pane);
  }
  void to(Browser& pane) {
    QObject::connect(pane.gallery()->toast, &Toast::announced, pane.gallery()->toast,
                     [](const QString& t) { said << t; });
  }
};
QUrl u(const QString& p) { return QUrl::fromLocalFile(p); }
}  // namespace

TEST(PasteBetweenPanes, CopyInOnePastesInAnother) {
  Rig rig;
  road::write(rig.at("from/a.txt"), "alpha");
  road::write(rig.at("from/b.txt"), "beta");
  QDir().mkpath(rig.at("to"));
  Browser& from = rig.open(rig.at("from"));
  rig.chooseFiles({"from/a.txt", "from/b.txt"});
  Listen listen(from);
  Commands::run(from, Commands::Id::copy);
  EXPECT_TRUE(said.contains("2 items copied, ready to paste"));
  // Other programs read the files in both formats.
  const QMimeData* data = QApplication::clipboard()->mimeData();
  EXPECT_EQ(Clipboard::files(data), (QStringList{rig.at("from/a.txt"), rig.at("from/b.txt")}));
  EXPECT_TRUE(data->hasFormat(Clipboard::gnomeFiles));

  Browser to(Place::folder(u(rig.at("to"))));
  to.view()->setParent(rig.window());
  listen.to(to);
  ASSERT_TRUE(road::waitFor([&] { return to.state().arrived; }));
  EXPECT_EQ(ClipboardWatch::shared().files(), (QStringList{rig.at("from/a.txt"), rig.at("from/b.txt")}));
  Commands::run(to, Commands::Id::paste);
  ASSERT_TRUE(road::waitFor([&] { return to.state().busy == 0; }));
  EXPECT_EQ(Rig::treeOf(rig.at("to")), (QStringList{"a.txt", "b.txt"}));
  EXPECT_EQ(Rig::treeOf(rig.at("from")), (QStringList{"a.txt", "b.txt"}));
  EXPECT_EQ(Browser::history().undoTitle(), "Copy of 2 items");
  EXPECT_TRUE(said.contains("Copied 2 items to to"));

  // Pasting again where they are makes duplicates beside them; a move-paste moves.
  Commands::run(to, Commands::Id::paste);
  ASSERT_TRUE(road::waitFor([&] { return to.state().busy == 0; }));
  EXPECT_EQ(Rig::treeOf(rig.at("to")), (QStringList{"a 2.txt", "a.txt", "b 2.txt", "b.txt"}));
  QFile::remove(rig.at("from/b.txt"));  // one of the two has gone meanwhile
  Commands::run(to, Commands::Id::pasteMove);
  ASSERT_TRUE(road::waitFor([&] { return to.state().busy == 0; }));
  EXPECT_EQ(Rig::treeOf(rig.at("from")), QStringList{});
  EXPECT_EQ(Browser::history().undoTitle(), "Move of 2 items");
  // Only one came through, and the text says which.
  EXPECT_TRUE(said.contains("Moved a 3.txt to to")) << said.join(" | ").toStdString();
  rig.settle();
  rig.dismissAlerts();
}

TEST(PasteBetweenPanes, CopyPathPutsPlainLines) {
  Rig rig;
  road::write(rig.at("a.txt"));
  road::write(rig.at("b.txt"));
  road::write(rig.at("c.txt"));
  Browser& pane = rig.open();
  Listen listen(pane);
  rig.chooseFiles({});
  Commands::run(pane, Commands::Id::copyPath);  // nothing chosen: the shown folder
  EXPECT_EQ(QApplication::clipboard()->text(), rig.work());
  EXPECT_TRUE(said.contains("Path copied"));
  EXPECT_TRUE(ClipboardWatch::shared().files().isEmpty());
  rig.chooseFiles({"a.txt", "b.txt", "c.txt"});
  Commands::run(pane, Commands::Id::copyPath);
  EXPECT_EQ(QApplication::clipboard()->text().split('\n').size(), 3);
  EXPECT_TRUE(said.contains("3 paths copied"));

  // Copy with nothing chosen leaves the clipboard alone.
  rig.chooseFiles({});
  Commands::run(pane, Commands::Id::copy);
  EXPECT_EQ(QApplication::clipboard()->text().split('\n').size(), 3);
}

TEST(PasteDrops, FilesLandByTheDropRulesAndPicturesArrive) {
  Rig rig;
  road::write(rig.at("src/a.txt"));
  QDir().mkpath(rig.at("dest"));
  rig.open();
  const std::optional<ListRow> dest = rig.folderRow(rig.at("dest"));
  ASSERT_TRUE(dest);

  DragInfo refused;
  refused.urls = {u(rig.at("src/a.txt"))};
  refused.allowed = DragInfo::none;
  EXPECT_FALSE(rig.drop(refused, dest));

  DragInfo copy;
  copy.urls = {u(rig.at("src/a.txt"))};
  copy.allowed = DragInfo::copy;
  EXPECT_TRUE(rig.drop(copy, dest));
  rig.settle();
  EXPECT_EQ(Browser::history().undoTitle(), "Copy of a.txt");
  EXPECT_TRUE(QFile::exists(rig.at("dest/a.txt")));

  // Pictures offered as data only: each lands on its own, with its own undo step.
  DragInfo promised;
  promised.promises = {{"photo.png", "image/png", QByteArray("\x89PNG fake")},
                       {"../../escape.png", "image/png", QByteArray("two")},
                       {"photo.png", "image/png", QByteArray("three")}};
  EXPECT_TRUE(rig.drop(promised, dest));
  rig.settle();
  const QStringList landed = Rig::treeOf(rig.at("dest"));
  EXPECT_EQ(landed.size(), 4) << landed.join(", ").toStdString();
  EXPECT_TRUE(landed.contains("photo.png"));
  EXPECT_TRUE(landed.contains("photo 2.png"));
  // A name that would leave the folder is not used as it stands.
  EXPECT_FALSE(QFile::exists(rig.at("escape.png")));
  EXPECT_FALSE(QFile::exists(rig.work() + "/../escape.png"));
  EXPECT_TRUE(Browser::history().undoTitle()->startsWith("Add "));

  DragInfo nothing;
  EXPECT_FALSE(rig.drop(nothing, dest));
}

TEST(PasteDrops, PromisesWaitInAPrivateFolderAndAFailedDeliverySaysWhere) {
  Rig rig;
  QDir().mkpath(rig.at("dest"));
  rig.open();
  const QStringList before = QDir(QDir::tempPath()).entryList({"redave-rodaza-drop-*"}, QDir::Dirs);

  // The target folder goes away before the picture can be delivered into it.
  DragInfo promised;
  promised.promises = {{"kept.png", "image/png", QByteArray("bytes")}};
  const std::optional<ListRow> dest = rig.folderRow(rig.at("dest"));
  ASSERT_TRUE(dest);
  QDir(rig.at("dest")).removeRecursively();
  EXPECT_TRUE(rig.drop(promised, dest));
  rig.settle();

  QStringList made = QDir(QDir::tempPath()).entryList({"redave-rodaza-drop-*"}, QDir::Dirs);
  for (const QString& b : before) made.removeAll(b);
  ASSERT_EQ(made.size(), 1);
  const QString scratch = QDir::tempPath() + "/" + made.front();
  struct stat st;
  ASSERT_EQ(::stat(QFile::encodeName(scratch).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // The picture was received and stays there, and the sheet says where it is.
  EXPECT_TRUE(QFile::exists(scratch + "/kept.png"));
  const auto alerts = rig.alerts();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_TRUE(alerts[0]->informativeText().contains(scratch)) << alerts[0]->informativeText().toStdString();
  QDir(scratch).removeRecursively();
}
