// The drop rules: which operation a drag gets over a folder, and what a drag's data yields.
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Fs.h"
#include "views/DragInfo.h"
#include "views/Drops.h"
#include "views/ListView.h"

namespace {

// /a/b/c/d, /a/bc, /a/x.jpg, /b/y.jpg, /a/link -> /a/b and /a/b/ (a folder link) under a
// scratch root, and a scratch folder on another disk when the machine has one.
struct Tree {
  // QTemporaryDir deletes the folder and everything in it when the Tree goes, so URLs from at()
  // are good only while their Tree lives.
  QTemporaryDir dir;
  QString root;
  Tree() {
    // The path has no slash at its end, which is why the parts added to it start with one.
    root = dir.path();
    // Folders come first: opening a file for writing in touch does not make the folder it lies in.
    QDir().mkpath(root + "/a/b/c/d");
    QDir().mkpath(root + "/a/bc");
    QDir().mkpath(root + "/b");
    touch(root + "/a/x.jpg");
    touch(root + "/b/y.jpg");
    ::symlink(Fs::encodeName(root + "/a/b").constData(), Fs::encodeName(root + "/a/link").constData());
  }
  // Leaves a file of one byte; the QFile closes as it goes out of scope.
  static void touch(const QString& p) {
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write("x");
  }
  // Only joins text, so trailing slashes and dot-dot parts stay for the code under test to handle,
  // and a path that does not exist gets a URL too.
  QUrl at(const QString& rel) const { return QUrl::fromLocalFile(root + rel); }
};

// Fills in the URLs and the mask alone. Source and promises keep their defaults, and tests that
// need them set them afterwards.
DragInfo dragOf(const QList<QUrl>& urls, unsigned mask = DragInfo::every) {
  DragInfo info;
  info.urls = urls;
  info.allowed = mask;
  return info;
}

// Turns one operation into a word so that a failed row prints "move" against "copy" and not two
// numbers. A value that is none of the five gives "?", which no row expects.
const char* opName(unsigned op) {
  switch (op) {
    case DragInfo::none:
      return "none";
    case DragInfo::copy:
      return "copy";
    case DragInfo::link:
      return "link";
    case DragInfo::generic:
      return "generic";
    case DragInfo::move:
      return "move";
  }
  return "?";
}

}  // namespace

TEST(Drops, OperationOnOneDisk) {
  Tree t;
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  // On macOS Qt reports the Option key as AltModifier and the Command key as ControlModifier,
  // hence these names.
  const Qt::KeyboardModifiers option = Qt::AltModifier;
  const Qt::KeyboardModifiers command = Qt::ControlModifier;
  struct Case {
    const char* what;
    // Dragged and target paths are relative to the scratch root; mask is what the drag's source
    // allows.
    QStringList dragged;
    QString target;
    unsigned mask;
    Qt::KeyboardModifiers mods;
    unsigned expected;
  };
  // Two refusals differ. A folder going into itself or below stays none even with Option, while a
  // file dropped on the folder it lies in becomes a copy with Option. With no key the answer goes
  // to move, then generic, then copy, as far as the mask has them. Option asks for a copy alone:
  // with a mask of move it gives none and does not fall back to moving.
  const std::vector<Case> cases{
      {"onto itself", {"/a/b"}, "/a/b", DragInfo::every, none, DragInfo::none},
      {"into its child", {"/a/b"}, "/a/b/c", DragInfo::every, none, DragInfo::none},
      {"into its grandchild", {"/a/b"}, "/a/b/c/d", DragInfo::every, none, DragInfo::none},
      {"into itself even with Option", {"/a/b"}, "/a/b/c", DragInfo::every, option, DragInfo::none},
      {"a name that only begins alike", {"/a/b"}, "/a/bc", DragInfo::every, none, DragInfo::move},
      {"dragged with a trailing slash into its child", {"/a/b/"}, "/a/b/c", DragInfo::every, none, DragInfo::none},
      {"into its child through a link", {"/a/b"}, "/a/link/c", DragInfo::every, none, DragInfo::none},
      {"the link's folder into itself by its real path", {"/a/link"}, "/a/b/c", DragInfo::every, none, DragInfo::none},
      {"target with dot-dot parts", {"/a/b"}, "/a/bc/../b/c", DragInfo::every, none, DragInfo::none},
      {"into the folder it lies in", {"/a/x.jpg"}, "/a", DragInfo::every, none, DragInfo::none},
      {"into the folder it lies in, with Option", {"/a/x.jpg"}, "/a", DragInfo::every, option, DragInfo::copy},
      {"into its folder with Option but no copy allowed", {"/a/x.jpg"}, "/a", DragInfo::move, option, DragInfo::none},
      {"not all lie there", {"/a/x.jpg", "/b/y.jpg"}, "/a", DragInfo::every, none, DragInfo::move},
      {"Option copies", {"/a/x.jpg"}, "/b", DragInfo::every, option, DragInfo::copy},
      {"Option without copy allowed", {"/a/x.jpg"}, "/b", DragInfo::move, option, DragInfo::none},
      {"plain move", {"/a/x.jpg"}, "/b", DragInfo::every, none, DragInfo::move},
      {"Command on one disk still moves", {"/a/x.jpg"}, "/b", DragInfo::every, command, DragInfo::move},
      {"generic without move", {"/a/x.jpg"}, "/b", DragInfo::generic | DragInfo::copy, none, DragInfo::generic},
      {"copy only", {"/a/x.jpg"}, "/b", DragInfo::copy, none, DragInfo::copy},
      {"link only is never given", {"/a/x.jpg"}, "/b", DragInfo::link, none, DragInfo::none},
  };
  for (const Case& c : cases) {
    QList<QUrl> urls;
    for (const QString& d : c.dragged) urls << QUrl::fromLocalFile(t.root + d);
    const unsigned got = Drops::operation(dragOf(urls, c.mask), t.at(c.target), c.mods);
    // EXPECT_STREQ compares the letters, not the pointers. A failed row names itself and the loop
    // goes on to the next.
    EXPECT_STREQ(opName(got), opName(c.expected)) << c.what;
  }
}

