// The open-with menu: its entries from the desktop's answers, the menu it builds, and the
// desktop's application registry read from .desktop files and mime associations of our own.
#include "browser/OpenWith.h"
#include "browser/OpenWithOther.h"
#include "platform/Apps.h"
#include "common/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Tests the open-with feature from plain data up to the desktop's registry. The first tests pass
// made-up applications to the entry, menu and chooser code, with the source's callbacks replaced
// so that nothing is launched. The registry tests read real files, so they need XDG folders set in
// the environment of a separate process: one test writes a scratch registry and starts this same
// executable again for that group alone. An environment variable carries the scratch path and also
// tells the two runs apart, so each test skips itself in the wrong one.
Apps::App app(const QString& id, const QString& name) { return {id, name, "/apps/" + id, ""}; }

// The usual entry goes in brackets, so one list comparison checks both which entry is usual and
// the order of the rest.
QStringList titles(const OpenWith::Entries& e) {
  QStringList out;
  if (e.usual) out << "[" + e.usual->title + "]";
  for (const auto& o : e.others) out << o.title;
  return out;
}

// Separators become dashes, so the grouping is compared along with the texts.
QStringList titles(const QMenu& menu) {
  QStringList out;
  for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text());
  return out;
}

Item file(const QString& path) {
  Item i(path);
  i.name = path.section('/', -1);
  return i;
}

}  // namespace

TEST(OpenWithEntries, FromTheDesktopsAnswers) {
  const auto viewer = app("org.viewer.desktop", "Viewer");
  const auto paint = app("paint.desktop", "Paint");
  const auto editor9 = app("editor9.desktop", "Editor 9");
  const auto editor10 = app("editor10.desktop", "Editor 10");
  const auto copyA = app("a-copy.desktop", "Twin");
  const auto copyB = app("b-copy.desktop", "Twin");
  struct Case {
    const char* what;
    std::optional<Apps::App> usual;
    std::vector<Apps::App> claiming;
    QStringList titles;
  };
  // Compared as text, "Editor 10" would come before "Editor 9" because '1' sorts below '9'; the
  // expected order needs the numbers read as 9 and 10. In the last case zz.desktop has another id
  // than the usual application but the same name, so matching on ids alone would list Viewer
  // twice.
  for (const Case& c : std::vector<Case>{
           {"usual listed once, on top", viewer, {paint, viewer}, {"[Viewer (usual)]", "Paint"}},
           {"no usual application", std::nullopt, {viewer, paint}, {"Viewer", "Paint"}},
           {"numbers compare by value", std::nullopt, {editor10, editor9}, {"Editor 9", "Editor 10"}},
           {"one name listed once, first id wins", std::nullopt, {copyB, copyA}, {"Twin"}},
           {"usual that no other claims", paint, {}, {"[Paint (usual)]"}},
           {"nothing at all", std::nullopt, {}, {}},
           {"the usual one's name taken by another copy",
            viewer,
            {app("zz.desktop", "Viewer"), paint},
            {"[Viewer (usual)]", "Paint"}},
       }) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(titles(OpenWith::entries(c.usual, c.claiming)), c.titles);
  }
  // Both twins have the same title, so only the id shows which was kept. The b copy is passed
  // first, so a-copy.desktop must win by its id and not by its position.
  const auto twins = OpenWith::entries(std::nullopt, {copyB, copyA});
  EXPECT_EQ(twins.others.at(0).app.id, "a-copy.desktop");
  EXPECT_EQ(OpenWith::nameOf(app("x.desktop", "Preview.app")), "Preview");
}

TEST(OpenWithMenu, BuildsAndOpensEveryItem) {
  std::vector<QString> asked;
  std::vector<std::pair<QString, QStringList>> opened;
  OpenWith::Source source;
  source.usual = [&](const QString& p) -> std::optional<Apps::App> {
    asked.push_back(p);
    return app("viewer.desktop", "Viewer");
  };
  source.claiming = [&](const QString& p) {
    asked.push_back(p);
    return std::vector<Apps::App>{app("paint.desktop", "Paint"), app("viewer.desktop", "Viewer")};
  };
  // Records the request instead of launching anything, so the test can check both the application
  // and the full list of paths.
  source.open = [&](const Apps::App& a, const QStringList& paths) {
    opened.emplace_back(a.id, paths);
    return true;
  };
  // Viewer is the usual application and also among the claiming ones, yet must appear once.
  std::unique_ptr<QMenu> menu(OpenWith::menu({file("/w/a.jpg"), file("/w/notes.txt")}, source));
  EXPECT_EQ(titles(*menu), QStringList({"Viewer (usual)", "—", "Paint", "—", "Other…"}));
  EXPECT_EQ(titles(*menu).filter(" (usual)").size(), 1);
  for (const QString& p : asked) EXPECT_EQ(p, "/w/a.jpg");  // only the first item is asked about
  for (QAction* a : menu->actions()) {
    EXPECT_TRUE(a->shortcut().isEmpty());
    if (a->text() == "Paint") a->trigger();
  }
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, "paint.desktop");
  // The first item alone decides which applications are offered, but the chosen one receives the
  // whole selection.
  EXPECT_EQ(opened[0].second, QStringList({"/w/a.jpg", "/w/notes.txt"}));

  // Without a usual application its group and separator go away, and Viewer is listed by name
  // among the others.
  source.usual = [](const QString&) { return std::nullopt; };
  std::unique_ptr<QMenu> noUsual(OpenWith::menu({file("/w/a.jpg")}, source));
  EXPECT_EQ(titles(*noUsual), QStringList({"Paint", "Viewer", "—", "Other…"}));

  std::unique_ptr<QMenu> empty(OpenWith::menu({}, source));
  EXPECT_TRUE(empty->actions().isEmpty());
}

