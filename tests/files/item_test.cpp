/*
 * Checks what Item learns about one entry on disk and what it works out from that. Item::init
 * gives no value for a missing entry; otherwise the item carries kind, size, dates, tags and the
 * alias and online flags, from which come its key, type text and equality. Tests mostly make
 * entries in a temporary Folder and run a table of cases against them, while the tab tests use
 * bare paths with no file behind them. Folders, packages, symbolic links and Finder aliases get
 * cases of their own, because their name alone does not settle what they are.
 */
#include "Fixture.h"

#include "files/Item.h"
#include "files/Tags.h"
#include "platform/Plist.h"

#include <QSet>

using fixture::Folder;

TEST(Item, MissingEntryGivesNothing) {
  Folder f;
  EXPECT_FALSE(Item::init(f.at("nothing.jpg")));
  EXPECT_FALSE(Item::init(QUrl::fromLocalFile(f.at("a/b"))));
}

TEST(Item, KindsFromExtensionAndType) {
  Folder f;
  // A size of -1 means it is not checked, since a directory's own size depends on the file system.
  // Packages are directories too, but report 0.
  struct Case {
    QString name;
    bool folder;
    Kind kind;
    qint64 size;
  } cases[] = {
      {"IMG_0001.JPG", false, Kind::picture, 7},
      {"clip.MOV", false, Kind::video, 7},
      {"layout.INDD", false, Kind::design, 7},
      {"notes.txt", false, Kind::other, 7},
      {"README", false, Kind::other, 7},
      {"Tool.app", true, Kind::other, 0},  // a package is never a folder
      {"Library.photoslibrary", true, Kind::other, 0},
      {"2024.06", true, Kind::folder, -1},
      {"Clients", true, Kind::folder, -1},
      {"pictures.jpg", true, Kind::folder, -1},  // a directory is a folder whatever its name
  };
  for (const Case& c : cases) {
    if (c.folder) {
      f.folder(c.name);
    } else {
      // The file is made by setting its length, so it holds nothing but zero bytes and its kind
      // cannot come from the content.
      f.file(c.name, c.size);
    }
    auto item = Item::init(f.at(c.name));
    ASSERT_TRUE(item) << c.name.toStdString();
    EXPECT_EQ(item->kind, c.kind) << c.name.toStdString();
    if (c.size >= 0) {
      EXPECT_EQ(item->size, c.size) << c.name.toStdString();
    }
    EXPECT_EQ(item->name, c.name);
    EXPECT_EQ(item->target(), item->url());
    EXPECT_FALSE(item->alias);
  }
  EXPECT_EQ(Item::kindOf("jxl"), Kind::picture);
  EXPECT_EQ(Item::kindOf("JPG"), Kind::other);  // callers lower-case first
  // These totals pin the extension tables, so adding or removing an extension has to change the
  // number here as well.
  EXPECT_EQ(Item::pictureEnds().size(), 38u);
  EXPECT_EQ(Item::videoEnds().size(), 13u);
  EXPECT_EQ(Item::designEnds().size(), 10u);
}

TEST(Item, SymbolicLinks) {
  Folder f;
  f.folder("real");
  f.folder("Tool.app");
  f.file("photo.jpg", 3);
  // alias and leads are separate: a link to a package is an alias, yet its target path stays the
  // link's own. A link to a plain file, or to nothing, is no alias and takes its kind from its own
  // name.
  struct Case {
    QString link, target;
    Kind kind;
    bool alias, leads;
  } cases[] = {
      {"to-folder", "real", Kind::folder, true, true},
      {"to-folder.jpg", "real", Kind::folder, true, true},
      {"to-package", "Tool.app", Kind::other, true, false},
      {"to-file.png", "photo.jpg", Kind::picture, false, false},  // keeps its own name's kind
      {"nowhere.mov", "missing", Kind::video, false, false},
  };
  for (const Case& c : cases) {
    f.link(f.at(c.target), c.link);
    auto item = Item::init(f.at(c.link));
    ASSERT_TRUE(item) << c.link.toStdString();
    EXPECT_EQ(item->kind, c.kind) << c.link.toStdString();
    EXPECT_EQ(item->alias, c.alias) << c.link.toStdString();
    // The temporary folder may itself lie behind a link, so the expected target is resolved to its
    // canonical path. Where the link does not lead on, the path stays as given.
    EXPECT_EQ(item->targetPath(), c.leads ? QFileInfo(f.at(c.target)).canonicalFilePath() : f.at(c.link));
    // The link's own size (the length of its text); 0 when it leads to a package.
    EXPECT_EQ(item->size, c.kind == Kind::other && c.alias ? 0 : qint64(f.at(c.target).toUtf8().size()));
  }
  EXPECT_EQ(Item::init(f.at("to-folder"))->typeText(), "Alias to a folder");
}