// Between disks the defaults turn round: no key copies and Command moves.
TEST(Drops, OperationAcrossDisks) {
  Tree t;
  // On Linux /dev/shm is a file system in memory, so it usually differs from the disk of the
  // scratch root. Where it does not exist the folder is not made and the test skips.
  QTemporaryDir other(QStringLiteral("/dev/shm/zr-drops-XXXXXX"));
  if (!other.isValid() || Drops::sameDisk(QUrl::fromLocalFile(other.path()), t.at("/a")))
    GTEST_SKIP() << "no second disk to drag from";
  Tree::touch(other.path() + "/z.jpg");
  const DragInfo from = dragOf({QUrl::fromLocalFile(other.path() + "/z.jpg")});
  EXPECT_EQ(Drops::operation(from, t.at("/a"), Qt::NoModifier), unsigned(DragInfo::copy));
  EXPECT_EQ(Drops::operation(from, t.at("/a"), Qt::ControlModifier), unsigned(DragInfo::move));
  // With no key a copy is wanted, and a mask of move alone does not turn that into a move.
  EXPECT_EQ(Drops::operation(dragOf(from.urls, DragInfo::move), t.at("/a"), Qt::NoModifier), unsigned(DragInfo::none));
  // One item from elsewhere is enough to copy them all.
  const DragInfo mixed = dragOf({t.at("/b/y.jpg"), QUrl::fromLocalFile(other.path() + "/z.jpg")});
  // y.jpg is on the target's disk and would move if dragged alone; z.jpg makes the answer copy for
  // both.
  EXPECT_EQ(Drops::operation(mixed, t.at("/a"), Qt::NoModifier), unsigned(DragInfo::copy));
}

TEST(Drops, SourceAndPromises) {
  Tree t;
  ListView side;
  // A drag out of a view with this flag gets none, although its mask allows every operation.
  side.shortcutsOnly = true;
  DragInfo fromSide = dragOf({t.at("/a/x.jpg")});
  fromSide.source = &side;
  EXPECT_EQ(Drops::operation(fromSide, t.at("/b"), Qt::NoModifier), unsigned(DragInfo::none));
  // The same drag from a view with the flag at its default moves, so the flag decides and not the
  // mere presence of a source.
  ListView plain;
  fromSide.source = &plain;
  EXPECT_EQ(Drops::operation(fromSide, t.at("/b"), Qt::NoModifier), unsigned(DragInfo::move));

  DragInfo promised;
  // The mask holds only move, yet a promise is answered with copy: the mask does not limit it.
  promised.allowed = DragInfo::move;
  promised.promises.push_back({"p.png", "image/png", "png"});
  EXPECT_EQ(Drops::operation(promised, t.at("/b"), Qt::NoModifier), unsigned(DragInfo::copy));
  // Neither URLs nor promises: there is nothing to drop.
  EXPECT_EQ(Drops::operation(DragInfo{}, t.at("/b"), Qt::NoModifier), unsigned(DragInfo::none));
}

TEST(Drops, SameDisk) {
  Tree t;
  EXPECT_TRUE(Drops::sameDisk(t.at("/a/x.jpg"), t.at("/b")));
  // A path that does not exist, on either side, counts as not on the same disk.
  EXPECT_FALSE(Drops::sameDisk(t.at("/missing"), t.at("/b")));
  EXPECT_FALSE(Drops::sameDisk(t.at("/a/x.jpg"), t.at("/missing")));
}

