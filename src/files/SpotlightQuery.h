#pragma once
// The metadata query language the searches speak, evaluated against what the file system
// itself knows about an entry. Only the shapes the application builds are understood:
//   kMDItemContentTypeTree == "public.image"
//   kMDItemFSContentChangeDate >= $time.today(-7)
//   kMDItemUserTags == "Client \"A\""
//   kMDItemFSName == "*red*"cd
// joined with && and ||, grouped with parentheses. Anything else is a syntax error.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Spotlight {

// What a query may ask of one entry.
struct Facts {
  QString name;                       // the entry's own name
  bool regular = false;               // a regular file
  bool folder = false;                // a directory (not a link to one)
  std::int64_t changed = 0;           // content change time, ms since 1970
  std::function<QStringList()> tags;  // asked at most once, only when a clause needs them
};

class Query {
public:
  // Nothing when the text is not a query of the known shapes. Day windows count from the
  // local day of `now`.
  static std::optional<Query> parse(const QString& text, const QDateTime& now = QDateTime::currentDateTime());

  bool matches(const Facts& facts) const;
  // Whether any clause reads the tags (they cost an attribute read per entry).
  bool readsTags() const;

  struct Node;

private:
  std::shared_ptr<const Node> root_;
};

// Content types an entry conforms to, most specific first ("public.image", "public.data", …).
const QStringList& typeTree(const QString& name, bool folder, bool regular);

// The text with case (c) and diacritics (d) folded away, as the "cd" modifiers compare.
QString folded(const QString& text, bool caseless = true, bool diacriticless = true);

}  // namespace Spotlight
