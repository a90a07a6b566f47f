// Conversion as the app sees it: which items convert, the scratch folder, the cwebp child and
// the delivery beside the source. The pictures themselves are made in the media module.
#include <QDir>
#include <QFileInfo>

#include "actions/Convert.h"
#include "actions/Converter.h"
#include "actions/FileActions.h"
#include "files/Item.h"
#include "files/Names.h"
#include "platform/Words.h"
#include "thumbs/Media.h"

namespace Convert {

namespace {

// Without the module no picture can be read, which is what the user is told.
Converter& converter() {
  // The module is asked once, on first use, and the answer is kept even when it is null. Later
  // calls then throw the same Problem without a new look-up.
  static Converter* made = [] {
    using Make = Converter* (*)();
    // The cast is unchecked: the function behind this symbol must take no arguments and return a
    // Converter pointer. Nothing here deletes that object.
    auto make = reinterpret_cast<Make>(Media::symbol("zaruruz_converter"));
    return make ? make() : nullptr;
  }();
  if (!made) throw FileActions::Problem(Words::local(QStringLiteral("macOS cannot read this picture.")));
  return *made;
}

// Encodes a prepared picture into `out`; WebP goes through cwebp with a PNG in the scratch folder.
void encode(const Picture& picture, Format format, double quality, const QString& out, const QString& scratch) {
  // Quality is passed on for PNG and TIFF too, although hasQuality is false for them.
  if (format != Format::webp) {
    write(picture, type(format), out, quality);
    return;
  }
  // The encoder is looked up before any scratch file is written, so a Mac without one fails early.
  const auto encoder = cwebp();
  if (!encoder) throw FileActions::Problem(QStringLiteral("This Mac has no WebP writer."));
  const Picture redrawn = converter().opaque(picture);
  const QString in = QDir(scratch).filePath(QStringLiteral("in.png"));
  // The PNG is only a stepping stone, hence the fixed 1.0; the caller's quality is applied once,
  // by cwebp.
  write(redrawn, type(Format::png), in, 1.0);
  FileActions::run(*encoder, cwebpArguments(quality, in, out));
}

QString folderOf(const Item& item) { return QFileInfo(item.path()).absolutePath(); }
QString fileNameOf(const Item& item) { return QFileInfo(item.path()).fileName(); }

}  // namespace

// Turns the converter's Problem into the null result that callers of open check for. Any other
// exception type still passes through.
VipsImage* Picture::open() const {
  try {
    return converter().open(*this);
  } catch (const FileActions::Problem&) {
    return nullptr;
  }
}

bool canConvert(const Item& item) {
  // The comparison is exact, so it relies on Item::ext() giving lower-case text without a dot.
  static const std::set<QString> extra{"psd", "psb", "svg", "pdf", "ai"};
  return item.kind == Kind::picture || extra.count(item.ext());
}

// An "ai" file still passes, since only the extension "pdf" is ruled out.
bool canPDF(const Item& item) { return canConvert(item) && item.ext() != "pdf"; }

Picture full(const Item& item) { return converter().full(item.path(), item.ext()); }

Picture prepared(const Picture& picture, Format format, std::optional<int> maxW, std::optional<int> maxH) {
  return converter().prepared(picture, format, maxW, maxH);
}

void write(const Picture& picture, const QString& type, const QString& path, double quality) {
  converter().write(picture, type, path, quality);
}

void write(const QImage& image, const QString& type, const QString& path, double quality) {
  converter().write(image, type, path, quality);
}

// Takes the same prepared and encode steps as convert, but measures the output instead of
// delivering it.
Estimate estimate(const Picture& picture, Format format, double quality, std::optional<int> maxW,
                  std::optional<int> maxH) {
  // Preparing comes before withTemp, so a picture that cannot be prepared fails before a scratch
  // folder is made.
  const Picture ready = prepared(picture, format, maxW, maxH);
  return FileActions::withTemp([&](const QUrl& scratch) {
    const QString dir = scratch.toLocalFile();
    const QString out = QDir(dir).filePath(QStringLiteral("out.") + ext(format));
    encode(ready, format, quality, out, dir);
    Estimate result;
    // The size must be read inside the body, because the folder and the file are gone once
    // withTemp returns.
    result.bytes = QFileInfo(out).size();
    result.width = ready.width();
    result.height = ready.height();
    return result;
  });
}

QUrl convert(const Item& item, Format format, double quality, std::optional<int> maxW, std::optional<int> maxH) {
  const Picture ready = prepared(full(item), format, maxW, maxH);
  return FileActions::withTemp([&](const QUrl& scratch) {
    const QString dir = scratch.toLocalFile();
    // The fixed name keeps the source's own name out of the encoding; the real one is chosen only
    // for delivery.
    const QString out = QDir(dir).filePath(QStringLiteral("out.") + ext(format));
    encode(ready, format, quality, out, dir);
    // Only the extension changes: "photo.png" converted to TIFF is offered as "photo.tif", and
    // deliver numbers it if that is taken.
    const QString name = Names::split(fileNameOf(item), false).first + "." + ext(format);
    // Nothing reaches the source's folder until encoding has succeeded, and the file must leave
    // the scratch folder before that is removed.
    return FileActions::deliver(QUrl::fromLocalFile(out), QUrl::fromLocalFile(folderOf(item)), name);
  });
}

QUrl pdf(const std::vector<Item>& items) {
  // Besides giving a clear message, this guards items.front() below, which needs at least one
  // item.
  if (items.empty()) throw FileActions::Problem(QStringLiteral("Nothing to put in a PDF."));
  std::vector<std::pair<QString, QString>> files;
  files.reserve(items.size());
  for (const Item& item : items) files.emplace_back(item.path(), item.ext());
  // Fetched outside the body so that an absent module is reported before a scratch folder is made.
  Converter& c = converter();
  return FileActions::withTemp([&](const QUrl& scratch) {
    const QString out = QDir(scratch.toLocalFile()).filePath(QStringLiteral("out.pdf"));
    c.pdf(files, out);
    const Item& first = items.front();
    const QFileInfo info(first.path());
    QString name = Names::split(info.fileName(), false).first;
    // The count leaves out the first item, whose name is already there: three items starting with
    // "a.png" give "a and 2 more.pdf".
    if (items.size() >= 2) name += QStringLiteral(" and %1 more").arg(items.size() - 1);
    name += QStringLiteral(".pdf");
    return FileActions::deliver(QUrl::fromLocalFile(out), QUrl::fromLocalFile(info.absolutePath()), name);
  });
}

}  // namespace Convert
