// zurarede through its real binary: arguments, standard input, exit status, messages and the
// file it writes, checked with the webp tools (dwebp, webpmux) and by reading the RIFF chunks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Feeds are written with designated initialisers; the members left out keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fs = std::filesystem;
using Bytes = std::string;

namespace {

// These messages are compared in full, trailing newline included, so a change of wording in the
// program has to be matched here. Two different failures share kNotWhole: input that ends early
// and pixel memory that cannot be had.
const char* const kTooLarge = "WebP pictures can be 16383 pixels wide or high at most.\n";
const char* const kNotWhole = "The picture did not arrive whole.\n";
const char* const kNotWritten = "The file could not be written.\n";
const char* const kBadQuality = "The WebP could not be made (4).\n";

struct Ran {
  int status = -1;  // exit status, or -1 when the child did not exit normally
  std::string err;
  std::string out;
  size_t leftInPipe = 0;  // with Feed::holdOpen: bytes the child did not read
};

// By default the input goes through a pipe that is closed after the last byte, so the child sees
// end of file. A descriptor in fd replaces the pipe, and then input and slow play no part.
struct Feed {
  Bytes input;
  bool slow = false;              // one byte per write, so every read the child makes comes up short
  bool holdOpen = false;          // write the input, keep the pipe open (a read past it would block) and
                                  // count afterwards what the child left unread
  int fd = -1;                    // standard input from this descriptor instead of a pipe
  std::function<void()> inChild;  // run in the child before exec (limits)
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
};

// Loops because a write to a pipe may take only part of the data. It returns nothing, so a caller
// cannot tell a full delivery from one that stopped early.
void writeAllTo(int fd, const char* data, size_t size, bool slow) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, slow ? 1 : size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the child stopped reading: that is its right
    done += static_cast<size_t>(n);
    if (slow) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// Reads until end of file, which a pipe gives only once every copy of its writing end is closed.
// That is why spawn closes its own copies before it waits for the readers.
std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

// Runs a program with the given arguments; fails the test (and kills the child) after 30 s.
Ran spawn(const std::string& program, const std::vector<std::string>& args, const Feed& feed = {}) {
  // The function-local static makes this run once per process. Without it, writing to a child that
  // has already gone would kill the test program with SIGPIPE; ignored, the write just fails and
  // writeAllTo returns.
  static const bool pipesIgnored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)pipesIgnored;
  // All pipe ends are close-on-exec, so the child keeps only the copies that dup2 makes as
  // descriptors 0, 1 and 2. An inherited writing end of its own input would keep it from ever
  // seeing end of file.
  int in[2] = {-1, -1}, out[2], err[2];
  if (feed.fd < 0) {
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  }
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  // The input is written before the fork with nobody reading yet, so it has to fit in the pipe's
  // buffer or this write would block for good.
  if (feed.holdOpen) {
    EXPECT_LT(feed.input.size(), 65536u) << "must fit in the pipe";
    writeAllTo(in[1], feed.input.data(), feed.input.size(), false);
  }

