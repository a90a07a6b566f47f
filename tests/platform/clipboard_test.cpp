/*
 * Checks how local file names travel over the clipboard as percent-encoded `file:` URIs, and how
 * they are read back. The tests go from the inside out: a single URI, then the two line-based
 * lists, then a whole QMimeData carrying both formats. Names are encoded from their raw bytes, so
 * one that is not valid UTF-8 survives the trip. On reading, whatever does not name a local file
 * is dropped without an error.
 */
#include "platform/Clipboard.h"
#include "platform/Fs.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The scheme and `localhost` match in any case, and the path must be absolute. A bare `#` or `?`
// would start a fragment or query, so it is refused, while `%23` is part of the name. `%00` is
// refused because a NUL cannot occur in a file name.
TEST(ClipboardUri, ReadsOnlyLocalFileUris) {
  struct Case {
    const char* uri;
    std::optional<QString> path;
  };
  const Case cases[] = {
      {"file:///home/me/a.jpg", QStringLiteral("/home/me/a.jpg")},
      {"FILE:///home/me/a.jpg", QStringLiteral("/home/me/a.jpg")},
      {"file://localhost/home/me/a.jpg", QStringLiteral("/home/me/a.jpg")},
      {"file://LocalHost/x", QStringLiteral("/x")},
      {"file:/home/me/a.jpg", QStringLiteral("/home/me/a.jpg")},
      {"file:///home/me/two%20words.png", QStringLiteral("/home/me/two words.png")},
      {"file:///home/me/caf%C3%A9", QString::fromUtf8("/home/me/caf\u00e9")},
      {"file:///home/me/100%25", QStringLiteral("/home/me/100%")},
      {"file:///home/me/a%23b", QStringLiteral("/home/me/a#b")},
      {"  file:///padded  ", QStringLiteral("/padded")},
      {"file://server/share/a.jpg", std::nullopt},
      {"file://", std::nullopt},
      {"file:relative/a.jpg", std::nullopt},
      {"file:///home/me/a#b", std::nullopt},
      {"file:///home/me/a?b", std::nullopt},
      {"file:///home/me/a%00b", std::nullopt},
      {"https://example.com/a.jpg", std::nullopt},
      {"smb://server/a.jpg", std::nullopt},
      {"/home/me/a.jpg", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Clipboard::path(c.uri), c.path) << c.uri;
}

TEST(ClipboardUri, EncodesTheNamesOwnBytes) {
  // A name in Latin-1 (not UTF-8) keeps its byte 0xE9 as %E9 and comes back unchanged.
  const QString latin = Fs::decodeName(QByteArray("/tmp/caf\xe9 #1?.jpg"));
  const QByteArray u = Clipboard::uri(latin);
  EXPECT_EQ(u, QByteArray("file:///tmp/caf%E9%20%231%3F.jpg"));
  EXPECT_EQ(Clipboard::path(u), latin);

  // In UTF-8 `é` is two bytes, so it becomes `%C3%A9`. Slashes and `~`, `_`, `-`, `.` stay as they
  // are.
  const QString plain = QString::fromUtf8("/tmp/été/a~b_c-d.e");
  EXPECT_EQ(Clipboard::uri(plain), QByteArray("file:///tmp/%C3%A9t%C3%A9/a~b_c-d.e"));
  EXPECT_EQ(Clipboard::path(Clipboard::uri(plain)), plain);
}

// In the last case the length of 15 is given because the constructor would otherwise stop at the
// NUL and leave it out of the test.
TEST(ClipboardLists, SkipCommentsBlanksAndLineEnds) {
  EXPECT_EQ(Clipboard::uriLines("# from somewhere\r\nfile:///a\r\n\r\nfile:///b\n"),
            (QList<QByteArray>{"file:///a", "file:///b"}));
  // The first line is the action, `cut` or `copy`, and is not returned as an entry.
  EXPECT_EQ(Clipboard::gnomeLines("cut\nfile:///a\nfile:///b"), (QList<QByteArray>{"file:///a", "file:///b"}));
  EXPECT_EQ(Clipboard::gnomeLines("copy\nfile:///a\n"), (QList<QByteArray>{"file:///a"}));
  // Some programs end the list with a NUL byte.
  EXPECT_EQ(Clipboard::gnomeLines(QByteArray("copy\nfile:///a\0", 15)), (QList<QByteArray>{"file:///a"}));
}

TEST(ClipboardFiles, WritesBothFormatsAndReadsThemBack) {
  const QStringList paths{QStringLiteral("/tmp/a b.jpg"), Fs::decodeName("/tmp/\xff.png")};
  // The caller owns the object returned, hence the `unique_ptr`.
  std::unique_ptr<QMimeData> data(Clipboard::files(paths));
  // The URI list ends every entry with CR LF, while the other format puts a bare LF between lines
  // and none after the last.
  EXPECT_EQ(data->data(Clipboard::uriList), QByteArray("file:///tmp/a%20b.jpg\r\nfile:///tmp/%FF.png\r\n"));
  EXPECT_EQ(data->data(Clipboard::gnomeFiles), QByteArray("copy\nfile:///tmp/a%20b.jpg\nfile:///tmp/%FF.png"));
  EXPECT_EQ(Clipboard::files(data.get()), paths);

  // Another file manager's contents in one format only.
  QMimeData gnome;
  // Without a URI list the reader falls back to this format. The web address and the file on
  // another host are skipped, and the local one is still returned.
  gnome.setData(Clipboard::gnomeFiles, "cut\nfile:///x/1.jpg\nhttps://example.com/2.jpg\nfile://nas/3.jpg");
  EXPECT_EQ(Clipboard::files(&gnome), QStringList{QStringLiteral("/x/1.jpg")});

  // Plain text is not taken for a file, even when it looks like a path.
  QMimeData text;
  text.setText(QStringLiteral("/x/1.jpg"));
  EXPECT_TRUE(Clipboard::files(&text).isEmpty());
  EXPECT_TRUE(Clipboard::files(nullptr).isEmpty());
}
