// The media modules beside the program: a copy of the application in a release bundle finds its
// own (it converts a picture), and one without them still lists and shows the studio folder
// (pictures, a video; tiles and facts are asked for), refuses a PDF of a picture, and runs the
// script to its end.
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Studio.h"

TEST(MissingMedia, TheAppListsAndShowsTheFolderAndMakesNoPdf) {
  Studio s;
  LaunchOptions options;
  options.extra.insert(QStringLiteral("ZARURUZ_MEDIA"), s.fx + QStringLiteral("/no-modules"));
  const Launch run = s.run(QStringLiteral("state; name clip; wait 1; name vq-b; pdf; "
                                          "there %1; quit")
                               .arg(s.at("vq-b.pdf")),
                           options);
  EXPECT_TRUE(run.ended) << run.errors.toStdString();
  EXPECT_EQ(run.status, 0) << run.errors.toStdString();
  EXPECT_TRUE(run.lines.contains(QStringLiteral("items 7 selected [] online 0"))) << run.lines.join('\n').toStdString();
  EXPECT_TRUE(run.lines.contains("THERE " + s.at("vq-b.pdf") + ": false")) << run.lines.join('\n').toStdString();
  EXPECT_TRUE(run.errors.contains(QStringLiteral("no media module"))) << run.errors.toStdString();
  EXPECT_FALSE(QFileInfo::exists(s.at("vq-b.pdf")));
}

TEST(MissingMedia, ABundledCopyFindsItsModulesBesideItself) {
  Studio s;
  QTemporaryDir release;
  const QString key = release.filePath("key.pem");
  ASSERT_EQ(QProcess::execute("openssl", {"genpkey", "-algorithm", "ed25519", "-out", key}), 0);
  ASSERT_EQ(QProcess::execute("/bin/bash",
                              {ZR_SOURCE_DIR "/scripts/bundle", "--key", key, "--exe", ZR_BINARY_DIR "/src/Zaruruz",
                               "--verifier", ZR_BINARY_DIR "/src/zaruruz-verify", "--out", release.path()}),
            0);
  const QString macos = release.filePath("Zaruruz!.app/Contents/MacOS");
  for (const char* module : {"zaruruz-media.so", "zaruruz-video.so", "zaruruz-crypto.so", "zaruruz-archive.so"})
    EXPECT_TRUE(QFileInfo(macos + '/' + module).isFile()) << module;
  LaunchOptions options;
  options.program = macos + QStringLiteral("/Zaruruz");
  const Launch run = s.run(QStringLiteral("name vq-b; webp; there %1; quit").arg(s.at("vq-b.webp")), options);
  EXPECT_EQ(run.status, 0) << run.errors.toStdString();
  EXPECT_TRUE(run.lines.contains("THERE " + s.at("vq-b.webp") + ": true"))
      << run.lines.join('\n').toStdString() << run.errors.toStdString();
  EXPECT_FALSE(run.errors.contains(QStringLiteral("media module"))) << run.errors.toStdString();
}
