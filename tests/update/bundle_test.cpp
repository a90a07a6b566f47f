// The bundle script refuses what it cannot seal soundly, and leaves nothing behind then.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include "UpdateFixture.h"
#include "platform/Fs.h"
#include "update/Updater.h"

using namespace UpdateFixture;

namespace {

TEST(BundleScript, RefusesInputItCannotSealAndLeavesNoBundle) {
  QTemporaryDir d;
  const QString exe = script(d.path());
  const QString rsa = d.path() + QStringLiteral("/rsa.pem");
  // A sound private key of the wrong kind, so the refusal is about the algorithm and not about an
  // unreadable file.
  ASSERT_EQ(
      run(QStringLiteral("openssl"), {"genpkey", "-algorithm", "rsa", "-pkeyopt", "rsa_keygen_bits:1024", "-out", rsa})
          .status,
      0);
  const struct {
    const char* name;
    // A function rather than a fixed list, because each case gets its own resources folder, and
    // the link case must also change that folder before the script runs.
    std::function<QStringList(const QString& res)> args;
    const char* says;
  } cases[] = {
      {"a link among the resources",
       [&](const QString& res) {
         EXPECT_EQ(::symlink("/etc", Fs::encodeName(res + "/etc").constData()), 0);
         return QStringList{"--key", testKey(), "--resources", res};
       },
       "links"},
      {"a version that is not a number",
       [&](const QString& res) { return QStringList{"--key", testKey(), "--version", "12a", "--resources", res}; },
       "whole number"},
      {"a key that is not Ed25519",
       [&](const QString& res) {
         return QStringList{"--key", rsa, "--resources", res};
       },
       "Ed25519"},
      {"no key",
       [&](const QString& res) {
         return QStringList{"--resources", res};
       },
       "--key"},
      {"a key the build does not trust",
       [&](const QString& res) {
         // 64 hex digits are the length of an Ed25519 public key, so the value differs from the
         // signing key without being too short or too long.
         return QStringList{"--key", testKey(), "--trusted", QString(64, '0'), "--resources", res};
       },
       "not the key this build trusts"},
      {"a build that trusts no key",
       [&](const QString& res) { return QStringList{"--key", testKey(), "--trusted", "", "--resources", res}; },
       "trusts no key"},
  };
  for (const auto& c : cases) {
    // New folders for each case keep the link made by one case, or output left by another, from
    // deciding the next result.
    QTemporaryDir work;
    const QString res = work.path() + QStringLiteral("/res");
    write(res + QStringLiteral("/a.txt"), "x");
    const QString out = work.path() + QStringLiteral("/out");
    const Ran r = run(QStringLiteral("/bin/bash"), QStringList{sourceDir() + QStringLiteral("/scripts/bundle"), "--exe",
                                                               exe, "--verifier", verifier(), "--out", out} +
                                                       c.args(res));
    EXPECT_NE(r.status, 0) << c.name;
    // A non-zero status alone could come from an unrelated failure; the message shows that the
    // intended check stopped the script.
    EXPECT_TRUE(r.err.contains(c.says)) << c.name << ": " << r.err.toStdString();
    // Hidden entries are listed too, so a dot-named staging folder would count as left behind. A
    // missing output folder lists as empty and passes as well.
    EXPECT_TRUE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty()) << c.name;
  }
}

// The trusted key is passed in upper-case hex, so the script has to compare it without regard to
// case. The result is then judged by the updater's own check, where nullopt means no reason to
// refuse, so script and updater must agree on the signature format.
TEST(BundleScript, SignsWithTheKeyTheBuildTrusts) {
  QTemporaryDir d;
  const Ran r = run(QStringLiteral("/bin/bash"),
                    {sourceDir() + QStringLiteral("/scripts/bundle"), "--key", testKey(), "--trusted",
                     QString::fromLatin1(Updater::trustedKey().toHex().toUpper()), "--exe", script(d.path()),
                     "--verifier", verifier(), "--version", "42", "--out", d.path()});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_EQ(Updater::refusal(QUrl::fromLocalFile(d.path() + QStringLiteral("/Zaruruz!.app"))), std::nullopt);
}

}  // namespace
