/*
 * Checks by table how Paths takes the parent of a path and the path of a URL: trailing slashes are
 * dropped, except that the root stays "/".
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include "common/Print.h"

TEST(Paths, ParentAndPathIgnoreTrailingSlashes) {
  const std::vector<std::pair<QString, QString>> parents = {
      {"/a/b", "/a"}, {"/a/b/", "/a"}, {"/a/b//", "/a"}, {"/a", "/"}, {"/a/", "/"}, {"/", "/"}, {"a", ""}, {"a/b", "a"},
  };
  // The root is its own parent, so a climb must stop there itself.
  for (const auto& [path, parent] : parents) EXPECT_EQ(Paths::parentOf(path), parent) << path.toStdString();
  const std::vector<std::pair<QUrl, QString>> paths = {
      {QUrl::fromLocalFile("/a/b/"), "/a/b"},
      {QUrl::fromLocalFile("/"), "/"},
      {QUrl::fromLocalFile("/a b/c#d"), "/a b/c#d"},
      {QUrl("smb://host/share/"), "/share"},  // not local: its path
  };
  for (const auto& [url, path] : paths) EXPECT_EQ(Paths::pathOf(url), path) << url.toString().toStdString();
}