TEST(Item, FinderAliasFilesAreAliasesThatLeadNowhere) {
  Folder f;
  QByteArray info(32, 0);
  // This byte makes the difference: the same 32 bytes left at zero, as on "not alias", give no
  // alias.
  info[8] = char(0x80);
  f.file("Clients alias", 400);
  // On Linux an ordinary user may set attributes on files only in the "user." namespace, hence the
  // prefix.
  f.attr("Clients alias", "user.com.apple.FinderInfo", info);
  f.file("pic alias.jpg");
  f.attr("pic alias.jpg", "user.com.apple.FinderInfo", info);
  f.file("cloud alias");
  f.attr("cloud alias", "user.com.apple.FinderInfo", info);
  f.online("cloud alias");
  f.file("not alias");
  f.attr("not alias", "user.com.apple.FinderInfo", QByteArray(32, 0));

  auto alias = Item::init(f.at("Clients alias"));
  EXPECT_TRUE(alias->alias);
  EXPECT_EQ(alias->kind, Kind::other);
  // Unlike a symbolic link to a folder, a Finder alias is not resolved and its target remains its
  // own address.
  EXPECT_EQ(alias->target(), alias->url());
  EXPECT_EQ(alias->typeText(), "Alias");
  EXPECT_FALSE(Item::init(f.at("pic alias.jpg"))->alias);  // media names are never looked at
  EXPECT_FALSE(Item::init(f.at("cloud alias"))->alias);    // nor online-only files
  EXPECT_TRUE(Item::init(f.at("cloud alias"))->online);
  EXPECT_FALSE(Item::init(f.at("not alias"))->alias);
}

TEST(Item, DatesKeyEqualityAndHash) {
  Folder f;
  f.file("b.jpg", 42);
  f.touch("b.jpg", 1700000000, 123456789);
  auto item = Item::init(f.at("b.jpg"));
  ASSERT_TRUE(item);
  // The key is path, modification time in milliseconds and size, joined by bars. 1700000000 s and
  // 123456789 ns give 1700000000123.
  EXPECT_EQ(item->key(), f.at("b.jpg") + "|1700000000123|42");  // truncated, not rounded
  EXPECT_EQ(item->modified.toMSecsSinceEpoch(), 1700000000123);
  EXPECT_EQ(item->created.toMSecsSinceEpoch() % 1000, 0);  // whole seconds
  f.file("old.jpg");
  // Nanoseconds cannot be negative in this call, so a time before 1970 is an earlier second plus a
  // fraction: -1 s + 500 ms = -500 ms.
  f.touch("old.jpg", -1, 500000000);  // 0.5 s before 1970 truncates toward zero
  EXPECT_EQ(Item::init(f.at("old.jpg"))->modified.toMSecsSinceEpoch(), -500);

  Item bigger = *item;
  bigger.size = 43;
  EXPECT_EQ(bigger.key(), f.at("b.jpg") + "|1700000000123|43") << "the kept key follows the size";
  EXPECT_NE(bigger, *item);
  // The size counts for equality but not for the hash. That is allowed, as unequal items may share
  // a hash while equal ones must not differ in it.
  EXPECT_EQ(qHash(bigger), qHash(*item));
  // Name, alias flag and creation date stay out of the comparison, so changing all three leaves
  // the items equal.
  Item renamed = *item;
  renamed.name = "other";
  renamed.alias = true;
  renamed.created = QDateTime::currentDateTimeUtc();
  EXPECT_EQ(renamed, *item);
  // One change at a time, so that each of these fields is shown to break equality by itself.
  for (auto change : std::vector<std::function<void(Item&)>>{
           [](Item& i) { i.online = true; }, [](Item& i) { i.tags = {"Red"}; }, [](Item& i) { i.kind = Kind::other; },
           [](Item& i) { i.modified = i.modified.addMSecs(1); }}) {
    Item changed = *item;
    change(changed);
    EXPECT_NE(changed, *item);
  }
  QSet<Item> set{*item, bigger, renamed};
  // renamed equals *item and drops out. bigger has the same hash but another size, so it stays as
  // the second entry.
  EXPECT_EQ(set.size(), 2);
  Item blank;
  EXPECT_EQ(blank.modified, Item::distantPast());
  EXPECT_LT(blank.modified.date().year(), 2);
}

TEST(Item, OnlineTagsAndHidden) {
  Folder f;
  f.file("cloud.psd");
  f.online("cloud.psd");
  f.file(".profile");
  f.file("flagged.jpg");
  f.hide("flagged.jpg");
  f.file("tagged.jpg");
  // The tags are stored as a binary property list of texts. What follows the line break in
  // "Red\n6" does not belong to the name and is cut off on reading.
  f.attr("tagged.jpg", "user.com.apple.metadata:_kMDItemUserTags", Plist::binary(QVariantList{"Red\n6", "Project X"}));
  EXPECT_TRUE(Item::init(f.at("cloud.psd"))->online);
  EXPECT_FALSE(Item::init(f.at("tagged.jpg"))->online);
  EXPECT_EQ(Item::init(f.at("tagged.jpg"))->tags, (QStringList{"Red", "Project X"}));
  // Two ways to be hidden: a leading dot, or a line in the folder's .hidden file.
  EXPECT_TRUE(Item::init(f.at(".profile"))->hidden());
  EXPECT_TRUE(Item::init(f.at("flagged.jpg"))->hidden());
  EXPECT_FALSE(Item::init(f.at("tagged.jpg"))->hidden());
}

