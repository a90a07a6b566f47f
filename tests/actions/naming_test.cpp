/*
 * Renames, creates and groups items in a scratch folder and checks the names they end up with. A
 * rename takes the typed name or refuses, whereas new folders move on to the next free number.
 * Grouping makes a folder first and moves the items into it, so it has to clear that folder away
 * when no item could be moved.
 */
#include "Fixture.h"
#include "files/Listing.h"

using namespace fixture;
using namespace FileActions;

class Naming : public fixture::Test {};

TEST_F(Naming, RenameTakesExactlyTheTypedName) {
  write(at("a.txt"), "a");
  write(at("b.txt"), "b");
  write(at(".dot"), "d");
  struct Case {
    QString item, typed, result;  // result: the new name, "=" for unchanged, else the sentence
  };
  // The cases run in order on the same files, so the one that renames a.txt comes last. A leading
  // dot is refused for a visible item, which would vanish from view, but .dot is hidden already.
  const Case cases[] = {
      {"a.txt", "  a.txt ", "="},
      {"a.txt", "b.txt", "Something in this folder is already called b.txt."},
      {"a.txt", ".a.txt", "That name cannot be used."},
      {"a.txt", "", "That name cannot be used."},
      {"a.txt", "x/y", "That name cannot be used."},
      {".dot", ".dot2", ".dot2"},
      {"a.txt", "c.txt", "c.txt"},
  };
  for (const Case& c : cases) {
    QString got;
    try {
      const auto m = rename(u(at(c.item)), c.typed);
      // An empty result means the name is unchanged once the spaces around it are cut off, so no
      // rename took place.
      got = m ? QFileInfo(p(m->to)).fileName() : QStringLiteral("=");
      if (m) {
        EXPECT_EQ(p(m->from), at(c.item));
      }
    } catch (...) {
      got = plain(std::current_exception());
    }
    EXPECT_EQ(got, c.result) << c.item.toStdString() << " -> " << c.typed.toStdString();
  }
  EXPECT_EQ(names(dir_.path()), (QStringList{".dot2", "b.txt", "c.txt"}));
  EXPECT_EQ(read(at("b.txt")), "b");

  // The switch is shared by the whole program, so it is set back for the tests that follow. While
  // hidden files are shown, a leading dot is allowed.
  Listing::showHidden = true;
  EXPECT_TRUE(rename(u(at("c.txt")), ".c.txt").has_value());
  Listing::showHidden = false;
}

TEST_F(Naming, RenameOfCaseOnlyOnACaseSensitiveDiskIsANewName) {
  write(at("photo.jpg"), "p");
  const auto m = rename(u(at("photo.jpg")), "Photo.jpg");
  ASSERT_TRUE(m);
  EXPECT_EQ(names(dir_.path()), QStringList{"Photo.jpg"});
}

TEST_F(Naming, HardLinkedNameIsNotTheSameName) {
  // Two names of one file: a rename onto the other name must be refused, not silently "done".
  write(at("a.jpg"), "a");
  // The system's rename reports success and does nothing when both names are links to one file, so
  // finding the same file under the new name is not proof of a mere change of case.
  ASSERT_EQ(::link(QFile::encodeName(at("a.jpg")).constData(), QFile::encodeName(at("A.jpg")).constData()), 0);
  EXPECT_EQ(sentence([&] { rename(u(at("a.jpg")), "A.jpg"); }), "Something in this folder is already called A.jpg.");
  EXPECT_EQ(names(dir_.path()), (QStringList{"A.jpg", "a.jpg"}));
}

TEST_F(Naming, NewFoldersTakeFreeNames) {
  EXPECT_EQ(p(newFolder(u(dir_.path()))), at("New folder"));
  EXPECT_EQ(p(newFolder(u(dir_.path()))), at("New folder 2"));
  // A folder's name has no extension, so the number goes at the end: "v1.0 2", not "v1 2.0".
  EXPECT_EQ(p(newFolder(u(dir_.path()), "v1.0")), at("v1.0"));
  EXPECT_EQ(p(newFolder(u(dir_.path()), "v1.0")), at("v1.0 2"));
  EXPECT_EQ(QFileInfo(at("New folder")).permissions() & QFile::WriteOwner, QFile::WriteOwner);
  EXPECT_EQ(sentence([&] { newFolder(u(at("gone"))); }), "It is no longer there.");
}

TEST_F(Naming, GroupMovesWhatIsThereAndLeavesNoEmptyFolder) {
  write(at("a.jpg"));
  write(at("b.jpg"));
  const auto [made, o] = group({u(at("a.jpg")), u(at("gone.jpg")), u(at("b.jpg"))}, u(dir_.path()));
  EXPECT_EQ(p(made), at("New folder with items"));
  EXPECT_EQ(o.moved.size(), 2u);
  EXPECT_EQ(o.problems, QStringList{"gone.jpg: It is no longer there."});
  EXPECT_TRUE(o.created.isEmpty());
  EXPECT_EQ(names(p(made)), (QStringList{"a.jpg", "b.jpg"}));

  // When no item can be moved, the first item's problem is thrown as the error. An empty list has
  // no such problem and gets a general sentence.
  EXPECT_EQ(sentence([&] {
              group({u(at("x.jpg")), u(at("y.jpg"))}, u(dir_.path()));
            }),
            "x.jpg: It is no longer there.");
  EXPECT_EQ(sentence([&] { group({}, u(dir_.path()), "Empty"); }), "Nothing could be moved.");
  EXPECT_EQ(names(dir_.path()), QStringList{"New folder with items"});
}
