// Encodes one generated 4000 x 3000 RGBA picture at quality 80 with zurarede (pixels piped to its
// standard input) and with cwebp -q 80 (the same pixels as a PAM file), alternating, and prints the
// median wall time of each and their ratio. Both encode with libwebp, so the ratio is what reading
// standard input costs us.
//
//   bench_zurarede [rounds] [path of zurarede]

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Photo-like content: smooth colour fields, fine texture and a translucent band at the bottom,
// so that both the colour and the alpha coders have work.
std::vector<uint8_t> generate() {
  std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
  uint32_t seed = 2026;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &px[(size_t(y) * kWidth + x) * 4];
      seed = seed * 1664525u + 1013904223u;
      const int noise = int(seed >> 28) - 8;
      const double fx = x / double(kWidth), fy = y / double(kHeight);
      const double r = 128 + 100 * std::sin(6.0 * fx + 2.0 * fy);
      const double g = 128 + 90 * std::sin(4.0 * fy - 3.0 * fx + 1.0);
      const double b = 128 + 80 * std::cos(9.0 * fx * fy + 0.5);
      p[0] = uint8_t(std::clamp(int(r) + noise, 0, 255));
      p[1] = uint8_t(std::clamp(int(g) + noise, 0, 255));
      p[2] = uint8_t(std::clamp(int(b) + noise, 0, 255));
      p[3] = y < kHeight * 9 / 10 ? 255 : uint8_t(255 - (y - kHeight * 9 / 10) * 200 / (kHeight / 10));
    }
  }
  return px;
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Starts a program, feeds it (when given) on standard input through a pipe, waits; the wall time
// in seconds, or a negative number when it failed.
double timed(const std::vector<std::string>& args, const std::vector<uint8_t>* input) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  int in[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input) {
    if (::pipe2(in, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  }
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  bool fed = true;
  if (input) {
    ::close(in[0]);
    if (spawned == 0) fed = writeAll(in[1], input->data(), input->size());
    ::close(in[1]);
  }
  if (spawned != 0) {
    std::fprintf(stderr, "could not start %s\n", argv[0]);
    return -1;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!fed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", argv[0], WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return -1;
  }
  return seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string zurarede = argc > 2 ? argv[2] : ZURAREDE;
  ::signal(SIGPIPE, SIG_IGN);

  char name[] = "/tmp/bench-zurarede-XXXXXX";
  if (!::mkdtemp(name)) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path dir = name;
  const std::vector<uint8_t> pixels = generate();
  {
    std::ofstream pam(dir / "in.pam", std::ios::binary);
    pam << "P7\nWIDTH " << kWidth << "\nHEIGHT " << kHeight << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    pam.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
  }
  const std::string ours = (dir / "zurarede.webp").string(), theirs = (dir / "cwebp.webp").string();
  const std::string w = std::to_string(kWidth), h = std::to_string(kHeight);

  std::printf("%d x %d RGBA (%zu bytes), quality 80, %d rounds\n", kWidth, kHeight, pixels.size(), rounds);
  std::vector<double> zt, ct;
  bool ok = true;
  for (int i = 0; i < rounds && ok; ++i) {
    fs::remove(ours);
    fs::remove(theirs);
    const double c = timed({"cwebp", "-quiet", "-q", "80", (dir / "in.pam").string(), "-o", theirs}, nullptr);
    const double z = timed({zurarede, w, h, "80", "-", ours}, &pixels);
    ok = c > 0 && z > 0;
    if (ok) {
      ct.push_back(c);
      zt.push_back(z);
      std::printf("  round %d: zurarede %.3f s, cwebp %.3f s\n", i + 1, z, c);
    }
  }
  int result = 1;
  if (ok) {
    const double z = median(zt), c = median(ct);
    const std::string a = readFile(ours), b = readFile(theirs);
    std::printf("zurarede: %.3f s (median), %zu bytes\n", z, a.size());
    std::printf("cwebp -q 80: %.3f s (median), %zu bytes\n", c, b.size());
    std::printf("same bytes: %s\n", a == b ? "yes" : "no");
    std::printf("ratio zurarede / cwebp: %.3f (goal <= 1.10)\n", z / c);
    result = 0;
  }
  fs::remove_all(dir);
  return result;
}