TEST(OpenWithOther, FiltersAndHandsBackTheChoice) {
  std::optional<Apps::App> chosen;
  auto* dialog = new OpenWithOther(
      {app("a.desktop", "Image Viewer"), app("b.desktop", "Text Editor"), app("c.desktop", "Video Player")});
  dialog->chosen = [&](const Apps::App& a) { chosen = a; };
  EXPECT_EQ(dialog->shown().size(), 3u);
  // Lower-case "edit" must find "Text Editor", so the filter ignores case and matches inside the
  // name.
  dialog->filterField()->setText("edit");
  ASSERT_EQ(dialog->shown().size(), 1u);
  // No row is picked by hand: accepting hands back the one application the filter left.
  dialog->accept();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->id, "b.desktop");

  // Emptied first, so that a callback wrongly made on cancelling would show.
  chosen.reset();
  auto* cancelled = new OpenWithOther({app("a.desktop", "Image Viewer")});
  cancelled->chosen = [&](const Apps::App& a) { chosen = a; };
  cancelled->reject();
  EXPECT_FALSE(chosen);
  QApplication::processEvents();
}

// The registry tests run in a child of this program whose XDG folders hold only the
// applications and types written here.
namespace {

// Its presence marks the child process; its value is the scratch folder's path.
const char* childVar = "ZR_APPS_SCRATCH";

// Creates the parent folders first, since opening a file for writing does not. A failed ASSERT
// here leaves only this helper, and the calling test carries on.
void write(const QString& path, const QByteArray& text) {
  QDir().mkpath(path.section('/', 0, -2));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// The default command does nothing and succeeds, for applications that are listed but never
// opened. In Exec, %F stands for the list of files.
void desktop(const QString& dir, const QString& id, const QString& name, const QString& types,
             const QString& exec = "true %F") {
  write(dir + "/applications/" + id,
        QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3\nIcon=image-x-generic\n")
            .arg(name, exec, types)
            .toUtf8());
}

}  // namespace

TEST(OpenWithApps, RunInAChildWithItsOwnRegistry) {
  if (qEnvironmentVariableIsSet(childVar)) GTEST_SKIP();
  QTemporaryDir scratch;
  const QString sys = scratch.path() + "/sys", home = scratch.path() + "/home";
  // Each line is weight, type and name pattern, so .jpg and .txt are the only endings this
  // registry knows.
  write(sys + "/mime/globs2", "50:image/jpeg:*.jpg\n50:text/plain:*.txt\n");
  write(sys + "/mime/aliases", "");
  write(sys + "/mime/subclasses", "");
  const QString record = scratch.path() + "/record.sh";
  // Appends each argument on its own line to "opened" beside the script. The quoted "$@" keeps a
  // path with spaces as one argument.
  write(record, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$(dirname \"$0\")/opened\"\n");
  // A newly written file is not executable, and the viewer's Exec line runs this script directly.
  QFile::setPermissions(record, QFile::permissions(record) | QFileDevice::ExeOwner);
  desktop(sys, "viewer.desktop", "Viewer", "image/jpeg;", record + " %F");
  desktop(sys, "paint10.desktop", "Paint 10", "image/jpeg;");
  desktop(sys, "paint9.desktop", "Paint 9", "image/jpeg;");
  // The twins are written to the home folder and the others to the system one, so both places must
  // be read and merged.
  desktop(home, "twin-b.desktop", "Twin", "image/jpeg;");
  desktop(home, "twin-a.desktop", "Twin", "image/jpeg;");
  desktop(sys, "notes.desktop", "Notes", "text/plain;");
  write(sys + "/applications/hidden.desktop",
        "[Desktop Entry]\nType=Application\nName=Hidden\nExec=true\nNoDisplay=true\n");
  write(sys + "/applications/mimeapps.list", "[Default Applications]\nimage/jpeg=viewer.desktop\n");
  // What update-desktop-database writes beside installed .desktop files.
  write(sys + "/applications/mimeinfo.cache",
        "[MIME Cache]\nimage/jpeg=viewer.desktop;paint10.desktop;paint9.desktop;\ntext/plain=notes.desktop;\n");
  write(home + "/applications/mimeinfo.cache", "[MIME Cache]\nimage/jpeg=twin-b.desktop;twin-a.desktop;\n");

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(childVar, scratch.path());
  env.insert("XDG_DATA_DIRS", sys);
  env.insert("XDG_DATA_HOME", home);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OpenWithRegistry.*"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << qPrintable(out);
  // Exit code 0 is not enough, since skipped tests or a filter matching nothing also give it. The
  // count must follow the number of OpenWithRegistry tests.
  EXPECT_TRUE(out.contains("[  PASSED  ] 3 tests")) << qPrintable(out);
}

TEST(OpenWithRegistry, UsualAndClaimingApplications) {
  if (!qEnvironmentVariableIsSet(childVar)) GTEST_SKIP() << "runs in the child";
  const QString dir = qEnvironmentVariable(childVar);
  // No a.jpg is ever written, so the type has to come from the name alone.
  EXPECT_EQ(Apps::typeOf(dir + "/a.jpg"), "image/jpeg");
  EXPECT_EQ(Apps::typeOf(dir), "inode/directory");
  const auto usual = Apps::usual(dir + "/a.jpg");
  ASSERT_TRUE(usual);
  EXPECT_EQ(usual->id, "viewer.desktop");
  EXPECT_EQ(usual->name, "Viewer");
  EXPECT_FALSE(Apps::usual(dir + "/a.zzz"));

  // Left with its default callbacks, the source asks the real registry.
  OpenWith::Source real;
  std::unique_ptr<QMenu> menu(OpenWith::menu({file(dir + "/a.jpg"), file(dir + "/b.txt")}, real));
  EXPECT_EQ(titles(*menu), QStringList({"Viewer (usual)", "—", "Paint 9", "Paint 10", "Twin", "—", "Other…"}));
  std::unique_ptr<QMenu> text(OpenWith::menu({file(dir + "/b.txt")}, real));
  // The desktop takes the one application that claims a type as its usual one.
  EXPECT_EQ(titles(*text), QStringList({"Notes (usual)", "—", "—", "Other…"}));
}

TEST(OpenWithRegistry, AllListsOnlyShownApplicationsByName) {
  if (!qEnvironmentVariableIsSet(childVar)) GTEST_SKIP() << "runs in the child";
  QStringList names;
  for (const auto& a : Apps::all()) names << a.name;
  // Twin appears twice because this list keeps every application, while the menu merges equal
  // names. Hidden is left out for its NoDisplay entry.
  EXPECT_EQ(names, QStringList({"Notes", "Paint 9", "Paint 10", "Twin", "Twin", "Viewer"}));
}

TEST(OpenWithRegistry, OpensEveryFileWithTheApplication) {
  if (!qEnvironmentVariableIsSet(childVar)) GTEST_SKIP() << "runs in the child";
  const QString dir = qEnvironmentVariable(childVar);
  // The first name would split at its space if joined into an unquoted command line; the second
  // would create the file "pwned" if a shell expanded it. Both must arrive unchanged.
  const QStringList paths{dir + "/a photo.jpg", dir + "/$(touch " + dir + "/pwned).jpg"};
  for (const QString& p : paths) write(p, "x");
  const auto viewer = Apps::byId("viewer.desktop");
  ASSERT_TRUE(viewer);
  ASSERT_TRUE(Apps::open(*viewer, paths));
  // The application writes one line per file it was given, one after the other.
  auto lines = [&] {
    QFile opened(dir + "/opened");
    if (!opened.open(QIODevice::ReadOnly)) return QStringList();
    const QString text = QString::fromUtf8(opened.readAll());
    return text.endsWith('\n') ? text.split('\n', Qt::SkipEmptyParts) : QStringList();
  };
  // The application runs as its own process and may write after open returns, so the test polls
  // until there are enough lines, then compares contents and order.
  ASSERT_TRUE(Wait::until([&] { return lines().size() >= paths.size(); })) << lines().join(", ").toStdString();
  EXPECT_EQ(lines(), paths);
  EXPECT_FALSE(QFile::exists(dir + "/pwned"));
  EXPECT_FALSE(Apps::byId("missing.desktop"));
}
