/*
 * Builds a small tree of folders and symlinks in a temporary folder and checks that Fs::resolved
 * gives the real path of each case, or no value when some part of the path does not exist.
 */
#include "platform/Fs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

#include "common/Print.h"

TEST(Fs, ResolvedFollowsLinksAndDotsAndKeepsRawBytes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The temporary folder may itself be reached through a link, so the root is made canonical
  // first; otherwise the expected paths could differ from the resolved ones.
  const QString root = QFileInfo(dir.path()).canonicalFilePath();
  // A name that is not UTF-8 must come back as the same bytes.
  const QString raw = Fs::decodeName(QByteArray("caf\xe9"));
  ASSERT_TRUE(QDir().mkpath(root + "/a/b"));
  ASSERT_EQ(::mkdir(Fs::encodeName(root + "/a/" + raw).constData(), 0700), 0);
  ASSERT_EQ(::symlink("a", Fs::encodeName(root + "/link").constData()), 0);
  ASSERT_EQ(::symlink("nowhere", Fs::encodeName(root + "/dangling").constData()), 0);
  struct Case {
    QString path;
    std::optional<QString> real;
  };
  const std::vector<Case> cases = {
      {root + "/a/b", root + "/a/b"},
      {root + "/link/b", root + "/a/b"},
      {root + "/a/b/../../link/./b/", root + "/a/b"},
      {root + "/link/" + raw, root + "/a/" + raw},
      {root + "/a/missing", std::nullopt},
      {root + "/dangling", std::nullopt},
      {root + "/a/missing/../b", std::nullopt},  // a missing part is not skipped over
  };
  for (const Case& c : cases) EXPECT_EQ(Fs::resolved(c.path), c.real) << c.path.toStdString();
}