  // The pointers borrow from program and args, which outlive the exec. The const_cast is there
  // only because execvp takes char* const[]; the closing null pointer ends the list.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The fork comes before this call starts its writer and reader threads, so none of them is
  // running at the moment the process is copied.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so the default is put back; otherwise the
    // program would be tested under a disposition it would not normally have.
    std::signal(SIGPIPE, SIG_DFL);
    ::dup2(feed.fd >= 0 ? feed.fd : in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The environment is set in the child alone and overwrites existing values, so the test
    // process and later children keep their own.
    for (const auto& [name, value] : feed.env) ::setenv(name.c_str(), value.c_str(), 1);
    // Runs after the redirections and right before exec, so limits, signal settings and the
    // working directory chosen here carry over to the program without touching the test process.
    if (feed.inChild) feed.inChild();
    ::execvp(program.c_str(), argv.data());
    // Reached only when exec fails. 127 is the shell's status for a command that cannot be run,
    // and _exit leaves without flushing buffers or running exit handlers copied from the test
    // process.
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // Input, output and errors each get their own thread. If one were handled after the other, a
  // child blocked on a full pipe and a parent waiting on a different one could stall each other.
  std::thread writer;
  if (feed.fd < 0) {
    if (!feed.holdOpen) {
      const int w = in[1];
      writer = std::thread([w, &feed] {
        writeAllTo(w, feed.input.data(), feed.input.size(), feed.slow);
        ::close(w);
      });
    }
  }
  std::string outText, errText;
  std::thread outReader([&] { outText = drain(out[0]); });
  std::thread errReader([&] { errText = drain(err[0]); });

  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool exited = false;
  // Polls instead of blocking in waitpid so that the deadline can be checked; the pause of one
  // millisecond keeps the loop from spinning.
  while (!exited) {
    const pid_t r = ::waitpid(pid, &wstatus, WNOHANG);
    if (r == pid)
      exited = true;
    else if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << program << " did not finish";
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      exited = true;
    } else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (writer.joinable()) writer.join();
  outReader.join();
  errReader.join();
  ::close(out[0]);
  ::close(err[0]);

  Ran run;
  // A child ended by a signal, including the kill after the deadline, reports -1, which matches
  // none of the statuses the tests expect.
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.out = outText;
  run.err = errText;
  if (feed.fd < 0) {
    if (feed.holdOpen) {
      ::close(in[1]);
      // The parent still holds the reading end, so bytes the child left are still there after it
      // exits. The writing end has to be closed first, or drain would wait for more.
      run.leftInPipe = drain(in[0]).size();
    }
    ::close(in[0]);
  }
  return run;
}

// The tests reach the program under test through here, so its silence on standard output is
// checked on each of those runs. Other tools are started with spawn directly, since some of them
// do print.
Ran zurarede(const std::vector<std::string>& args, const Feed& feed = {}) {
  Ran run = spawn(ZURAREDE, args, feed);
  EXPECT_EQ(run.out, "") << "nothing goes to standard output";
  return run;
}

// RGBA pictures, row after row.
Bytes picture(int w, int h, const std::function<void(int x, int y, uint8_t* rgba)>& paint) {
  // The width is widened before multiplying, so the byte count is worked out in size_t and not in
  // int.
  Bytes bytes(static_cast<size_t>(w) * h * 4, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) paint(x, y, reinterpret_cast<uint8_t*>(&bytes[(static_cast<size_t>(y) * w + x) * 4]));
  return bytes;
}

// Only the alpha is the same everywhere. Red and green are ramps that wrap at 256: at x = 37 red
// is 259 - 256 = 3.
Bytes flat(int w, int h, uint8_t alpha = 255) {
  return picture(w, h, [alpha](int x, int y, uint8_t* p) {
    p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 5), p[2] = 90, p[3] = alpha;
  });
}

// Pseudo-random texture: the encoder's quality shows in its output size and bytes.
Bytes noisy(int w, int h) {
  // The seed is fixed and local, so each call with the same size gives the same picture and two
  // encodings can be compared byte for byte.
  uint32_t seed = 12345;
  return picture(w, h, [&seed](int, int, uint8_t* p) {
    for (int c = 0; c < 3; ++c) {
      seed = seed * 1664525u + 1013904223u;
      // The top byte is taken because the low bits of such a generator repeat after very short
      // periods.
      p[c] = uint8_t(seed >> 24);
    }
    p[3] = 255;
  });
}

