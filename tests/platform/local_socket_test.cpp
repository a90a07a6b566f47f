// Reading one line from a local socket: as the bytes arrive, and waiting for them.
#include "platform/LocalSocket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// Two connected non-blocking ends; what is written to `out` arrives at `in`.
struct Pair {
  int in = -1, out = -1;
  // When socketpair fails both ends stay -1, so the destructor closes nothing.
  Pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == 0) {
      in = fds[0];
      out = fds[1];
    }
  }
  ~Pair() {
    if (in >= 0) ::close(in);
    hangUp();
  }
  void send(const QByteArray& bytes) const {
    ASSERT_EQ(::write(out, bytes.constData(), size_t(bytes.size())), bytes.size());
  }
  // Setting out back to -1 makes a second call harmless: the destructor calls this again after a
  // test has hung up, and must not close a descriptor number that may be in use elsewhere by then.
  void hangUp() {
    if (out >= 0) ::close(out);
    out = -1;
  }
};

using LocalSocket::Reading;

TEST(LocalSocketRead, ALineIsWholeOnlyAtItsNewlineAndWhatFollowsIsLeft) {
  const struct {
    const char* name;
    std::vector<QByteArray> pieces;  // each sent, then read
    bool hangUp;                     // the writer ends after the last piece
    std::vector<Reading> readings;
    QByteArray line;  // what the line holds at the end
  } cases[] = {
      {"in one piece", {"open\n"}, false, {Reading::line}, "open\n"},
      {"in pieces", {"op", "en", "\n"}, false, {Reading::more, Reading::more, Reading::line}, "open\n"},
      {"with more after the newline", {"a\nb\n"}, false, {Reading::line}, "a\n"},
      {"nothing yet", {""}, false, {Reading::more}, ""},
      {"ended before the newline", {"ope"}, true, {Reading::failed}, "ope"},
      {"longer than the limit", {QByteArray(20, 'x')}, false, {Reading::failed}, QByteArray(20, 'x')},
      {"as long as the limit, then its newline",
       {QByteArray(16, 'x'), "\n"},
       false,
       {Reading::more, Reading::line},
       QByteArray(16, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    Pair p;
    ASSERT_GE(p.in, 0);
    QByteArray line;
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      // An empty piece sends nothing, so the read meets a socket that is open but has no data, and
      // must answer more, not failed.
      if (!c.pieces[i].isEmpty()) p.send(c.pieces[i]);
      // Hanging up before the read lets one call meet both the last bytes and the end of the
      // stream: for "ope" the three bytes stay in line and the answer is failed.
      if (c.hangUp && i + 1 == c.pieces.size()) p.hangUp();
      // The limit of 16 leaves the newline out: 16 bytes still give more, and the newline then
      // completes a line of 17, while 20 bytes without a newline fail.
      EXPECT_EQ(LocalSocket::readSome(p.in, line, 16), c.readings[i]) << c.name << ", piece " << i;
    }
    EXPECT_EQ(line, c.line) << c.name;
  }
}

TEST(LocalSocketRead, ReadLineWaitsForTheNewlineUntilItsTimeIsUp) {
  {
    Pair p;
    p.send("ok\nmore");
    EXPECT_EQ(LocalSocket::readLine(p.in, 1000, 64), QByteArray("ok\n"));
  }
  {
    Pair p;
    p.send("o");
    EXPECT_EQ(LocalSocket::readLine(p.in, 50, 64), std::nullopt) << "no newline within the time";
  }
  {
    Pair p;
    p.send("o");
    p.hangUp();
    EXPECT_EQ(LocalSocket::readLine(p.in, 1000, 64), std::nullopt) << "the writer ended first";
  }
}

}  // namespace
