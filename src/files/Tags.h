#pragma once
// Finder tags: read from and written to the tag attribute of a file, and the colour of each
// tag name.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Tags {

// The attribute the Finder keeps tags in (stored as user.<attr> on Linux).
inline constexpr const char* attr = "com.apple.metadata:_kMDItemUserTags";

// Tags::write failed; what() is the system's message, code() its errno (0 when the attribute
// could not be understood and was kept).
class Error : public std::runtime_error {
public:
  Error(int code, const QString& message);
  int code() const { return code_; }
  QString text() const { return QString::fromUtf8(what()); }

private:
  int code_;
};

// (name, colour number) pairs in stored order; empty when there is no readable list.
std::vector<std::pair<QString, int>> stored(const QString& path);
// The tag names of the file in stored order. Never fails.
QStringList read(const QUrl& url);
QStringList read(const QString& path);
// Replaces the file's tags (the link itself for a symbolic link). Throws Tags::Error. An
// attribute that exists but cannot be understood is never overwritten.
void write(const QStringList& names, const QUrl& url);
void write(const QStringList& names, const QString& path);

// The colour of a tag name, or nothing.
std::optional<QColor> colour(const QString& name);
// Colour numbers 1 to 7 and their colours.
const std::map<int, QColor>& colours();
// Built-in colour numbers of the standard names.
const std::map<QString, int>& named();
// The user's favourite tag names (the Finder's list; the seven standard names without one).
QStringList favourites();

// The table of tag name to colour number learnt so far; guard every use with lock().
std::map<QString, int>& known();
std::mutex& lock();

}  // namespace Tags