// Four quadrants: red, green, blue, yellow. Swapping red and blue, or shifting the channels,
// changes every one of them.
constexpr uint8_t kQuadrants[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
Bytes quadrants(int side) {
  return picture(side, side, [side](int x, int y, uint8_t* p) {
    // The two comparisons count as 0 or 1 and form the index: with side 16, the point (9, 3) gives
    // 0 * 2 + 1 = 1, green.
    const uint8_t* c = kQuadrants[(y >= side / 2) * 2 + (x >= side / 2)];
    p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
  });
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const Bytes& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Each byte goes through uint8_t so that a negative char does not spread its sign. The top one is
// widened to uint32_t before the shift, since shifting it as an int could reach the sign bit. The
// caller makes sure four bytes exist at that place.
uint32_t le32(const Bytes& b, size_t at) {
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// The chunk identifiers of a WebP file in order; fails the test when the RIFF frame is not sound.
std::vector<std::string> chunks(const Bytes& file) {
  std::vector<std::string> ids;
  if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WEBP") != 0) {
    ADD_FAILURE() << "not a WebP file";
    return ids;
  }
  // The RIFF size leaves out the identifier and the size field itself, hence the 8.
  EXPECT_EQ(le32(file, 4), file.size() - 8) << "RIFF size";
  size_t at = 12;
  while (at + 8 <= file.size()) {
    ids.push_back(file.substr(at, 4));
    // Steps over the 8-byte chunk header and the data rounded up to an even length: 333 becomes
    // 334, while 334 stays as it is.
    at += 8 + ((le32(file, at + 4) + 1) & ~1u);
  }
  // A last chunk that claims more than the file holds pushes the position past the end, and
  // leftover bytes too few for a header stop it short; both show up here.
  EXPECT_EQ(at, file.size()) << "chunks fill the file";
  return ids;
}

bool has(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

struct Decoded {
  int width = 0, height = 0;
  Bytes rgba;
  // There is no bounds check; callers keep x and y inside the decoded size.
  const uint8_t* at(int x, int y) const { return reinterpret_cast<const uint8_t*>(&rgba[(size_t(y) * width + x) * 4]); }
};

// googletest builds a fresh fixture for each test, so each one works in its own folder and file
// names such as a.webp can be reused between tests.
class Zurarede : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/zurarede-test-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  // Decodes with dwebp into RGBA (PAM).
  std::optional<Decoded> decode(const std::string& webp) {
    const std::string pam = webp + ".pam";
    const Ran run = spawn("dwebp", {webp, "-pam", "-o", pam});
    EXPECT_EQ(run.status, 0) << run.err;
    if (run.status != 0) return std::nullopt;
    const Bytes bytes = readFile(pam);
    // A PAM file is a text header closed by ENDHDR and a newline, seven characters together,
    // followed directly by the raw samples.
    const size_t end = bytes.find("ENDHDR\n");
    if (end == Bytes::npos) {
      ADD_FAILURE() << "no PAM header";
      return std::nullopt;
    }
    std::istringstream header(bytes.substr(0, end));
    Decoded d;
    std::string key;
    int depth = 0;
    // Reads word by word; words that match no key, such as the magic number or the value of
    // another field, fall through and are skipped.
    while (header >> key) {
      if (key == "WIDTH")
        header >> d.width;
      else if (key == "HEIGHT")
        header >> d.height;
      else if (key == "DEPTH")
        header >> depth;
    }
    EXPECT_EQ(depth, 4);
    d.rgba = bytes.substr(end + 7);
    EXPECT_EQ(d.rgba.size(), size_t(d.width) * d.height * 4);
    return d;
  }

  // The ASSERT macros return from this helper only, so a caller goes on after a failure here.
  void expectQuadrants(const std::string& webp, int side) {
    const auto d = decode(webp);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->width, side);
    ASSERT_EQ(d->height, side);
    for (int q = 0; q < 4; ++q) {
      // Samples the middle of each quadrant: with side 16, the fourth one is read at (12, 12).
      // Lossy coding blurs colours near the borders, and the tolerance of 24 takes up what
      // remains, while a swapped channel would be off by 255.
      const int x = (q % 2) * side / 2 + side / 4, y = (q / 2) * side / 2 + side / 4;
      const uint8_t* p = d->at(x, y);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], kQuadrants[q][c], 24) << "quadrant " << q << " channel " << c;
      EXPECT_EQ(p[3], 255);
    }
  }

  fs::path dir;
};

TEST_F(Zurarede, WrongArgumentCountsReadNothing) {
  const std::vector<std::vector<std::string>> uses = {
      {},
      {"1"},
      {"1", "1", "80", "-"},
      {"1", "1", "80", "-", path("a.webp"), "extra"},
      {"1", "1", "80", "-", path("a.webp"), "extra", "more"},
  };
  for (const auto& args : uses) {
    SCOPED_TRACE(args.size());
    // One pixel is four bytes. Finding all four still in the pipe afterwards proves that the
    // program gave up before its first read.
    const Ran run = zurarede(args, {.input = flat(1, 1), .holdOpen = true});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "wrong use\n");
    EXPECT_EQ(run.leftInPipe, 4u);
  }
  EXPECT_FALSE(fs::exists(path("a.webp")));
}

