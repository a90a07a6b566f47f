// The file-action steps on scratch files of a studio folder: binning, grouping, renaming,
// tagging and making files, read back with "ls" and "there", and undone.
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include "Studio.h"

namespace {

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

// "ls" of the studio folder holding these names besides the ones that are always there.
QString ls(QStringList names) {
  names << "a"
        << "c.png"
        << "clip.mp4"
        << "d 10.png"
        << "d 2.png"
        << "notes.txt"
        << "pics"
        << "sub";
  std::sort(names.begin(), names.end(), [](const QString& x, const QString& y) { return x.toUcs4() < y.toUcs4(); });
  return "LS : " + names.join(", ");
}

}  // namespace

TEST(ActionSteps, ScratchFilesAreBinnedGroupedRenamedAndPutBack) {
  Studio s;
  struct Case {
    QString script;
    QStringList lines;
  };
  const QString a = s.at("vq-a.jpg");
  const std::vector<Case> cases = {
      {"pick 0,1; bin; ls; there " + a + "; undo; ls; there " + a,
       {ls({}), "THERE " + a + ": false", ls({"vq-a.jpg", "vq-b.jpg"}), "THERE " + a + ": true"}},
      // The new folder opens its name for typing, where Undo would undo the typing: Return
      // keeps the name first.
      {"pick 0,1; group; enter; ls; undo; ls", {ls({"New folder with items"}), ls({"vq-a.jpg", "vq-b.jpg"})}},
      {"name vq-a; rename; type vq-new; enter; ls; undo; ls",
       {"typing in a QLineEdit", ls({"vq-new.jpg", "vq-b.jpg"}), ls({"vq-a.jpg", "vq-b.jpg"})}},
      // Nothing is being renamed: there is no field to type in.
      {"name vq-a; type vq-new; enter; ls", {"no text box", ls({"vq-a.jpg", "vq-b.jpg"})}},
      {"name vq-b; zip; ls", {ls({"vq-a.jpg", "vq-b.jpg", "vq-b.zip"})}},
      {"name vq-b; pdf; ls", {ls({"vq-a.jpg", "vq-b.jpg", "vq-b.pdf"})}},
      {"name vq-b; webp; ls", {ls({"vq-a.jpg", "vq-b.jpg", "vq-b.webp"})}},
      {"pick; webp; ls", {ls({"vq-a.jpg", "vq-b.jpg"})}},
  };
  for (const Case& c : cases) {
    Studio fresh;
    LaunchOptions slow;
    slow.grace = 8000;
    const Launch run = fresh.run(QString(c.script).replace(s.fx, fresh.fx) + "; quit", slow);
    QStringList expected;
    for (const QString& l : c.lines) expected << QString(l).replace(s.fx, fresh.fx);
    ASSERT_FALSE(run.lines.isEmpty()) << run.errors.toStdString();
    EXPECT_EQ(joined(run.lines.mid(1)), joined(expected)) << c.script.toStdString();
  }
}

TEST(ActionSteps, SetTagTagsTheSelectionAndPathCopiesItsPaths) {
  Studio s;
  const Launch run = s.run("name vq-b; settag Blue; pick 0,1; path; quit");
  ASSERT_EQ(run.lines.size(), 3) << joined(run.lines);
  // The clipboard's text holds one path a line.
  EXPECT_EQ(run.lines[1], "CLIPBOARD " + s.at("vq-a.jpg"));
  EXPECT_EQ(run.lines[2], s.at("vq-b.jpg"));
  EXPECT_EQ(Tags::read(s.at("vq-b.jpg")), QStringList({"Blue"}));
  EXPECT_EQ(Tags::read(s.at("vq-a.jpg")), QStringList());
}

TEST(ActionSteps, ColourWritesTheFolderColourOfAHexadecimalWord) {
  Studio s;
  const QString folder = s.fx + "/vq-red";
  struct Case {
    QString word;
    std::optional<QByteArray> stored;  // the attribute afterwards
  };
  const Case cases[] = {
      {"FF0000", QByteArray("#FF0000")},        {"00ff7f", QByteArray("#00FF7F")}, {"none", std::nullopt},
      {"FF0000; colour #00FF00", std::nullopt},  // "#..." is no hexadecimal word: no colour
      {"FF0000; colour zz", std::nullopt},
  };
  for (const Case& c : cases) {
    QDir().mkpath(folder);
    const Launch run = s.run("colour " + c.word + " " + folder + "; quit");
    ASSERT_EQ(run.lines.size(), 1) << joined(run.lines);
    char value[64];
    const ssize_t n =
        ::getxattr(QFile::encodeName(folder).constData(), "user.com.rediza.zaruruz.colour", value, sizeof value);
    const std::optional<QByteArray> stored =
        n >= 0 ? std::optional<QByteArray>(QByteArray(value, int(n))) : std::nullopt;
    EXPECT_EQ(stored, c.stored) << c.word.toStdString();
  }
  // A folder that is not there: the error is dropped and the script goes on.
  const Launch run = s.run("colour FF0000 " + s.fx + "/gone; where; quit");
  ASSERT_EQ(run.lines.size(), 2) << joined(run.lines);
}

TEST(ActionSteps, TheConversionSheetOpensTakesTypingAndCloses) {
  Studio s;
  const QString png = s.dir.path() + "/s.png";
  const Launch run = s.run(QStringLiteral("name c.png; convertwindow; screen %1; sheettype 1 20; sheettype 9 1; "
                                          "sheettype x 1; closesheet; screen %1; closesheet; quit")
                               .arg(png),
                           LaunchOptions{9000, {}, false, {}});
  ASSERT_EQ(run.lines.size(), 5) << joined(run.lines);
  // The sheet stands in the window list as a modal panel until it is closed.
  EXPECT_TRUE(run.lines[1].contains("layer 8 ")) << run.lines[1].toStdString();
  EXPECT_FALSE(run.lines[3].contains("layer 8 ")) << run.lines[3].toStdString();
  // Closing it converts nothing.
  EXPECT_FALSE(QFileInfo::exists(s.at("c.jpg")));
}
