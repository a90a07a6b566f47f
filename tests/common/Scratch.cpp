// Every test program gets a temporary folder of its own before anything runs: TMPDIR points
// into it, so what one test process leaves in the temporary folder (or counts there) is never
// another's. It goes when the program ends.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class Scratch {
public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zr-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    // Open to all like the temporary folder it stands in for: some tests act as another user.
    ::chmod(path_.c_str(), 01777);
    ::setenv("TMPDIR", path_.c_str(), 1);
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

private:
  std::string path_;
};

// Made before the other statics of the program, which may make temporary files themselves.
__attribute__((init_priority(101))) Scratch scratch;

}  // namespace
