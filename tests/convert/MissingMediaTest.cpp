// Without usable media modules (none there, files that are no modules, libraries of something
// else) every reader answers nothing and every conversion says it cannot read the picture;
// nothing crashes. Each case runs in a fresh process of this program, since a process looks
// for the modules once.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "Fixtures.h"
#include "actions/Convert.h"
#include "actions/FileActions.h"
#include "common/ScopedEnv.h"
#include "thumbs/Draw.h"
#include "thumbs/Pictures.h"
#include "thumbs/Video.h"

namespace {

QString problem(const std::function<void()>& f) {
  try {
    f();
  } catch (const FileActions::Problem& p) {
    return p.text;
  }
  return QStringLiteral("(no problem)");
}

// Runs in the child: every answer is printed, one per line, then the process ends.
[[noreturn]] void readEverything(const QString& folder) {
  const QString jpg = folder + "/a.jpg", pdf = folder + "/b.pdf", svg = folder + "/c.svg";
  std::fprintf(stderr, "header %d\n", Pictures::header(jpg, "jpg").has_value());
  std::fprintf(stderr, "thumbnail %d\n", Pictures::thumbnail(jpg, "jpg", 64).has_value());
  std::fprintf(stderr, "video %d %d\n", Video::Reader::open(jpg, std::chrono::seconds(1)) != nullptr,
               Video::facts(jpg, std::chrono::seconds(1)).has_value());
  std::fprintf(stderr, "pdf %d\n", Draw::openPdf(pdf) != nullptr);
  std::fprintf(stderr, "svg %d\n", Draw::Vector::load(svg).has_value());
  const Item item = Fixture::item(jpg);
  std::fprintf(
      stderr, "convert %s\n",
      qPrintable(problem([&] { Convert::convert(item, Convert::Format::png, 0.8, std::nullopt, std::nullopt); })));
  std::fprintf(stderr, "make pdf %s\n", qPrintable(problem([&] { Convert::pdf({item}); })));
  std::fprintf(stderr, "files %s\n", qPrintable(QDir(folder).entryList(QDir::Files).join(' ')));
  std::exit(0);
}

// The file of a library this program has loaded anyway.
QString qtCore() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&qVersion), &info) || !info.dli_fname) return {};
  return QFile::decodeName(info.dli_fname);
}

struct MissingMedia : ::testing::Test {
  QTemporaryDir dir;
  void SetUp() override {
    Fixture::picture(dir.filePath("a.jpg"), Fixture::Shape::of(40, 30));
    Fixture::pdf(dir.filePath("b.pdf"), {{200, 100}});
    QFile svg(dir.filePath("c.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'/>");
  }
};

// With the module the same files read, so that the answers below come from its absence.
TEST_F(MissingMedia, TheFilesReadWithTheModule) {
  EXPECT_TRUE(Pictures::header(dir.filePath("a.jpg"), "jpg").has_value());
  EXPECT_NE(Draw::openPdf(dir.filePath("b.pdf")), nullptr);
  EXPECT_TRUE(Draw::Vector::load(dir.filePath("c.svg")).has_value());
}

TEST_F(MissingMedia, ReadersAnswerNothingAndConversionsCannotRead) {
  // Folders that stand in for the one beside the program.
  const QString text = dir.filePath("text"), other = dir.filePath("other");
  for (const QString& module : {QStringLiteral("zaruruz-media.so"), QStringLiteral("zaruruz-video.so")}) {
    ASSERT_TRUE(QDir().mkpath(text) && QDir().mkpath(other));
    QFile file(text + '/' + module);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a module\n");
    ASSERT_TRUE(QFile::link(qtCore(), other + '/' + module));
  }
  struct Case {
    const char* name;
    QString folder;
    const char* says;
  };
  const std::vector<Case> cases{
      {"no modules there", dir.filePath("none"), "no media module"},
      {"files that are no modules", text, "no media module"},
      {"libraries of something else", other, "belongs to another build"},
  };
  // Line by line: the loader's own lines may come between them.
  const std::vector<std::string> lines{"header 0\n",
                                       "thumbnail 0\n",
                                       "video 0 0\n",
                                       "pdf 0\n",
                                       "svg 0\n",
                                       "convert The system cannot read this picture.\n",
                                       "make pdf The system cannot read this picture.\n",
                                       "files a.jpg b.pdf c.svg\n"};
  std::vector<::testing::Matcher<const std::string&>> says;
  for (const std::string& line : lines) says.push_back(::testing::HasSubstr(line));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScopedEnv media("ZARURUZ_MEDIA", std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    media.set(QFile::encodeName(c.folder));
    EXPECT_EXIT(readEverything(dir.path()), ::testing::ExitedWithCode(0),
                ::testing::AllOf(::testing::HasSubstr(c.says), ::testing::AllOfArray(says)));
  }
}

}  // namespace