TEST(DragInfo, FileUrlsFromUriList) {
  struct Case {
    // Bytes and not a QString, because a line may carry names that are not UTF-8.
    QByteArray line;
    QList<QUrl> expected;
  };
  // The escape ends at the dot; a hex digit right after e9 would be read as part of it.
  const QByteArray raw("/tmp/caf\xe9.jpg");  // a Latin-1 name: not UTF-8
  // An empty host and localhost in any case mean this machine. Another host, another scheme, a
  // comment or a zero byte in the path gives an empty list.
  const std::vector<Case> cases{
      {"file:///a/b.jpg", {QUrl::fromLocalFile("/a/b.jpg")}},
      {"file://localhost/a/b.jpg", {QUrl::fromLocalFile("/a/b.jpg")}},
      {"FILE://LOCALHOST/a/b.jpg", {QUrl::fromLocalFile("/a/b.jpg")}},
      {"file:/a/b.jpg", {QUrl::fromLocalFile("/a/b.jpg")}},
      {"file://server/a/b.jpg", {}},
      {"http://example.com/a.jpg", {}},
      {"file:///a/with%20space.jpg", {QUrl::fromLocalFile("/a/with space.jpg")}},
      {"file:///tmp/caf%E9.jpg", {QUrl::fromLocalFile(Fs::decodeName(raw))}},
      {"# a comment", {}},
      {"file:///a/nul%00.jpg", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(DragInfo::fileUrls(c.line + "\r\n"), c.expected) << c.line.constData();
  // Two lines keep their order; the body we write reads back the same.
  const QList<QUrl> two{QUrl::fromLocalFile("/x/1"), QUrl::fromLocalFile(Fs::decodeName(raw))};
  // The second name holds the byte E9, so the round trip must keep bytes that are not UTF-8 too.
  EXPECT_EQ(DragInfo::fileUrls(DragInfo::uriList(two)), two);
}

TEST(DragInfo, ReadsPicturesAsPromisesOnlyWithoutFiles) {
  QMimeData picture;
  picture.setData("image/png", "PNGDATA");
  // The last part of the path is photo.jpeg; the query is dropped and the ending gives way to png,
  // since the data is image/png.
  picture.setData("text/uri-list", "https://example.com/img/../photo.jpeg?x=1\r\n");
  const DragInfo a = DragInfo::read(picture, Qt::CopyAction, nullptr, {});
  ASSERT_EQ(a.promises.size(), 1u);
  EXPECT_EQ(a.promises[0].name, "photo.png");  // named by the page, ending by the data
  EXPECT_EQ(a.promises[0].data, "PNGDATA");
  // A web address is not a file URL, so it names the promise without standing in its way.
  EXPECT_TRUE(a.urls.isEmpty());

  // Names from outside never lead out of the folder.
  QMimeData hostile;
  hostile.setData("image/jpeg", "J");
  // %2F is a slash only once decoded: the last part of this path is a single piece that turns into
  // ../../.bashrc. The checks leave the final name open and ask only for no slash and no dot in
  // front.
  hostile.setData("text/uri-list", "https://example.com/..%2F..%2F.bashrc\r\n");
  const DragInfo b = DragInfo::read(hostile, Qt::CopyAction, nullptr, {});
  ASSERT_EQ(b.promises.size(), 1u);
  EXPECT_FALSE(b.promises[0].name.contains('/'));
  EXPECT_FALSE(b.promises[0].name.startsWith('.'));

  // With a file URL in the list the picture data is ignored and the file itself is what gets
  // dropped.
  QMimeData both;
  both.setData("image/png", "P");
  both.setData("text/uri-list", "file:///a/b.png\r\n");
  const DragInfo c = DragInfo::read(both, Qt::CopyAction, nullptr, {});
  EXPECT_TRUE(c.promises.empty());
  EXPECT_EQ(c.urls.size(), 1);
}

TEST(DragInfo, MaskFromOurOwnDragsOnly) {
  QMimeData data;
  // The mask travels as decimal text under a type of its own.
  data.setData(DragInfo::maskType(), QByteArray::number(DragInfo::every));
  QObject source;
  // Our own drag (it has a source here) tells its whole mask; a stranger's claim is not taken.
  EXPECT_EQ(DragInfo::read(data, Qt::CopyAction, &source, {}).allowed, unsigned(DragInfo::every));
  // Without a source the mask is worked out from the Qt actions offered, here copy alone.
  EXPECT_EQ(DragInfo::read(data, Qt::CopyAction, nullptr, {}).allowed, unsigned(DragInfo::copy));
  EXPECT_EQ(DragInfo::mask(Qt::CopyAction | Qt::MoveAction), unsigned(DragInfo::copy | DragInfo::move));
  // Generic is carried out as a move where that is offered. When a move is not among the offered
  // actions, copy takes its place.
  EXPECT_EQ(DragInfo::action(DragInfo::generic, Qt::CopyAction | Qt::MoveAction), Qt::MoveAction);
  EXPECT_EQ(DragInfo::action(DragInfo::move, Qt::CopyAction | Qt::LinkAction), Qt::CopyAction);
}
