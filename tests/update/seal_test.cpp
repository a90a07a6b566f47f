// The seal of a bundle and the facts read from a copy: a good bundle passes, and every way of
// changing one after signing is refused.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <sys/stat.h>

#include "UpdateFixture.h"
#include "common/ScopedEnv.h"
#include "platform/Copy.h"
#include "platform/Fs.h"
#include "update/Seal.h"
#include "update/Updater.h"

using namespace UpdateFixture;

namespace {

const QString id = QStringLiteral("com.rediza.zaruruz");

class SealTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    const QString res = dir->path() + QStringLiteral("/res");
    write(res + QStringLiteral("/icons/a.png"), "picture bytes");
    write(res + QStringLiteral("/Tom & Jerry <1>.txt"), "names that XML escapes");
    made = bundle(dir->path() + QStringLiteral("/made"), 202612261200, script(dir->path()), testKey(), res);
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  // A fresh copy of the good bundle to change.
  QString fresh() {
    const QString to = scratch.path() + QStringLiteral("/Zaruruz!.app");
    EXPECT_TRUE(Copy::item(Fs::encodeName(made), Fs::encodeName(to)));
    return to;
  }
  static inline QTemporaryDir* dir = nullptr;
  static inline QString made;
  QTemporaryDir scratch;
};

TEST_F(SealTest, TheBundleTheScriptMakesIsAcceptedWithItsKeyOnly) {
  EXPECT_EQ(Seal::check(made, Updater::trustedKey(), id), std::nullopt);
  EXPECT_EQ(Updater::refusal(QUrl::fromLocalFile(made)), std::nullopt);
  EXPECT_TRUE(Updater::whole(QUrl::fromLocalFile(made)));
  EXPECT_EQ(Updater::version(QUrl::fromLocalFile(made)), 202612261200);
  // Another identifier, or no key at all, is never satisfied.
  EXPECT_NE(Seal::check(made, Updater::trustedKey(), QStringLiteral("com.example.other")), std::nullopt);
  EXPECT_NE(Seal::check(made, QByteArray(), id), std::nullopt);
}

