#pragma once
// What one pane shows: a folder, everything with one Finder tag, or Recents.
#include <QString>
#include <QUrl>

#include <variant>

struct Place {
  struct Folder {
    QUrl url;
    bool operator==(const Folder&) const = default;
  };
  struct Tag {
    QString name;
    bool operator==(const Tag& other) const;  // exact, by canonical equivalence
  };
  struct Recents {
    bool operator==(const Recents&) const = default;
  };

  std::variant<Folder, Tag, Recents> value;

  static Place folder(const QUrl& url) { return {Folder{url}}; }
  static Place tag(const QString& name) { return {Tag{name}}; }
  static Place recents() { return {Recents{}}; }

  bool isFolder() const { return std::holds_alternative<Folder>(value); }
  bool isTag() const { return std::holds_alternative<Tag>(value); }
  bool isRecents() const { return std::holds_alternative<Recents>(value); }
  // The folder's URL or the tag's name; empty for the other cases.
  QUrl url() const;
  QString tagName() const;

  bool operator==(const Place& other) const { return value == other.value; }
};
