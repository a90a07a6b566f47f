// The media module's entry points: the picture and document readers of the thumbs layer and the
// pictures of conversion, over libvips, poppler, LibRaw and libheif.
#include <glib-object.h>

#include "actions/Converter.h"
#include "media/Host.h"
#include "media/Library.h"
#include "thumbs/Media.h"

namespace {

// Puts the free functions of Pictures, Draw and Convert behind two virtual interfaces, which the
// app reaches through the exported C functions at the end. Both classes hold no state and only
// forward, so one static instance of each serves all callers. The shared state is the host pointer
// that zaruruz_media stores: the Fs functions go through it without a null check, so that call has
// to come before any reader or conversion that touches a file.
class Library final : public Media {
public:
  std::optional<Pictures::Header> header(const QString& path, const QString& ext) override {
    // The namespace is needed: a bare header() would find this member first and call itself.
    return Pictures::header(path, ext);
  }
  std::optional<QImage> thumbnail(const QString& path, const QString& ext, int longest) override {
    return Pictures::thumbnail(path, ext, longest);
  }
  // Ownership leaves the smart pointer here, as a raw pointer is what crosses the interface. The
  // caller gives it back through release(); null means the document did not open.
  PopplerDocument* openPdf(const QString& path) override { return Draw::openPdf(path).release(); }
  PopplerPage* pdfPage(PopplerDocument* doc, int index) override { return Draw::pdfPage(doc, index).release(); }
  int pdfPages(PopplerDocument* doc) override { return Draw::pdfPages(doc); }
  QSizeF pageSize(PopplerPage* page) override { return Draw::pageSize(page); }
  std::optional<QImage> page(PopplerPage* page, double longest, bool paper) override {
    return Draw::page(page, longest, paper);
  }
  // Serves documents and pages alike, since both are GObjects. Drops one reference, so call it
  // once for each pointer received.
  void release(void* object) override { g_object_unref(object); }
  std::optional<Draw::Vector> vector(const QString& path) override { return Draw::Vector::load(path); }
  std::optional<QImage> vectorImage(const Draw::Vector& image, double longest) override {
    return Draw::nsImage(image, longest);
  }
};

class Conversion final : public Convert::Converter {
public:
  Convert::Picture full(const QString& path, const QString& ext) override { return Convert::full(path, ext); }
  Convert::Picture prepared(const Convert::Picture& picture, Convert::Format format, std::optional<int> maxW,
                            std::optional<int> maxH) override {
    return Convert::prepared(picture, format, maxW, maxH);
  }
  Convert::Picture opaque(const Convert::Picture& picture) override { return Convert::opaque(picture); }
  void write(const Convert::Picture& picture, const QString& type, const QString& path, double quality) override {
    Convert::write(picture, type, path, quality);
  }
  void write(const QImage& image, const QString& type, const QString& path, double quality) override {
    Convert::write(image, type, path, quality);
  }
  VipsImage* open(const Convert::Picture& picture) override { return picture.open(); }
  void pdf(const std::vector<std::pair<QString, QString>>& files, const QString& out) override {
    Convert::drawPdf(files, out);
  }
};

}  // namespace

// C linkage keeps the symbol name unmangled, so it can be looked up by name. It needs no host and
// may be asked first.
extern "C" __attribute__((visibility("default"))) int zaruruz_media_version() { return Media::version; }

// The host is kept by pointer, so it must outlive all use of the module. A second call replaces it
// for everyone and returns the same object, which the caller must not delete.
extern "C" __attribute__((visibility("default"))) Media* zaruruz_media(const Media::Host* host) {
  setHost(host);
  static Library library;
  return &library;
}

// Takes no host of its own: conversions use the one given to zaruruz_media, for instance when
// rawPicture encodes a path.
extern "C" __attribute__((visibility("default"))) Convert::Converter* zaruruz_converter() {
  static Conversion conversion;
  return &conversion;
}
