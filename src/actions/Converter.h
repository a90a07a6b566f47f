#pragma once
// What conversion asks of the media module: reading a picture into a recipe, sizing it,
// encoding it, and drawing pages into a PDF file. Every call runs on the caller's thread and
// fails with FileActions::Problem. Convert's functions hand their library work to it.
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

#include "actions/Convert.h"

namespace Convert {

class Converter {
public:
  virtual ~Converter() = default;
  // The whole picture of a file, upright (see Convert::full).
  virtual Picture full(const QString& path, const QString& ext) = 0;
  virtual Picture prepared(const Picture& picture, Format format, std::optional<int> maxW, std::optional<int> maxH) = 0;
  // The picture redrawn as 8-bit RGB, its transparency kept.
  virtual Picture opaque(const Picture& picture) = 0;
  virtual void write(const Picture& picture, const QString& type, const QString& path, double quality) = 0;
  virtual void write(const QImage& image, const QString& type, const QString& path, double quality) = 0;
  virtual VipsImage* open(const Picture& picture) = 0;
  // A PDF at `out` of the files (path, lower-case extension) in order.
  virtual void pdf(const std::vector<std::pair<QString, QString>>& files, const QString& out) = 0;
};

}  // namespace Convert
