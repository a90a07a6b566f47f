#pragma once
// Small pictures, documents and videos made at test time, each showing one trait.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace fixtures {

// The folder of this test process; removed when the process ends.
QString dir();
QString path(const QString& name);

// A w x h JPEG whose stored left half is red and right half blue, with an EXIF orientation.
QString jpeg(const QString& name, int w, int h, int orientation);
// A PNG of the image.
QString png(const QString& name, const QImage& image);
// A CMYK JPEG filled with pure cyan.
QString cmykJpeg(const QString& name);
// A JPEG whose stored pixels are all (255, 0, 0) under an embedded RGB profile with the red
// and blue primaries of sRGB swapped: shown right, it is pure blue.
QString swappedProfileJpeg(const QString& name);
// A 16-bit RGB TIFF filled with pure red.
QString tiff16(const QString& name);
// A HEIF file (HEVC or AV1) of a 64 x 48 red picture; nothing when this machine cannot write it.
std::optional<QString> heif(const QString& name, bool av1);
// A PDF with one page per entry: crop box w x h (media box larger), /Rotate, and a red
// 20 x 20 square at the crop box's lower-left corner.
struct PdfPage {
  double w, h;
  int rotate;
};
QString pdf(const QString& name, const std::vector<PdfPage>& pages);
QString text(const QString& name, const QByteArray& content);
// A short H.264 video of w x h pixels, left half blue, right half red, with a rotation tag;
// nothing when ffmpeg cannot make it.
std::optional<QString> video(const QString& name, int w, int h, int rotate, double seconds);
// A linear (demosaiced) DNG of 40 x 30 16-bit pixels, left half red, right half blue, with an
// orientation and, when `preview` holds JPEG bytes, that embedded preview (stored unturned).
QString dng(const QString& name, int orientation, const QByteArray& preview = {});
QString fifo(const QString& name);
// Runs `call` on a thread of its own while nothing writes into the FIFO: a reader that opened
// it would wait there for ever. Each reader that comes is let through (the writing end opened
// and closed at once, so it reads an end) and counted; returns how many came.
int readersOf(const QString& fifo, const std::function<void()>& call);
// A preview in the desktop's shared thumbnail folder (size "large", "x-large", …) for the
// file as it is now, with extra text entries.
void sharedThumbnail(const QString& file, const QString& size, const QImage& image,
                     const QHash<QString, QString>& texts = {});
// The same under a URI spelled by the test, for a file of that modification time.
void sharedThumbnailOf(const QByteArray& uri, qint64 mtime, const QString& size, const QImage& image,
                       const QHash<QString, QString>& texts = {});
// Marks a file online-only.
void markOnline(const QString& path);

// Runs the event loop until pred holds or ms pass.
bool waitFor(const std::function<bool()>& pred, int ms = 10000);

// Average colour of a region given in fractions of the image.
QColor average(const QImage& image, QRectF part);

}  // namespace fixtures
