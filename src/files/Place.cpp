#include "files/Place.h"

bool Place::Tag::operator==(const Tag& other) const {
  // Canonically equivalent spellings of one name are one tag; case still matters.
  return name.normalized(QString::NormalizationForm_C) == other.name.normalized(QString::NormalizationForm_C);
}

QUrl Place::url() const {
  if (const auto* f = std::get_if<Folder>(&value)) return f->url;
  return {};
}

QString Place::tagName() const {
  if (const auto* t = std::get_if<Tag>(&value)) return t->name;
  return {};
}