// Without the signature module (loaded once per process: a child of its own) no copy is
// accepted, and the refusal says why.
TEST_F(SealTest, WithoutItsModuleNothingIsAccepted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const ScopedEnv modules("ZARURUZ_MEDIA", QFile::encodeName(scratch.path() + QStringLiteral("/no-modules")));
  EXPECT_EXIT(
      {
        const auto said = Seal::check(made, Updater::trustedKey(), id);
        std::fprintf(stderr, "said %s\nsigned %d\n", qPrintable(said.value_or(QStringLiteral("nothing"))),
                     int(Seal::signedInfo(made, Updater::trustedKey()).has_value()));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      ::testing::AllOf(
          ::testing::HasSubstr("no signature module"),
          ::testing::HasSubstr("said It cannot be checked: the signature module is missing.\nsigned 0\n")));
}

TEST_F(SealTest, EveryChangeAfterSigningIsRefused) {
  const struct {
    const char* name;
    std::function<void(const QString& app)> change;
  } cases[] = {
      {"a changed file", [](const QString& a) { write(a + "/Contents/Resources/icons/a.png", "other bytes"); }},
      {"a changed executable",
       [](const QString& a) { write(a + "/Contents/MacOS/Zaruruz", "#!/bin/sh\necho evil\n", true); }},
      {"a changed version",
       [](const QString& a) {
         QByteArray plist = read(a + "/Contents/Info.plist");
         plist.replace("202612261200", "202712261200");
         write(a + "/Contents/Info.plist", plist);
       }},
      {"an added file", [](const QString& a) { write(a + "/Contents/Resources/extra.so", "code"); }},
      {"an added file beside Contents", [](const QString& a) { write(a + "/run-me", "code"); }},
      {"an added file among the signature", [](const QString& a) { write(a + "/Contents/_CodeSignature/more", "x"); }},
      {"a removed file", [](const QString& a) { QFile::remove(a + "/Contents/Resources/icons/a.png"); }},
      {"a removed signature",
       [](const QString& a) { QFile::remove(a + "/Contents/_CodeSignature/CodeResources.sig"); }},
      {"a link in place of a file",
       [](const QString& a) {
         QFile::remove(a + "/Contents/Resources/icons/a.png");
         ASSERT_EQ(::symlink("/etc/passwd", Fs::encodeName(a + "/Contents/Resources/icons/a.png").constData()), 0);
       }},
      {"an added link",
       [](const QString& a) {
         ASSERT_EQ(::symlink("/", Fs::encodeName(a + "/Contents/Resources/root").constData()), 0);
       }},
      {"a FIFO",
       [](const QString& a) { ASSERT_EQ(::mkfifo(Fs::encodeName(a + "/Contents/pipe").constData(), 0600), 0); }},
      {"a changed manifest",
       [](const QString& a) {
         QByteArray m = read(a + "/Contents/_CodeSignature/CodeResources");
         m.replace("<key>files2</key>", "<key>files2</key> ");
         write(a + "/Contents/_CodeSignature/CodeResources", m);
       }},
  };
  for (const auto& c : cases) {
    const QString app = fresh();
    c.change(app);
    EXPECT_NE(Seal::check(app, Updater::trustedKey(), id), std::nullopt) << c.name;
    Copy::removeTree(Fs::encodeName(app));
  }
}

TEST_F(SealTest, ASignatureByAnotherKeyIsRefused) {
  const QString other =
      bundle(scratch.path() + QStringLiteral("/other"), 202612261200, script(scratch.path()), otherKey(scratch.path()));
  const auto problem = Seal::check(other, Updater::trustedKey(), id);
  ASSERT_TRUE(problem);
  EXPECT_TRUE(problem->contains(QStringLiteral("signature")));
}

TEST_F(SealTest, AManifestThatNamesPlacesOutsideTheBundleIsRefusedEvenWhenSigned) {
  // Signed by the trusted key, so only the paths themselves can refuse it.
  const QString app = fresh();
  const QString manifest = app + QStringLiteral("/Contents/_CodeSignature/CodeResources");
  for (const char* path : {"../../outside", "/etc/passwd", "MacOS/./Zaruruz", "_CodeSignature/CodeResources"}) {
    QByteArray m = read(manifest);
    m.replace("<key>Info.plist</key>", QByteArray("<key>") + path + "</key><dict><key>hash2</key><data>" +
                                           QByteArray(32, 'x').toBase64() + "</data></dict><key>Info.plist</key>");
    write(manifest, m);
    const Ran r = run(QStringLiteral("openssl"),
                      {"pkeyutl", "-sign", "-rawin", "-inkey", testKey(), "-in", manifest, "-out", manifest + ".sig"});
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(Seal::check(app, Updater::trustedKey(), id), std::nullopt) << path;
    EXPECT_FALSE(Seal::plainPath(QString::fromLatin1(path))) << path;
  }
}

TEST(Whole, RequiresEveryListedFileAndTheTwoThatAlwaysCount) {
  QTemporaryDir d;
  const QString app = d.path() + QStringLiteral("/Zaruruz!.app");
  auto manifest = [&](const QByteArray& entries) {
    write(app + "/Contents/_CodeSignature/CodeResources",
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>files2</key><dict>" + entries +
              "</dict></dict></plist>");
  };
  const QUrl url = QUrl::fromLocalFile(app);
  write(app + "/Contents/MacOS/Zaruruz", "x");
  write(app + "/Contents/Info.plist", "x");
  write(app + "/Contents/Resources/a", "x");

  manifest("<key>Resources/a</key><dict><key>hash2</key><data>AA==</data></dict>");
  EXPECT_TRUE(Updater::whole(url));
  // Entries that are all optional still need the executable and Info.plist.
  manifest("<key>Resources/b</key><dict><key>optional</key><true/></dict>");
  EXPECT_TRUE(Updater::whole(url));
  QFile::remove(app + "/Contents/Info.plist");
  EXPECT_FALSE(Updater::whole(url));
  write(app + "/Contents/Info.plist", "x");
  // An "optional" that is not a Boolean does not make a path optional.
  manifest("<key>Resources/b</key><dict><key>optional</key><string>yes</string></dict>");
  EXPECT_FALSE(Updater::whole(url));
  // A file of zero bytes is one still being downloaded.
  manifest("<key>Resources/a</key><string>not a dictionary</string>");
  EXPECT_TRUE(Updater::whole(url));
  write(app + "/Contents/Resources/a", "");
  EXPECT_FALSE(Updater::whole(url));
  // A path out of the bundle is never read, even when something is there.
  manifest("<key>../../outside</key><dict/>");
  write(d.path() + "/outside", "x");
  EXPECT_FALSE(Updater::whole(url));
  // No list, or a list whose files2 is no dictionary.
  manifest("");
  write(app + "/Contents/_CodeSignature/CodeResources", "<plist><dict><key>files2</key><array/></dict></plist>");
  EXPECT_FALSE(Updater::whole(url));
  QFile::remove(app + "/Contents/_CodeSignature/CodeResources");
  EXPECT_FALSE(Updater::whole(url));
}

TEST(Version, IsADecimalNumberAndNothingElse) {
  const struct {
    const char* text;
    std::optional<qint64> value;
  } cases[] = {
      {"202612261200", 202612261200},
      {"+7", 7},
      {"-7", -7},
      {"9223372036854775807", 9223372036854775807LL},
      {"-9223372036854775808", std::numeric_limits<qint64>::min()},
      {"9223372036854775808", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"1.5", std::nullopt},
      {"١٢", std::nullopt},  // digits of another script
  };
  for (const auto& c : cases) EXPECT_EQ(Updater::versionFrom(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Version, ReadsInfoPlistAndGivesZeroForAnythingElse) {
  QTemporaryDir d;
  const QUrl app = QUrl::fromLocalFile(d.path());
  auto plist = [&](const QByteArray& value) {
    write(d.path() + "/Contents/Info.plist",
          "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleVersion</key>" + value + "</dict></plist>");
  };
  EXPECT_EQ(Updater::version(app), 0);  // no Info.plist
  plist("<string>42</string>");
  EXPECT_EQ(Updater::version(app), 42);
  plist("<integer>42</integer>");  // not text
  EXPECT_EQ(Updater::version(app), 0);
  plist("<string>42x</string>");
  EXPECT_EQ(Updater::version(app), 0);
}

TEST(Made, ShowsTwelveDigitVersionsAsTheirDate) {
  EXPECT_EQ(Updater::madeFrom(202612261405), QStringLiteral("26 December 2026, 14:05"));
  EXPECT_EQ(Updater::madeFrom(202613261405), QStringLiteral("202613261405"));  // no 13th month
  EXPECT_EQ(Updater::madeFrom(42), QStringLiteral("42"));
}

TEST(Made, EveryBuildHasADateAndABundleSaysItsOwn) {
  QTemporaryDir d;
  const QUrl own = QUrl::fromLocalFile(d.path());
  // A build run where it was built has no Info.plist: it tells the date it was made.
  const QDateTime built = QDateTime::fromString(QString::number(Updater::built()), QStringLiteral("yyyyMMddHHmm"));
  ASSERT_TRUE(built.isValid()) << Updater::built();
  EXPECT_GT(built, QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
  EXPECT_LT(built, QDateTime::currentDateTime().addDays(1));
  EXPECT_EQ(Updater::made(own), Updater::madeFrom(Updater::built()));
  EXPECT_NE(Updater::made(own), QStringLiteral("0"));
  write(d.path() + "/Contents/Info.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleVersion</key>"
        "<string>202612261405</string></dict></plist>");
  EXPECT_EQ(Updater::made(own), QStringLiteral("26 December 2026, 14:05"));
}

}  // namespace