TEST_F(Zurarede, SizesOutOfRangeAreRefusedBeforeReading) {
  const std::vector<std::pair<std::string, std::string>> sizes = {
      {"0", "1"},
      {"1", "0"},
      {"16384", "1"},
      {"1", "16384"},
      {"-1", "1"},
      {"1", "-16383"},
      {"abc", "1"},
      {"1", ""},
      {"", ""},
      // Numbers that would wrap into range in a 32-bit or 64-bit integer.
      {"4294967297", "1"},
      {"1", "18446744073709551617"},
      {"99999999999999999999999", "1"},
  };
  // The pipe stays open in each round, so a program that tried to read a whole picture first would
  // hang until the deadline instead of reporting the size.
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(w + " x " + h);
    const Ran run = zurarede({w, h, "80", "-", path("a.webp")}, {.input = flat(1, 1), .holdOpen = true});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, kTooLarge);
    EXPECT_EQ(run.leftInPipe, 4u);
    EXPECT_FALSE(fs::exists(path("a.webp")));
  }
}

TEST_F(Zurarede, SizesInRangeAreEncodedAtThatSize) {
  // The strings are what is passed on the command line; the numbers are what the program should
  // make of them.
  struct Case {
    std::string w, h;
    int width, height;
  };
  const std::vector<Case> cases = {
      {"1", "1", 1, 1},
      {"16383", "1", 16383, 1},
      {"1", "16383", 1, 16383},
      {"3", "5", 3, 5},
      // Read like atoi: leading blanks and a sign, digits up to the first other character.
      {" \t7", "+3", 7, 3},
      {"5px", "2.9", 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w + " x " + c.h);
    const std::string out = path(std::to_string(c.width) + "x" + std::to_string(c.height) + ".webp");
    // The input has exactly the bytes for the expected numbers, so a size read too large would end
    // as a short picture, and one read too small shows in the decoded size.
    const Ran run = zurarede({c.w, c.h, "80", "-", out}, {.input = flat(c.width, c.height)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto d = decode(out);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width, c.width);
    EXPECT_EQ(d->height, c.height);
  }
}

TEST_F(Zurarede, ShortInputIsRefusedAndMakesNoFile) {
  // Nothing, a single byte, and 255 of the 256 bytes needed: the last case catches a check that is
  // off by one.
  for (const size_t bytes : {size_t(0), size_t(1), size_t(8 * 8 * 4 - 1)}) {
    SCOPED_TRACE(bytes);
    const Ran run = zurarede({"8", "8", "80", "-", path("a.webp")}, {.input = flat(8, 8).substr(0, bytes)});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, kNotWhole);
    EXPECT_FALSE(fs::exists(path("a.webp")));
  }
}

TEST_F(Zurarede, BytesAfterThePictureAreLeftUnread) {
  // A regular file as standard input shares its offset with us: it shows how far the child read.
  writeFile(path("in.rgba"), quadrants(16) + Bytes(100, 'x'));
  // The forked child gets the same open file description, so its reads move the offset that lseek
  // reports here afterwards: 1024 of the 1124 bytes.
  const int fd = ::open(path("in.rgba").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const Ran run = zurarede({"16", "16", "90", "-", path("a.webp")}, {.fd = fd});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 16 * 16 * 4);
  ::close(fd);
  expectQuadrants(path("a.webp"), 16);

  // And from a pipe, where the rest is simply never taken.
  const Ran piped =
      zurarede({"16", "16", "90", "-", path("b.webp")}, {.input = quadrants(16) + Bytes(100, 'x'), .holdOpen = true});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.leftInPipe, 100u);
  // The same pixels and settings have to give the same file, whichever way the input arrived.
  EXPECT_EQ(readFile(path("a.webp")), readFile(path("b.webp")));
}

