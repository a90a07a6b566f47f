/*
 * Makes picture, document, video and FIFO fixtures with contents known beforehand and returns
 * their paths in one temporary folder. Pixel fixtures fill a byte buffer, give it a colour
 * interpretation as a vips image and save it, while the PDF, the DNG and the colour profile are
 * assembled byte by byte and written through text(). A fixture that must exist ends the process
 * through qFatal on failure; heif() and video(), which depend on the machine's encoders, return an
 * empty optional instead. Shared thumbnails go elsewhere, under XDG_CACHE_HOME, and are tied to
 * their file by URI and modification time.
 */
#include <vips/vips.h>

#include "Fixtures.h"

#include "common/Wait.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>
#include <vector>

#include "platform/Fs.h"
#include "media/Vips.h"

namespace fixtures {

QString dir() {
  static QTemporaryDir folder;
  return folder.path();
}

QString path(const QString& name) { return dir() + "/" + name; }

namespace {

struct Unref {
  void operator()(VipsImage* i) const {
    if (i) g_object_unref(i);
  }
};
using Img = std::unique_ptr<VipsImage, Unref>;

// Copies the pixels into memory owned by vips, so the caller's vector may go away before the image
// is saved. A raw buffer carries no colour meaning; vips_copy adds it through `it`. The buffer
// must cover w x h x bands x sample size, for example 20 x 10 x 3 x 2 = 1200 bytes for the 16-bit
// TIFF. The result is null when either vips call fails.
Img fromBytes(const std::vector<uchar>& bytes, int w, int h, int bands, VipsBandFormat format, VipsInterpretation it) {
  Vips::start();
  Img mem(vips_image_new_from_memory_copy(bytes.data(), bytes.size(), w, h, bands, format));
  VipsImage* out = nullptr;
  if (!mem || vips_copy(mem.get(), &out, "interpretation", it, nullptr) != 0) return {};
  return Img(out);
}

// vips calls return 0 on success and otherwise leave the reason in a shared buffer. qFatal prints
// it and aborts, so code after a check can count on the file.
void check(int rc, const QString& what) {
  if (rc != 0) qFatal("fixture %s: %s", qPrintable(what), vips_error_buffer());
}

}  // namespace

QString jpeg(const QString& name, int w, int h, int orientation) {
  std::vector<uchar> px(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uchar* p = &px[(size_t(y) * w + x) * 3];
      // Integer division gives an odd column to blue: with w = 5, columns 0 and 1 are red and 2 to
      // 4 blue.
      const bool left = x < w / 2;
      p[0] = left ? 255 : 0;
      p[1] = 0;
      p[2] = left ? 0 : 255;
    }
  Img img = fromBytes(px, w, h, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB);
  // Only metadata changes here: the pixels stay as stored, and the saver writes the value into
  // EXIF for the reader to apply.
  vips_image_set_int(img.get(), "orientation", orientation);
  const QString p = path(name);
  check(vips_jpegsave(img.get(), p.toUtf8().constData(), "Q", 95, nullptr), p);
  return p;
}

QString png(const QString& name, const QImage& image) {
  const QString p = path(name);
  if (!image.save(p, "PNG")) qFatal("fixture %s", qPrintable(p));
  return p;
}

QString cmykJpeg(const QString& name) {
  const int w = 16, h = 16;
  std::vector<uchar> px(size_t(w) * h * 4, 0);
  for (size_t i = 0; i < px.size(); i += 4) px[i] = 255;  // C full, M Y K none
  Img img = fromBytes(px, w, h, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_CMYK);
  const QString p = path(name);
  check(vips_jpegsave(img.get(), p.toUtf8().constData(), nullptr), p);
  return p;
}

// The header and tag table need sizes and offsets of what follows them, so table and data grow in
// separate arrays and the header is filled in last. The profile is then stored as a file of its
// own, because the vips saver takes it by file name before embedding it.
QString swappedProfileJpeg(const QString& name) {
  // A version 2 matrix/curve display profile: header, tag table, then the tags.
  auto be32 = [](QByteArray& b, quint32 v) {
    for (int shift : {24, 16, 8, 0}) b += char((v >> shift) & 0xff);
  };
  // Signed 16.16 fixed point: 0.9642 * 65536 rounds to 63190, stored as 0x0000F6D6.
  auto fixed = [&](QByteArray& b, double v) { be32(b, quint32(qint32(std::lround(v * 65536)))); };
  auto xyz = [&](double x, double y, double z) {
    QByteArray t("XYZ \0\0\0\0", 8);
    fixed(t, x);
    fixed(t, y);
    fixed(t, z);
    return t;
  };
  QByteArray curve("curv\0\0\0\0", 8);
  // A count of 1 makes the curve a single gamma in 8.8 fixed point: 0x0233 is 563, and 563 / 256
  // is about 2.2. The padding brings the tag to 16 bytes, so the next offset stays a multiple of
  // four.
  be32(curve, 1);
  curve += QByteArray("\x02\x33\0\0", 4);  // gamma 2.2, padded
  // sRGB's colorants adapted to D50, red and blue changed round.
  const std::vector<std::pair<const char*, QByteArray>> tags = {{"rXYZ", xyz(0.1431, 0.0606, 0.7141)},
                                                                {"gXYZ", xyz(0.3851, 0.7169, 0.0971)},
                                                                {"bXYZ", xyz(0.4361, 0.2225, 0.0139)},
                                                                {"wtpt", xyz(0.9642, 1.0, 0.8249)},
                                                                {"rTRC", curve},
                                                                {"gTRC", curve},
                                                                {"bTRC", curve}};
  QByteArray table, data;
  // Offsets count from the start of the profile: 128 bytes of header, 4 for the tag count and 7 x
  // 12 for the table give 216. The first tag is 20 bytes long, so the second starts at 236.
  const quint32 dataAt = 128 + 4 + quint32(tags.size()) * 12;
  be32(table, quint32(tags.size()));
  for (const auto& [sig, body] : tags) {
    table += QByteArray(sig, 4);
    be32(table, dataAt + quint32(data.size()));
    be32(table, quint32(body.size()));
    data += body;
  }
  QByteArray header(128, '\0');
  QByteArray fields;
  be32(fields, quint32(128 + table.size() + data.size()));
  header.replace(0, 4, fields);
  header.replace(8, 4, QByteArray("\x02\x10\0\0", 4));
  header.replace(12, 12, QByteArray("mntrRGB XYZ ", 12));
  header.replace(36, 4, QByteArray("acsp", 4));
  QByteArray d50;
  fixed(d50, 0.9642);
  fixed(d50, 1.0);
  fixed(d50, 0.8249);
  header.replace(68, 12, d50);
  const QString icc = text(name + ".icc", header + table + data);

  const int w = 40, h = 30;
  std::vector<uchar> px(size_t(w) * h * 3, 0);
  for (size_t i = 0; i < px.size(); i += 3) px[i] = 255;
  Img img = fromBytes(px, w, h, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB);
  const QString p = path(name);
  check(vips_jpegsave(img.get(), p.toUtf8().constData(), "profile", icc.toUtf8().constData(), "Q", 95, nullptr), p);
  return p;
}

QString tiff16(const QString& name) {
  const int w = 20, h = 10;
  std::vector<uchar> px(size_t(w) * h * 6, 0);
  auto* s = reinterpret_cast<unsigned short*>(px.data());
  for (int i = 0; i < w * h; ++i) s[i * 3] = 65535;
  Img img = fromBytes(px, w, h, 3, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16);
  const QString p = path(name);
  check(vips_tiffsave(img.get(), p.toUtf8().constData(), nullptr), p);
  return p;
}

std::optional<QString> heif(const QString& name, bool av1) {
  const int w = 64, h = 48;
  std::vector<uchar> px(size_t(w) * h * 3, 0);
  for (size_t i = 0; i < px.size(); i += 3) px[i] = 255;
  Img img = fromBytes(px, w, h, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB);
  const QString p = path(name);
  if (vips_heifsave(img.get(), p.toUtf8().constData(), "compression",
                    av1 ? VIPS_FOREIGN_HEIF_COMPRESSION_AV1 : VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr) != 0) {
    // vips adds to its error buffer, so this expected failure is cleared lest a later check()
    // print it as its own.
    vips_error_clear();
    return std::nullopt;
  }
  return p;
}

QString pdf(const QString& name, const std::vector<PdfPage>& pages) {
  // A small PDF written by hand: the page's crop box sits inside a larger media box, so a
  // renderer that used the media box would be seen.
  QByteArray out = "%PDF-1.4\n";
  std::vector<qsizetype> offsets;
  // Numbers objects by order of calls and notes where each starts for the xref table. References
  // are written before their targets, so the order below is fixed: 1 is the catalog, 2 the page
  // tree, then page i is 3 + 2i and its content 4 + 2i. Three pages take 3, 5, 7 and 4, 6, 8.
  auto object = [&](const QByteArray& body) {
    offsets.push_back(out.size());
    out += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  const int n = int(pages.size());
  QByteArray kids;
  for (int i = 0; i < n; ++i) kids += QByteArray::number(3 + 2 * i) + " 0 R ";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>");
  for (int i = 0; i < n; ++i) {
    const PdfPage& pg = pages[size_t(i)];
    const QByteArray cw = QByteArray::number(pg.w), ch = QByteArray::number(pg.h);
    // Crop box at (10, 10); media box 10 points larger all round.
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(pg.w + 20) + " " +
                            QByteArray::number(pg.h + 20) + "] /CropBox [10 10 " + QByteArray::number(pg.w + 10) + " " +
                            QByteArray::number(pg.h + 10) + "] /Rotate " + QByteArray::number(pg.rotate) +
                            " /Contents " + QByteArray::number(4 + 2 * i) + " 0 R >>";
    (void)cw;
    (void)ch;
    object(page);
    const QByteArray stream = "1 0 0 rg 10 10 20 20 re f\n";
    object("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream");
  }
  const qsizetype xref = out.size();
  // Entry 0 heads the free list, hence one entry more than there are objects. Each entry must be
  // exactly 20 bytes, which is why a space stands before the newline.
  out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
  out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  return text(name, out);
}

// Serves the binary fixtures too: the bytes go out unchanged, a short write is fatal, and a
// repeated name replaces the older file.
QString text(const QString& name, const QByteArray& content) {
  const QString p = path(name);
  QFile f(p);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
    qFatal("fixture %s", qPrintable(p));
  return p;
}

// Encodes an unturned clip first, then copies its stream into the final file, so the frames stay w
// x h and only metadata asks for a turn. Both sides must be even, because yuv420p halves the
// colour planes.
std::optional<QString> video(const QString& name, int w, int h, int rotate, double seconds) {
  const QString ffmpeg = "/usr/bin/ffmpeg";
  if (!QFile::exists(ffmpeg)) return std::nullopt;
  const QString plain = path("plain-" + name), p = path(name);
  // arg() fills %2 in both places, making the box as tall as the frame. At 64 x 32 it covers the
  // left 32 columns, and 1.0 second is ten frames.
  const QString source = QString("color=c=red:s=%1x%2:d=%3:r=10,drawbox=x=0:y=0:w=%4:h=%2:"
                                 "c=blue:t=fill")
                             .arg(w)
                             .arg(h)
                             .arg(seconds)
                             .arg(w / 2);
  auto run = [](const QStringList& args) {
    QProcess ff;
    ff.start("/usr/bin/ffmpeg", QStringList{"-v", "error", "-y"} + args);
    return ff.waitForFinished(30000) && ff.exitCode() == 0;
  };
  if (!run({"-f", "lavfi", "-i", source, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "5", plain}))
    return std::nullopt;
  // The rotation tag is written when the stream is copied into a new file.
  if (!run({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=" + QString::number(rotate), p})) return std::nullopt;
  return p;
}

// The layout is header, first IFD, optional preview IFD, extra values, pixels. Entries hold
// absolute offsets into later parts, so these are all worked out before the first byte of `out` is
// written.
QString dng(const QString& name, int orientation, const QByteArray& preview) {
  // A little-endian TIFF with the DNG tags LibRaw needs, written by hand.
  const int w = 40, h = 30;
  QByteArray pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (quint16 v : x < w / 2 ? std::array<quint16, 3>{65535, 0, 0} : std::array<quint16, 3>{0, 0, 65535}) {
        pixels += char(v & 0xff);
        pixels += char(v >> 8);
      }
  auto u16 = [](QByteArray& b, quint16 v) {
    b += char(v & 0xff);
    b += char(v >> 8);
  };
  auto u32 = [&](QByteArray& b, quint32 v) {
    u16(b, quint16(v & 0xffff));
    u16(b, quint16(v >> 16));
  };
  const int n = 16;
  // A preview is a second IFD after the first: a JPEG strip of its own size.
  const int n1 = 8;
  // An IFD takes 2 bytes for its count, 12 for each entry and 4 for the next IFD's offset. Without
  // a preview the extra values start at 8 + 2 + 192 + 4 = 206; the preview's IFD adds 102, giving
  // 308.
  const int extraAt = 8 + 2 + n * 12 + 4 + (preview.isEmpty() ? 0 : 2 + n1 * 12 + 4);
  QByteArray extra;
  // Returns the offset the value will have in the finished file. Odd lengths are padded because
  // TIFF wants values at even offsets; without a preview, the 6 bytes of bit depths at 206 put the
  // next value at 212.
  auto blob = [&](const QByteArray& b) {
    const int at = extraAt + int(extra.size());
    extra += b;
    if (extra.size() % 2) extra += '\0';
    return quint32(at);
  };
  QByteArray bps;
  for (int i = 0; i < 3; ++i) u16(bps, 16);
  const quint32 bpsAt = blob(bps);
  const quint32 makeAt = blob(QByteArray("Zaruruz\0", 8));
  const quint32 modelAt = blob(QByteArray("Test camera\0", 12));
  QByteArray matrix;
  for (int i = 0; i < 9; ++i) {
    u32(matrix, (i % 4 == 0) ? 1 : 0);
    u32(matrix, 1);
  }
  const quint32 matrixAt = blob(matrix);
  const quint32 previewAt = preview.isEmpty() ? 0 : blob(preview);
  const QSize previewSize = QImage::fromData(preview, "JPEG").size();
  const quint32 dataAt = quint32(extraAt + extra.size());

  QByteArray out("II*\0", 4);
  u32(out, 8);
  u16(out, n);
  auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
    u16(out, tag);
    u16(out, type);
    u32(out, count);
    // A single 16-bit value sits in the first two bytes of the four-byte field. What does not fit
    // in four bytes is replaced by its offset: three bit depths take six bytes, so that entry
    // holds bpsAt.
    if (type == 3 && count == 1) {
      u16(out, quint16(value));
      u16(out, 0);
    } else {
      u32(out, value);
    }
  };
  entry(254, 4, 1, 0);
  entry(256, 4, 1, w);
  entry(257, 4, 1, h);
  entry(258, 3, 3, bpsAt);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 34892);  // linear raw
  entry(271, 2, 8, makeAt);
  entry(273, 4, 1, dataAt);
  entry(274, 3, 1, quint32(orientation));
  entry(277, 3, 1, 3);
  entry(278, 4, 1, h);
  entry(279, 4, 1, quint32(pixels.size()));
  entry(284, 3, 1, 1);
  // u32 writes the low byte first, so the field reads 01 04 00 00.
  entry(50706, 1, 4, 0x00000401);  // DNG version 1.4.0.0, bytes in place
  entry(50708, 2, 12, modelAt);
  entry(50721, 10, 9, matrixAt);  // identity colour matrix
  if (preview.isEmpty()) {
    u32(out, 0);
  } else {
    u32(out, quint32(8 + 2 + n * 12 + 4));
    u16(out, n1);
    entry(254, 4, 1, 1);  // a reduced-size picture
    entry(256, 4, 1, quint32(previewSize.width()));
    entry(257, 4, 1, quint32(previewSize.height()));
    entry(259, 3, 1, 6);  // JPEG
    entry(262, 3, 1, 6);  // YCbCr
    entry(273, 4, 1, previewAt);
    entry(277, 3, 1, 3);
    entry(279, 4, 1, quint32(preview.size()));
    u32(out, 0);
  }
  // All offsets above assume this length. Adding an entry without raising n or n1 would shift
  // everything behind it, and this check stops the run before such a file is written.
  if (out.size() != extraAt) qFatal("fixture dng: layout");
  out += extra;
  out += pixels;
  return text(name, out);
}

// An existing FIFO is reused; any other file under the name makes mkfifo fail and ends the
// process.
QString fifo(const QString& name) {
  const QString p = path(name);
  struct stat st {};
  if (::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISFIFO(st.st_mode)) return p;
  if (::mkfifo(QFile::encodeName(p).constData(), 0644) != 0) qFatal("fifo %s", qPrintable(p));
  return p;
}

int readersOf(const QString& fifo, const std::function<void()>& call) {
  const QByteArray p = QFile::encodeName(fifo);
  auto done = std::async(std::launch::async, call);
  int readers = 0;
  while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    // Opening the writing end without waiting succeeds only while a reader holds the FIFO.
    const int w = ::open(p.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (w >= 0) {
      // Opening the writing end releases a reader blocked in open(), and closing it lets the
      // reader's read() see the end. Without this a reader would wait on, `call` would not return
      // and the loop would not end.
      ++readers;
      ::close(w);
    } else {
      std::this_thread::yield();
    }
  }
  // Rethrows here whatever `call` threw on its thread.
  done.get();
  return readers;
}

// Links are resolved first, so the URI names the real file, which must exist: canonicalFilePath()
// is empty otherwise. The modification time is read now, so changing the file later makes the
// thumbnail stale.
void sharedThumbnail(const QString& file, const QString& size, const QImage& image,
                     const QHash<QString, QString>& texts) {
  const QString real = QFileInfo(file).canonicalFilePath();
  sharedThumbnailOf(QUrl::fromLocalFile(real).toEncoded(), QFileInfo(real).lastModified().toSecsSinceEpoch(), size,
                    image, texts);
}

void sharedThumbnailOf(const QByteArray& uri, qint64 mtime, const QString& size, const QImage& image,
                       const QHash<QString, QString>& texts) {
  const QString folder = qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails/" + size;
  QDir().mkpath(folder);
  QImage copy = image;
  copy.setText("Thumb::URI", QString::fromUtf8(uri));
  copy.setText("Thumb::MTime", QString::number(mtime));
  for (auto it = texts.begin(); it != texts.end(); ++it) copy.setText(it.key(), it.value());
  // The hash covers the URI's bytes as given, so %E9 and %e9 lead to two different thumbnails.
  const QString name = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
  if (!copy.save(folder + "/" + name, "PNG")) qFatal("shared thumbnail for %s", uri.constData());
}

void markOnline(const QString& p) {
  // Setting an attribute leaves the modification time alone, so a thumbnail made before the mark
  // still matches. The file system must support user attributes.
  if (::setxattr(Fs::encodeName(p).constData(), "user.dataless", "1", 1, 0) != 0)
    qFatal("cannot mark %s online-only", qPrintable(p));
}

bool waitFor(const std::function<bool()>& pred, int ms) { return Wait::until(pred, ms); }

// Far edges are excluded: QRectF(0, 0, 0.5, 1) on a 40 x 30 image covers columns 0 to 19 and rows
// 0 to 29, 600 pixels. The fractions must lie within 0 and 1, as pixel() needs coordinates inside
// the image. Alpha does not weight the colours, and each mean is cut to a whole number.
QColor average(const QImage& image, QRectF part) {
  const QImage img = image.convertToFormat(QImage::Format_RGBA8888);
  const int x0 = int(part.left() * img.width()), x1 = int(part.right() * img.width());
  const int y0 = int(part.top() * img.height()), y1 = int(part.bottom() * img.height());
  double r = 0, g = 0, b = 0, a = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const QRgb c = img.pixel(x, y);
      r += qRed(c);
      g += qGreen(c);
      b += qBlue(c);
      a += qAlpha(c);
      ++n;
    }
  // A region thinner than one pixel can be empty, as 0 to 0.02 of 40 columns is; the result is
  // then an invalid colour.
  if (n == 0) return {};
  return QColor(int(r / n), int(g / n), int(b / n), int(a / n));
}

}  // namespace fixtures