TEST(Item, NamesThatAreNotUtf8) {
  Folder f;
  // Neither \xe9 before a space nor \xff is valid UTF-8. The path must encode back to the very
  // same bytes, or the file could no longer be opened by it.
  const QString name = Fs::decodeName("caf\xe9 \xff.jpg");
  f.file(name, 9);
  auto item = Item::init(f.at(name));
  ASSERT_TRUE(item);
  EXPECT_EQ(Fs::encodeName(item->path()), f.bytes(name));
  EXPECT_EQ(item->kind, Kind::picture);
  EXPECT_EQ(item->size, 9);
  EXPECT_EQ(item->ext(), "jpg");
}

TEST(Item, Extensions) {
  // The usual extensions come from a shared table, the others from the name; both in lower case,
  // from an examined entry and from a bare path alike.
  Folder f;
  // Only the part after the last dot counts, so "e.tar.GZ" gives "gz". A leading dot starts a
  // name, not an extension, and a trailing dot gives none.
  struct Case {
    QString name, ext;
  } cases[] = {
      {"a.JPG", "jpg"}, {"b.x3f", "x3f"}, {"c.woff2", "woff2"}, {"d.Weird", "weird"}, {"e.tar.GZ", "gz"},
      {"README", ""},   {".profile", ""}, {"notes.", ""},       {"f.ai", "ai"},       {"g.ZZZZZZZZZZ", "zzzzzzzzzz"},
  };
  for (const Case& c : cases) {
    f.file(c.name);
    EXPECT_EQ(Item::init(f.at(c.name))->ext(), c.ext) << c.name.toStdString();
    EXPECT_EQ(Item(f.at(c.name)).ext(), c.ext) << c.name.toStdString();
  }
}

TEST(Item, TypeTexts) {
  Folder f;
  f.folder("Clients");
  struct Case {
    QString name, text;
  } cases[] = {
      {"scan.tiff", "TIFF image"}, {"a.JPG", "JPEG image"}, {"b.indd", "InDesign document"},
      {"README", "File"},          {"x.abcd", "ABCD file"}, {"Clients", "Folder"},
  };
  for (const Case& c : cases) {
    // "Clients" already exists as a folder, and opening it for writing as a file would fail.
    if (!QFileInfo::exists(f.at(c.name))) f.file(c.name);
    EXPECT_EQ(Item::init(f.at(c.name))->typeText(), c.text) << c.name.toStdString();
  }
  // A type the system's type database knows gets its description, first letter upper-cased.
  f.file("song.mp3");
  const QString mp3 = Item::init(f.at("song.mp3"))->typeText();
  // The wording depends on the installed type database, so the test just rules out the fallback
  // text built from the extension.
  EXPECT_NE(mp3, "MP3 file");
  EXPECT_TRUE(mp3.at(0).isUpper()) << mp3.toStdString();
}

TEST(Item, Tabs) {
  // No entry is read here, so the name is set by hand.
  auto named = [](const QString& name) {
    Item i("/x/" + name);
    i.name = name;
    return i;
  };
  // Eight letters still make a tab of their own, nine go to "Other". Some extensions share a tab,
  // such as CR3 under "RAW".
  struct Case {
    QString name, tab;
  } cases[] = {{"x.jpeg", "JPEG"},         {"x.PNG", "PNG"}, {"x", "Other"},       {"x.abcdefghi", "Other"},
               {"x.abcdefgh", "ABCDEFGH"}, {"x.CR3", "RAW"}, {"x.woff2", "Fonts"}, {"Tool.app", "Apps"}};
  for (const Case& c : cases) EXPECT_EQ(named(c.name).tab(), c.tab) << c.name.toStdString();

  std::vector<Item> jpegs{named("a.jpg"), named("b.JPEG"), named("c.jpe")};
  // All three spellings fall under JPEG, and a single tab gives an empty list.
  EXPECT_TRUE(Item::tabs(jpegs).empty());
  std::vector<Item> mixed = jpegs;
  for (auto n : {"a.png", "b.png", "c.png", "d.psd"}) mixed.push_back(named(n));
  const std::vector<std::pair<QString, int>> expected{{"JPEG", 3}, {"PNG", 3}, {"Photoshop", 1}};
  EXPECT_EQ(Item::tabs(mixed), expected);
}