TEST_F(Zurarede, SlowPipeDeliveringOneByteAtATime) {
  // 32 x 32 pixels are 4096 single-byte writes, enough to exercise the reading loop while staying
  // far below the time limit of spawn.
  const Ran run = zurarede({"32", "32", "90", "-", path("a.webp")}, {.input = quadrants(32), .slow = true});
  ASSERT_EQ(run.status, 0) << run.err;
  expectQuadrants(path("a.webp"), 32);
}

TEST_F(Zurarede, ChannelsAreReadAsRedGreenBlueAlpha) {
  const Ran run = zurarede({"64", "64", "90", "-", path("a.webp")}, {.input = quadrants(64)});
  ASSERT_EQ(run.status, 0) << run.err;
  expectQuadrants(path("a.webp"), 64);
}

TEST_F(Zurarede, TranslucentPixelsGiveAnAlphaChunk) {
  struct Case {
    std::string name;
    Bytes pixels;
    bool alpha;
  };
  Bytes onePixel = flat(16, 16);
  // Makes the pixel at column 9, row 5 barely translucent: (5 * 16 + 9) * 4 + 3 = 359 is its alpha
  // byte. A single value of 254 must already be enough for an alpha chunk.
  onePixel[(5 * 16 + 9) * 4 + 3] = char(254);
  const std::vector<Case> cases = {
      {"opaque", flat(16, 16), false},
      {"half", flat(16, 16, 128), true},
      {"one pixel", onePixel, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = path(c.name + ".webp");
    const Ran run = zurarede({"16", "16", "80", "-", out}, {.input = c.pixels});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto ids = chunks(readFile(out));
    EXPECT_EQ(has(ids, "ALPH"), c.alpha);
    const auto d = decode(out);
    ASSERT_TRUE(d);
    // Alpha is kept losslessly.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(d->at(x, y)[3], uint8_t(c.pixels[(y * 16 + x) * 4 + 3])) << x << "," << y;
  }
}

TEST_F(Zurarede, QualityIsReadLikeAtofInTheCLocale) {
  const Bytes pixels = noisy(48, 48);
  int n = 0;
  // The counter gives each encoding a new file name, which is needed because the program refuses
  // to write over an existing file.
  auto encode = [&](const std::string& quality) {
    const std::string out = path("q" + std::to_string(n++) + ".webp");
    const Ran run = zurarede({"48", "48", quality, "-", out}, {.input = pixels});
    EXPECT_EQ(run.status, 0) << quality << ": " << run.err;
    return readFile(out);
  };
  const Bytes at0 = encode("0"), at80 = encode("80");
  ASSERT_NE(at0, at80) << "the quality reaches the encoder";
  // Text without a leading number counts as 0, and reading stops at the first character that does
  // not fit: "80,9" and "80abc" give 80. Hexadecimal is accepted too, 0x50 being 80.
  const std::vector<std::pair<std::string, const Bytes*>> same = {
      {"abc", &at0},   {"", &at0},      {"-0", &at0},     {"80.0", &at80},    {" +8e1", &at80},
      {"0x50", &at80}, {"80,9", &at80}, {"80abc", &at80}, {"8.0e+01", &at80},
  };
  for (const auto& [text, expected] : same) EXPECT_EQ(encode(text), *expected) << "quality \"" << text << "\"";
}

TEST_F(Zurarede, QualityReadsTheSameUnderADecimalCommaLocale) {
  // A German locale of our own, so that the test does not depend on which locales are installed.
  if (spawn("localedef", {"--help"}).status != 0) GTEST_SKIP() << "no localedef";
  // The exit status of localedef is not consulted; whether the numeric part of the locale was
  // written decides if the test can go on.
  const Ran made = spawn("localedef", {"-i", "de_DE", "-f", "UTF-8", path("de_DE.UTF-8")});
  if (!fs::exists(path("de_DE.UTF-8/LC_NUMERIC"))) GTEST_SKIP() << "no de_DE locale source: " << made.err;
  const std::vector<std::pair<std::string, std::string>> german = {
      {"LOCPATH", dir.string()}, {"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}};
  Feed probe;
  probe.env = german;
  // Without this check the test could pass for nothing: if the locale were not loaded, a decimal
  // point would be the normal case anyway.
  ASSERT_EQ(spawn("printf", {"%.1f", "0,5"}, probe).out, "0,5") << "the locale is in force";

  const Bytes pixels = noisy(48, 48);
  ASSERT_EQ(zurarede({"48", "48", "80", "-", path("c.webp")}, {.input = pixels}).status, 0);
  // The point in "8.0e1" is what makes the difference. Under a decimal comma, plain atof would
  // stop there and return 8, and the file would not match the one made with 80.
  ASSERT_EQ(zurarede({"48", "48", "8.0e1", "-", path("de.webp")}, {.input = pixels, .env = german}).status, 0);
  EXPECT_EQ(readFile(path("de.webp")), readFile(path("c.webp")));
}

TEST_F(Zurarede, QualityOutsideTheScaleFailsTheEncoding) {
  for (const std::string quality : {"100.5", "101", "1e9", "1e300", "-1", "-0.5", "nan", "NAN(123)", "inf", "-inf"}) {
    SCOPED_TRACE(quality);
    const Ran run = zurarede({"8", "8", quality, "-", path("a.webp")}, {.input = flat(8, 8)});
    EXPECT_EQ(run.status, 6);
    EXPECT_EQ(run.err, kBadQuality);
    EXPECT_FALSE(fs::exists(path("a.webp")));
  }
  // Floats near 100 lie about 0.0000076 apart, so 100.0000001 rounds to exactly 100 and stays on
  // the scale.
  for (const std::string quality : {"0", "100", "100.0000001"}) {  // the last is 100 as a float
    SCOPED_TRACE(quality);
    const std::string out = path("q" + quality + ".webp");
    EXPECT_EQ(zurarede({"8", "8", quality, "-", out}, {.input = flat(8, 8)}).status, 0);
  }
}

TEST_F(Zurarede, ProfileIsEmbeddedByteForByte) {
  // Odd length (the RIFF chunk gets a pad byte) and every byte value, zeros included.
  Bytes profile(333, '\0');
  // 7 has no factor in common with 256, so the first 256 steps hit each byte value once.
  for (size_t i = 0; i < profile.size(); ++i) profile[i] = char(i * 7 + 3);
  writeFile(path("profile.icc"), profile);
  for (const uint8_t alpha : {uint8_t(255), uint8_t(100)}) {
    SCOPED_TRACE(int(alpha));
    const std::string out = path("a" + std::to_string(alpha) + ".webp");
    const Ran run = zurarede({"16", "16", "80", path("profile.icc"), out}, {.input = flat(16, 16, alpha)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto ids = chunks(readFile(out));
    EXPECT_TRUE(has(ids, "ICCP"));
    EXPECT_EQ(has(ids, "ALPH"), alpha != 255);
    // webpmux takes the profile out again independently of the program, so the comparison covers
    // the chunk's length as well as its content.
    const Ran got = spawn("webpmux", {"-get", "icc", out, "-o", out + ".icc"});
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(readFile(out + ".icc"), profile);
    const auto d = decode(out);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width, 16);
  }
}

TEST_F(Zurarede, NoUsableProfileGivesThePlainPicture) {
  const Bytes pixels = flat(16, 16);
  ASSERT_EQ(zurarede({"16", "16", "80", "-", path("plain.webp")}, {.input = pixels}).status, 0);
  const Bytes plain = readFile(path("plain.webp"));
  // The identifier is four characters long, the last one a blank. A lone chunk means the simple
  // file layout, without the extended header that a profile or alpha would bring.
  EXPECT_EQ(chunks(plain), std::vector<std::string>{"VP8 "});

  writeFile(path("empty.icc"), "");
  writeFile(path("-real.icc"), "ICC profile bytes");
  fs::create_directory(path("folder.icc"));
  // Opening a FIFO for reading normally blocks until a writer appears, so a program that just
  // opened it would hang and run into the deadline.
  ASSERT_EQ(::mkfifo(path("fifo.icc").c_str(), 0600), 0);  // no writer ever comes
  // Ran from the test folder, where a file named "-real.icc" exists: a leading "-" still means none.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dash", "-"},
      {"dash file", "-real.icc"},
      {"missing", path("missing.icc")},
      {"empty", path("empty.icc")},
      {"folder", path("folder.icc")},
      {"fifo", path("fifo.icc")},
      {"empty argument", ""},
  };
  for (const auto& [name, icc] : cases) {
    SCOPED_TRACE(name);
    const std::string out = path(name + ".webp");
    // The folder is changed in the child only. The odd (void)! keeps the compiler quiet about the
    // unused result.
    const Feed feed{.input = pixels, .inChild = [this] { (void)!::chdir(dir.c_str()); }};
    const Ran run = zurarede({"16", "16", "80", icc, out}, feed);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(out), plain);
  }
}

TEST_F(Zurarede, ExistingOutputIsNeverTouched) {
  writeFile(path("taken.webp"), "keep me");
  // Creating a file through a dangling link would normally make its target, so the check on
  // nowhere.webp at the end shows whether the link was followed.
  fs::create_symlink(path("nowhere.webp"), path("dangling.webp"));
  fs::create_symlink(path("taken.webp"), path("link.webp"));
  for (const std::string name : {"taken.webp", "dangling.webp", "link.webp", "no-such-folder/a.webp"}) {
    SCOPED_TRACE(name);
    const Ran run = zurarede({"8", "8", "80", "-", path(name)}, {.input = flat(8, 8)});
    EXPECT_EQ(run.status, 7);
    EXPECT_EQ(run.err, kNotWritten);
  }
  EXPECT_EQ(readFile(path("taken.webp")), "keep me");
  EXPECT_FALSE(fs::exists(path("nowhere.webp")));
}

TEST_F(Zurarede, ChecksRunInOrder) {
  writeFile(path("taken.webp"), "keep me");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Bytes input;
    int status;
    std::string err;
  };
  const Bytes whole = flat(8, 8), part = whole.substr(1);
  const std::string taken = path("taken.webp"), fresh = path("fresh.webp");
  // Each case is wrong in two ways at once, and the status tells which check came first. Moving a
  // check in the program changes the result of at least one of them.
  const std::vector<Case> cases = {
      {"count before sizes", {"0", "0", "80", "-"}, whole, 2, "wrong use\n"},
      {"sizes before input", {"0", "8", "80", "-", fresh}, part, 3, kTooLarge},
      {"sizes before output", {"8", "16384", "80", "-", taken}, whole, 3, kTooLarge},
      {"input before quality", {"8", "8", "200", "-", fresh}, part, 4, kNotWhole},
      {"input before output", {"8", "8", "80", "-", taken}, part, 4, kNotWhole},
      {"encoding before output", {"8", "8", "200", "-", taken}, whole, 6, kBadQuality},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran run = zurarede(c.args, {.input = c.input});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(readFile(taken), "keep me");
  }
}

TEST_F(Zurarede, PixelMemoryThatCannotBeHadIsRefused) {
  // 16383 x 16383 needs a gigabyte; the address space is limited to far less.
  const Feed feed{.input = flat(1, 1), .holdOpen = true, .inChild = [] {
                    // 256 << 20 is 256 MiB, while the picture needs 16383 * 16383 * 4 = 1073610756
                    // bytes.
                    const rlimit limit{256 << 20, 256 << 20};
                    ::setrlimit(RLIMIT_AS, &limit);
                  }};
  const Ran run = zurarede({"16383", "16383", "80", "-", path("a.webp")}, feed);
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, kNotWhole);
  EXPECT_FALSE(fs::exists(path("a.webp")));
}

TEST_F(Zurarede, ShortWriteEndsSilentlyWithStatus8) {
  // A file-size limit makes the write stop after 100 bytes; the signal it raises is ignored, so
  // the write returns short and then fails.
  const Feed feed{.input = noisy(64, 64), .inChild = [] {
                    // By default SIGXFSZ would kill the program at the limit. The ignored setting
                    // survives exec, so the program sees a failing write instead and can choose
                    // its own exit status.
                    std::signal(SIGXFSZ, SIG_IGN);
                    const rlimit limit{100, 100};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                  }};
  // Noise at quality 100 compresses badly, which puts the file well over the 100 bytes allowed.
  const Ran run = zurarede({"64", "64", "100", "-", path("a.webp")}, feed);
  EXPECT_EQ(run.status, 8);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(fs::file_size(path("a.webp")), 100u) << "what was written stays";
}

}  // namespace
