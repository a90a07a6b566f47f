#pragma once
// Picture conversion and PDF making: read a picture (lazily, with limits), size it and fix its
// colour model for the target format, encode it through libvips, libheif or an installed cwebp,
// and deliver the result beside the source under a free name. Every function is synchronous,
// runs on the caller's thread and fails with FileActions::Problem.
#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct Item;
typedef struct _VipsImage VipsImage;

namespace Convert {

struct FileRecipe;

enum class Format { jpeg, png, webp, avif, heic, tiff };

// Every case in declaration order.
const std::vector<Format>& all();
// "JPEG", "PNG", "WebP", "AVIF", "HEIC", "TIFF": the pop-up title and the stored setting.
QString raw(Format format);
// The case of exactly one of the six raw values (case-sensitive); nothing for any other text.
std::optional<Format> format(const QString& raw);
QString type(Format format);  // type identifier, e.g. "public.jpeg"
QString ext(Format format);   // file extension without the dot, e.g. "jpg"
bool hasQuality(Format format);
// The formats that honour a maximum width and height.
const std::set<Format>& resizable();

// The first of the fixed encoder paths that is an executable file; looked up on every call.
std::optional<QString> cwebp();
// The fixed places cwebp is looked for, in order. Tests may point it elsewhere.
std::vector<QString>& cwebpPaths();
// The formats offered: all, without WebP when there is no encoder.
std::vector<Format> formats();

// A picture ready to be drawn into a file. It holds a recipe rather than pixels: each use
// builds a fresh libvips pipeline (a file is decoded again, lazily and in order), so the same
// picture can be encoded any number of times without holding the decoded image in memory.
class Picture {
public:
  Picture() = default;
  int width() const { return width_; }
  int height() const { return height_; }
  bool null() const { return !make_; }
  // A new pipeline over the picture (caller unrefs); null with the vips error set on failure.
  VipsImage* open() const;
  // A picture made from a recipe; the size is read from the pipeline's header.
  static Picture of(std::function<VipsImage*()> make);
  // A picture holding a copy of the image's pixels.
  static Picture of(const QImage& image);
  // A whole picture file, read by full(); resizing it can then shrink while decoding.
  static Picture of(std::shared_ptr<const FileRecipe> file);
  const std::shared_ptr<const FileRecipe>& file() const { return file_; }

private:
  std::shared_ptr<const std::function<VipsImage*()>> make_;
  std::shared_ptr<const FileRecipe> file_;
  int width_ = 0;
  int height_ = 0;
};

// Kind picture, or one of the extensions psd, psb, svg, pdf, ai.
bool canConvert(const Item& item);
// The whole picture, upright. PDF and Illustrator files give page 1, SVG its drawing, at a
// longer side of 3000 pixels.
Picture full(const Item& item);
// (width, height) after fitting into the optional limits; never enlarged, never below 1.
std::pair<int, int> fitted(int width, int height, std::optional<int> maxW, std::optional<int> maxH);
// The picture at its target size (only for the resizable formats) and in a colour model the
// format can hold.
Picture prepared(const Picture& picture, Format format, std::optional<int> maxW, std::optional<int> maxH);
// Writes the picture to the file as the type identifier says, keeping its colour profile and
// no other metadata.
void write(const Picture& picture, const QString& type, const QString& path, double quality);
void write(const QImage& image, const QString& type, const QString& path, double quality);

struct Estimate {
  qint64 bytes = 0;
  int width = 0;
  int height = 0;
};
// What a conversion would give, encoded in a scratch folder that is removed afterwards.
Estimate estimate(const Picture& picture, Format format, double quality, std::optional<int> maxW,
                  std::optional<int> maxH);
// Converts the item and delivers the new file beside it under a free name; returns its URL.
QUrl convert(const Item& item, Format format, double quality, std::optional<int> maxW, std::optional<int> maxH);

// Whether the item may be put into a PDF: convertible, and not itself a PDF.
bool canPDF(const Item& item);
// One PDF of the items in order (document pages stay vector pages), delivered beside the first
// item as "<base>.pdf" or "<base> and <n> more.pdf"; returns its URL.
QUrl pdf(const std::vector<Item>& items);

// The arguments given to cwebp for one encoding.
QStringList cwebpArguments(double quality, const QString& in, const QString& out);

}  // namespace Convert
