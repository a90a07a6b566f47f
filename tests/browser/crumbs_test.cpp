// The top bar's path parts: roots, folders below them, tags, Recents and searches.
#include <gtest/gtest.h>

#include "browser/Crumbs.h"
#include "common/Print.h"

namespace {

// Checks how Crumbs::parts cuts a place into the titled parts of a path, beginning at the nearest
// known root. Both tests take their roots from machine(), whose paths are made up, and a case may
// change that machine before the parts are made. spelled() then turns the parts into strings, so
// that title, path and a missing URL are compared at once.
Crumbs::Machine machine() {
  Crumbs::Machine m;
  m.home = "/home/ann";
  // Same as home, so the home folder is titled ann. The title becomes Home when demo is set, or
  // when demoHome points elsewhere, as in the /tmp/demo case.
  m.demoHome = m.home;
  m.diskName = "Computer";
  // These are the folders that hold volumes: a direct child such as /mnt/Backup is a root, /mnt is
  // not.
  m.volumes = {"/media/ann", "/mnt"};
  return m;
}

// "title=path" for each part, "title" for a part without a URL.
QStringList spelled(const std::vector<CrumbView::Part>& parts) {
  QStringList out;
  for (const auto& p : parts) out << (p.url ? p.title + "=" + p.url->toLocalFile() : p.title);
  return out;
}

// fromLocalFile takes the text as a path, so the colon in a:b stays part of the name.
Place at(const QString& path) { return Place::folder(QUrl::fromLocalFile(path)); }

}  // namespace

TEST(Crumbs, FoldersBeginAtTheirRoot) {
  struct Case {
    QString path;
    QStringList parts;
    // Does nothing unless a case gives its own, so the loop can call it every time; calling an
    // empty std::function would throw.
    std::function<void(Crumbs::Machine&)> set = [](Crumbs::Machine&) {};
  };
  const auto inBin = [](Crumbs::Machine& m) { m.bin = "/home/ann/.local/share/Trash/files"; };
  // Roots match whole path parts only: /home/annex is not below /home/ann and starts at the disk,
  // and Trash/filesystem is not in the Bin. Where roots nest, the deepest wins, so a folder in
  // CloudStorage hides ann and Library, while CloudStorage itself is an ordinary folder below
  // home.
  const std::vector<Case> cases = {
      {"/", {"Computer=/"}},
      {"/Users/a", {"Computer=/", "Users=/Users", "a=/Users/a"}},
      {"/home/ann", {"ann=/home/ann"}},
      {"/home/ann", {"Home=/home/ann"}, [](Crumbs::Machine& m) { m.demo = true; }},
      {"/home/ann/Work/x", {"ann=/home/ann", "Work=/home/ann/Work", "x=/home/ann/Work/x"}},
      {"/home/annex", {"Computer=/", "home=/home", "annex=/home/annex"}},
      {"/mnt", {"Computer=/", "mnt=/mnt"}},  // the volumes folder itself is no volume
      {"/mnt/Backup/Photos", {"Backup=/mnt/Backup", "Photos=/mnt/Backup/Photos"}},
      {"/media/ann/Card", {"Card=/media/ann/Card"}},
      {"/home/ann/Library/CloudStorage/GoogleDrive-ann@x.com/Shared",
       {"Google Drive=/home/ann/Library/CloudStorage/GoogleDrive-ann@x.com",
        "Shared=/home/ann/Library/CloudStorage/GoogleDrive-ann@x.com/Shared"}},
      {"/home/ann/Library/CloudStorage/Box", {"Box=/home/ann/Library/CloudStorage/Box"}},
      {"/home/ann/Library/CloudStorage",
       {"ann=/home/ann", "Library=/home/ann/Library", "CloudStorage=/home/ann/Library/CloudStorage"}},
      {"/home/ann/Library/Mobile Documents/com~apple~CloudDocs/a",
       {"iCloud Drive=/home/ann/Library/Mobile Documents/com~apple~CloudDocs",
        "a=/home/ann/Library/Mobile Documents/com~apple~CloudDocs/a"}},
      {"/home/ann/Library/CloudStorage/Dropbox/Jobs",
       {"Dropbox=/home/ann/Library/CloudStorage/Dropbox", "Jobs=/home/ann/Library/CloudStorage/Dropbox/Jobs"},
       [](Crumbs::Machine& m) { m.dropbox = "/home/ann/Library/CloudStorage/Dropbox"; }},
      {"/tmp/demo/Work",
       {"Home=/tmp/demo", "Work=/tmp/demo/Work"},
       [](Crumbs::Machine& m) { m.demoHome = "/tmp/demo"; }},
      {"/home/ann/a:b", {"ann=/home/ann", "a:b=/home/ann/a:b"}},
      // The Bin is a root of its own: the Trash folder holding it never shows.
      {"/home/ann/.local/share/Trash/files", {"Bin=/home/ann/.local/share/Trash/files"}, inBin},
      {"/home/ann/.local/share/Trash/files/old/x",
       {"Bin=/home/ann/.local/share/Trash/files", "old=/home/ann/.local/share/Trash/files/old",
        "x=/home/ann/.local/share/Trash/files/old/x"},
       inBin},
      {"/home/ann/.local/share/Trash/filesystem",
       {"ann=/home/ann", ".local=/home/ann/.local", "share=/home/ann/.local/share",
        "Trash=/home/ann/.local/share/Trash", "filesystem=/home/ann/.local/share/Trash/filesystem"},
       inBin},
  };
  for (const Case& c : cases) {
    // A fresh machine for each case keeps a bin, demo or dropbox set by one from changing the
    // roots of the next.
    Crumbs::Machine m = machine();
    c.set(m);
    EXPECT_EQ(spelled(Crumbs::parts(at(c.path), QString(), m)), c.parts) << c.path.toStdString();
  }
}

TEST(Crumbs, TagsRecentsAndSearchesReadAsWords) {
  const Crumbs::Machine m = machine();
  // Parts for tags, Recents and searches carry no URL, so they are spelled without an equals sign.
  EXPECT_EQ(spelled(Crumbs::parts(Place::tag("Red"), QString(), m)), QStringList({"Tag: Red"}));
  EXPECT_EQ(spelled(Crumbs::parts(Place::recents(), QString(), m)), QStringList({"Recents"}));
  // With a search, the folder shrinks to its last part: Pictures stands without the ann it would
  // otherwise follow.
  EXPECT_EQ(spelled(Crumbs::parts(at("/home/ann/Pictures"), "sun", m)),
            QStringList({"Pictures=/home/ann/Pictures", "Search: sun"}));
  EXPECT_EQ(spelled(Crumbs::parts(Place::recents(), "sun", m)), QStringList({"Recents", "Search: sun"}));
}
