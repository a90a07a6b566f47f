/*
 * Tests the settings store at three levels: the JSON format behind QSettings, the favourites kept
 * in the shared store, and what happens to a settings file that cannot be used. Format tests open
 * their own file in a scratch folder. Tests that depend on the home or settings folder run
 * themselves again in a child process with other variables, where fixture::child() selects the
 * branch with the checks. Tests on the shared store remove the keys they set, as later tests in
 * the same process see the same store.
 */
#include "Fixture.h"

#include "files/Disk.h"
#include "files/Prefs.h"
#include "platform/Hub.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <thread>

#include <sys/stat.h>

using fixture::Folder;

TEST(Prefs, JsonFormatKeepsTypes) {
  Folder f;
  const QString path = f.at("settings.json");
  {
    QSettings s(path, Prefs::format());
    s.setValue("flag", true);
    // A whole number stored as a double is the hard case: it must be written so that it does not
    // come back as an integer.
    s.setValue("ratio", 2.0);
    s.setValue("half", 0.5);
    s.setValue("count", 3);
    // A list of one must stay a list and not collapse into a bare string.
    s.setValue("one", QStringList{"only"});
    // These bytes are not valid UTF-8, so they cannot be stored as ordinary text.
    s.setValue("bytes", QByteArray("\x00\xff", 2));
    s.setValue("panes", QVariantMap{{"split", "row"}, {"sizes", QVariantList{0.5, 0.5}}});
    s.setValue("group/key", "text");
    s.sync();
    EXPECT_EQ(s.status(), QSettings::NoError);
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  const QJsonObject top = QJsonDocument::fromJson(text).object();
  EXPECT_TRUE(top.value("flag").isBool());
  EXPECT_TRUE(top.value("one").isArray());
  // The slash stays part of a flat key; no nested "group" object is made.
  EXPECT_EQ(top.value("group/key").toString(), "text");

  // Read back through a file written by hand, so the reader is what is tested.
  Folder g;
  // QSettings shares loaded values between objects on the same file, so reopening the first path
  // could return what is in memory without parsing anything.
  QFile hand(g.at("settings.json"));
  ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
  hand.write(text);
  hand.close();
  QSettings back(g.at("settings.json"), Prefs::format());
  EXPECT_EQ(back.value("flag").typeId(), QMetaType::Bool);
  EXPECT_EQ(back.value("ratio").typeId(), QMetaType::Double);
  EXPECT_EQ(back.value("ratio").toDouble(), 2.0);
  EXPECT_EQ(back.value("half").typeId(), QMetaType::Double);
  EXPECT_EQ(back.value("half").toDouble(), 0.5);
  EXPECT_EQ(back.value("count").toInt(), 3);
  // The counterpart of "ratio": an integer must not turn into a double.
  EXPECT_NE(back.value("count").typeId(), QMetaType::Double);
  EXPECT_EQ(back.value("one").toList(), QVariantList{"only"});
  EXPECT_EQ(back.value("bytes").toByteArray(), QByteArray("\x00\xff", 2));
  EXPECT_EQ(back.value("panes").toMap().value("sizes").toList(), (QVariantList{0.5, 0.5}));
  EXPECT_EQ(back.value("group/key").toString(), "text");
}

TEST(Prefs, BrokenFileIsAnErrorNotACrash) {
  Folder f;
  QFile file(f.at("settings.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{ not json");
  file.close();
  QSettings s(f.at("settings.json"), Prefs::format());
  // The error is known as soon as the file is opened, and the store is then empty but usable.
  EXPECT_EQ(s.status(), QSettings::FormatError);
  EXPECT_FALSE(s.contains("anything"));
}

TEST(Prefs, FavouritesStoredAndNotified) {
  int posted = 0;
  // Declared after posted, so it is destroyed first and drops the connection before the counter
  // that the lambda refers to goes away.
  QObject context;
  QObject::connect(&Hub::shared(), &Hub::favouritesChanged, &context, [&] { ++posted; });

  Prefs::store().remove("favourites");
  EXPECT_EQ(Prefs::favourites(), Prefs::starting());

  Prefs::setFavourites({"/a", "/b", "/a"});  // neither checked nor made unique
  EXPECT_EQ(Prefs::favourites(), (QStringList{"/a", "/b", "/a"}));
  // Counted straight after the call, so the signal has to arrive without an event loop running.
  EXPECT_EQ(posted, 1);
  Prefs::setFavourites({"/a", "/b", "/a"});
  EXPECT_EQ(posted, 2);  // the same list again still tells the panes

  // A stored empty list is a choice of the user and differs from no stored list, which gives the
  // starting one.
  Prefs::setFavourites({});
  EXPECT_EQ(Prefs::favourites(), QStringList());  // an empty list stays empty

  Prefs::store().setValue("favourites", "not a list");
  EXPECT_EQ(Prefs::favourites(), Prefs::starting());
  // One item that is not a string rejects the whole list; "/a" is not salvaged.
  Prefs::store().setValue("favourites", QVariantList{"/a", 4});
  EXPECT_EQ(Prefs::favourites(), Prefs::starting());
  Prefs::store().remove("favourites");
  EXPECT_EQ(Prefs::favourites(), Prefs::starting());

  // Other threads use the same store.
  Prefs::setFavourites({"/shared"});
  QStringList seen;
  // Joined before seen is read, so the two threads do not touch it at once.
  std::thread([&] { seen = Prefs::favourites(); }).join();
  EXPECT_EQ(seen, QStringList{"/shared"});
  Prefs::store().remove("favourites");
  // A value set on one thread is seen on another at once, before anything is saved.
  Prefs::store().setValue("sort", "Type");
  QVariant sort;
  std::thread([&] { sort = Prefs::store().value("sort"); }).join();
  EXPECT_EQ(sort.toString(), "Type");
  Prefs::store().remove("sort");
}

namespace {
// In a child whose home is a bare folder: no Dropbox, two Google Drive accounts.
void checkStartingListWithoutDropbox() {
  const QString h = QDir::homePath();
  EXPECT_FALSE(Disk::dropbox());
  const QStringList got = Prefs::starting();
  // At least three, since more entries such as /Applications may follow on some machines.
  ASSERT_GE(got.size(), 3);
  EXPECT_EQ(got[0], h + "/Desktop");
  EXPECT_TRUE(got[1].endsWith("/My Drive"));
  EXPECT_TRUE(got[2].endsWith("/My Drive"));
}
}  // namespace

// Runs in three roles: the parent builds two home folders and starts a child for each, and ZR_CASE
// tells the children apart. The bare case is tested first because it is a child as well and would
// otherwise enter the branch for the full home.
TEST(Prefs, StartingList) {
  if (fixture::child() && qEnvironmentVariable("ZR_CASE") == "bare") {
    checkStartingListWithoutDropbox();
    return;
  }
  if (fixture::child()) {
    const QString h = QDir::homePath();
    const QString d = h + "/Library/CloudStorage/Dropbox";
    QStringList drives;
    // Listed unsorted, so the drives are expected in the order the directory itself gives them.
    for (const QString& n :
         QDir(h + "/Library/CloudStorage").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
      if (n.startsWith("GoogleDrive-")) drives << h + "/Library/CloudStorage/" + n + "/My Drive";
    ASSERT_EQ(drives.size(), 2);
    // The order matters: the Dropbox subfolders come before Desktop, and Dropbox itself after it.
    QStringList expected{d + "/2026/CLIENTS", d + "/2026", h + "/Desktop", d, h + "/Documents"};
    expected << drives;
    if (QFileInfo::exists("/Applications")) expected << "/Applications";
    EXPECT_EQ(Prefs::starting(), expected);
    // Nothing stored yet in this fresh settings folder: the starting list.
    EXPECT_EQ(Prefs::favourites(), expected);
    return;
  }
  Folder home;
  // The drive folders have no "My Drive" inside, yet the list is expected to name it, so that
  // entry does not depend on the folder existing. OneDrive is there to show that other cloud
  // folders are left out.
  for (auto p :
       {"Library/CloudStorage/Dropbox/2026/CLIENTS", "Desktop", "Documents", "Library/CloudStorage/GoogleDrive-a@x.com",
        "Library/CloudStorage/GoogleDrive-b@y.com", "Library/CloudStorage/OneDrive"})
    home.folder(p);
  EXPECT_EQ(fixture::rerun("Prefs.StartingList", {"HOME=" + home.path()}), 0);

  // Without any Dropbox folder, the Dropbox entries are simply absent.
  Folder bare;
  bare.folder("Desktop");
  bare.folder("Library/CloudStorage/GoogleDrive-a@x.com");
  bare.folder("Library/CloudStorage/GoogleDrive-b@y.com");
  EXPECT_EQ(fixture::rerun("Prefs.StartingList", {"HOME=" + bare.path(), "ZR_CASE=bare"}), 0);
}

// The child is started with --test and stores a list; the parent then looks at which file received
// it.
TEST(Prefs, TestRunsUseASettingsFileOfTheirOwn) {
  if (fixture::child()) {
    EXPECT_TRUE(Prefs::store().fileName().endsWith("/com.rediza.zaruruz.tests/settings.json"))
        << Prefs::store().fileName().toStdString();
    EXPECT_EQ(Prefs::favourites(), Prefs::starting());
    Prefs::setFavourites({"/from/test"});
    return;
  }
  Folder config;
  // ZR_KEEP_ENV stops main from replacing XDG_CONFIG_HOME with a scratch folder of its own, which
  // would leave the parent nothing to inspect.
  EXPECT_EQ(fixture::rerun("Prefs.TestRunsUseASettingsFileOfTheirOwn",
                           {"XDG_CONFIG_HOME=" + config.path(), "ZR_KEEP_ENV=1"}, {"--test"}),
            0);
  // The child must not even create the application's file.
  EXPECT_FALSE(QFileInfo::exists(config.at("com.rediza.zaruruz/settings.json")));
  QSettings tests(config.at("com.rediza.zaruruz.tests/settings.json"), Prefs::format());
  EXPECT_EQ(tests.value("favourites").toStringList(), QStringList{"/from/test"});
  // And without --test the application's own file is the one used.
  EXPECT_TRUE(Prefs::store().fileName().endsWith("/com.rediza.zaruruz/settings.json"));
}

// A settings file that cannot be read is kept beside the new one before anything is saved
// over it, byte for byte.
TEST(Prefs, AnUnreadableFileIsKeptBesideTheNewOne) {
  Folder f;
  // Cut off in the middle of a string, as after an interrupted write.
  const QByteArray broken = "{\n  \"favourites\": [\"/Work\", \"/Clients\"],\n  \"look\": \"da";
  {
    QFile file(f.at("settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(broken);
  }
  {
    QSettings s(f.at("settings.json"), Prefs::format());
    // Opening the file reports the error; the save that follows is what would overwrite the old
    // content.
    EXPECT_EQ(s.status(), QSettings::FormatError);
    s.setValue("hidden", true);
    s.sync();
  }
  QFile kept(f.at("settings.json.damaged"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The copy must match byte for byte, so that the favourites in it can still be recovered by
  // hand.
  EXPECT_EQ(kept.readAll(), broken);
  QSettings back(f.at("settings.json"), Prefs::format());
  EXPECT_EQ(back.value("hidden"), QVariant(true));
}

// A settings file far larger than any the program writes is moved aside unread, whole.
TEST(Prefs, AnOversizedFileIsMovedAsideUnread) {
  Folder f;
  // Valid JSON of a little over 9 MiB, so the size alone can be the cause of the FormatError
  // below.
  const QByteArray huge = "{\"look\": \"dark\", \"note\": \"" + QByteArray(9 << 20, 'a') + "\"}\n";
  {
    QFile file(f.at("settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(huge);
  }
  {
    QSettings s(f.at("settings.json"), Prefs::format());
    EXPECT_EQ(s.status(), QSettings::FormatError);
    EXPECT_FALSE(s.contains("look"));
    s.setValue("hidden", true);
    s.sync();
  }
  QFile kept(f.at("settings.json.damaged"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), huge);
  QSettings back(f.at("settings.json"), Prefs::format());
  EXPECT_EQ(back.value("hidden"), QVariant(true));
  // The new file holds just what was set after the move; nothing from the large one is carried
  // over.
  EXPECT_FALSE(back.contains("note"));
}

// A FIFO where the settings file belongs is moved aside: start-up opens a fresh store instead
// of waiting for a writer forever.
TEST(Prefs, ASettingsFileThatIsAFifoIsMovedAside) {
  // The child opens the shared store with the pipe in place and saves a value; if the open waited
  // for a writer, this run would hang.
  if (fixture::child()) {
    Prefs::store().setValue("look", "dark");
    Prefs::store().sync();
    return;
  }
  Folder config;
  const QString folder = config.at("com.rediza.zaruruz.tests");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/settings.json").constData(), 0600), 0);
  EXPECT_EQ(fixture::rerun("Prefs.ASettingsFileThatIsAFifoIsMovedAside",
                           {"XDG_CONFIG_HOME=" + config.path(), "ZR_KEEP_ENV=1"}, {"--test"}),
            0);
  struct stat st {};
  // Looked at with stat, because opening the moved pipe to check it would block in the parent.
  ASSERT_EQ(::stat(QFile::encodeName(folder + "/settings.json.damaged").constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // The save has to create an ordinary file in the place the pipe left.
  ASSERT_EQ(::stat(QFile::encodeName(folder + "/settings.json").constData(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  QSettings back(folder + "/settings.json", Prefs::format());
  EXPECT_EQ(back.value("look").toString(), "dark");
}
