// zurarede WIDTH HEIGHT QUALITY ICC|- OUTPUT
// Reads WIDTH x HEIGHT RGBA pixels from standard input and writes a lossy WebP file, with the
// ICC profile embedded when one is given. Talks only through its exit status and standard error.

#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long kMaxSide = 16383;

// atoi's reading (blanks, sign, digits; no digits gives 0), but saturating instead of overflowing,
// so a huge number is refused as too large rather than wrapping into range.
long readInt(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  long value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    if (value < LONG_MAX / 10)
      value = value * 10 + (*s - '0');
    else
      value = LONG_MAX;
  }
  return negative ? -value : value;
}

// atof's reading in the C locale whatever the environment says, so "80.5" never stops at the
// "." under a locale with a decimal comma. Text that is not a number gives 0.
double readNumber(const char* s) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  if (c == locale_t(0)) return std::strtod(s, nullptr);  // nothing here calls setlocale, so this is the C locale too
  return strtod_l(s, nullptr, c);
}

// Narrowing to float keeps out-of-range values out of range (infinite) instead of undefined.
float toFloat(double d) {
  if (d > FLT_MAX) return INFINITY;
  if (d < -FLT_MAX) return -INFINITY;
  return static_cast<float>(d);
}

// Reads up to size bytes, going on after the short reads a pipe gives; true when all arrived.
bool readAll(int fd, uint8_t* into, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, into + got, size - got);
    if (n > 0)
      got += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR)
      return false;
  }
  return true;
}

bool writeAll(int fd, const uint8_t* from, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, from + done, size - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR)
      return false;
  }
  return true;
}

// The whole contents of a regular file; nullptr when it is missing, unreadable, not a regular file,
// empty or reads short. Opened without blocking, so a FIFO given by mistake cannot hang us.
uint8_t* slurp(const char* path, size_t* length) {
  *length = 0;
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  uint8_t* bytes = nullptr;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const size_t size = static_cast<size_t>(st.st_size);
    bytes = static_cast<uint8_t*>(std::malloc(size));
    if (bytes && readAll(fd, bytes, size))
      *length = size;
    else {
      std::free(bytes);
      bytes = nullptr;
    }
  }
  ::close(fd);
  return bytes;
}

int fail(int status, const char* message) {
  std::fputs(message, stderr);
  return status;
}

// What the encoding holds, given back on every way out.
struct Held {
  uint8_t* pixels = nullptr;
  WebPMemoryWriter writer;
  WebPPicture picture;
  bool pictureSet = false;
  WebPData assembled = {nullptr, 0};
  Held() { WebPMemoryWriterInit(&writer); }
  ~Held() {
    std::free(pixels);
    if (pictureSet) WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    WebPDataClear(&assembled);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) return fail(2, "wrong use\n");

  const long width = readInt(argv[1]);
  const long height = readInt(argv[2]);
  const float quality = toFloat(readNumber(argv[3]));
  const char* iccPath = argv[4];
  const char* outPath = argv[5];

  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
    return fail(3, "WebP pictures can be 16383 pixels wide or high at most.\n");

  // At most 16383 * 16383 * 4 = 1,073,610,756 bytes, well inside size_t.
  const size_t stride = static_cast<size_t>(width) * 4;
  const size_t pixelBytes = stride * static_cast<size_t>(height);
  Held held;
  held.pixels = static_cast<uint8_t*>(std::malloc(pixelBytes));
  uint8_t* const pixels = held.pixels;
  if (!pixels || !readAll(STDIN_FILENO, pixels, pixelBytes)) return fail(4, "The picture did not arrive whole.\n");

  WebPMemoryWriter& writer = held.writer;
  WebPConfig config;
  WebPPicture& picture = held.picture;
  // The preset's initialiser also validates the quality; an out-of-range quality must be told as
  // an encoding failure below, so the preset starts at its own default and the quality goes in after.
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return 5;
  held.pictureSet = true;
  config.quality = quality;
  config.method = 4;
  picture.use_argb = 0;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;

  // The encoder's own range check lets NaN through (every comparison with it is false).
  bool made = false;
  if (std::isnan(quality) || !WebPValidateConfig(&config))
    picture.error_code = VP8_ENC_ERROR_INVALID_CONFIGURATION;
  else
    made = WebPPictureImportRGBA(&picture, pixels, static_cast<int>(stride)) && WebPEncode(&config, &picture);
  if (!made) {
    std::fprintf(stderr, "The WebP could not be made (%d).\n", static_cast<int>(picture.error_code));
    return 6;
  }
  // The encoder now holds its own copy; the pixel block can go.
  std::free(held.pixels);
  held.pixels = nullptr;
  WebPPictureFree(&picture);
  held.pictureSet = false;

  const uint8_t* out = writer.mem;
  size_t outSize = writer.size;
  WebPData& assembled = held.assembled;
  if (iccPath[0] != '-') {
    size_t iccSize = 0;
    if (uint8_t* icc = slurp(iccPath, &iccSize)) {
      if (WebPMux* mux = WebPMuxNew()) {
        const WebPData image = {writer.mem, writer.size};
        const WebPData profile = {icc, iccSize};
        if (WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK &&
            WebPMuxSetChunk(mux, "ICCP", &profile, 1) == WEBP_MUX_OK &&
            WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK) {
          out = assembled.bytes;
          outSize = assembled.size;
        }
        WebPMuxDelete(mux);
      }
      std::free(icc);
    }
  }

  // Exclusive creation: whatever already stands at the path (a file, a link, a dangling link)
  // is never opened, let alone overwritten.
  const int fd = ::open(outPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(7, "The file could not be written.\n");
  const bool written = writeAll(fd, out, outSize);
  const bool closed = ::close(fd) == 0;
  return written && closed ? 0 : 8;
}
