/*
 * Compiles a query text into a tree of clauses and judges directory entries against it. The lexer
 * hands out one token at a time, the recursive-descent parser builds nodes from them and gives up
 * at the first token that doesn't fit, and Eval walks the finished tree for one entry. Patterns
 * are folded and day offsets turned into absolute times during parsing, so matching only has to
 * fold the entry's own texts. The tree isn't changed after parsing; what an evaluation caches
 * lives in a fresh Eval for each call to matches.
 */
#include "files/SpotlightQuery.h"

#include "files/Item.h"

#include <QChar>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace Spotlight {

namespace {

enum class Attr { name, typeTree, tags, changed };
enum class Cmp { eq, ne, lt, le, gt, ge };

// A string value: literal pieces between unescaped wildcards.
struct Pattern {
  // Holds one more piece than there are wildcards, so "*red*" is stored as "", "red", "".
  // matches() takes the first and last piece unchecked and needs at least one, which the lexer
  // provides for every string token.
  QStringList pieces;  // already folded as the modifiers say
  bool wild = false;   // at least one wildcard
  bool caseless = false;
  bool diacriticless = false;

  // Anchors the first and last piece at the ends, then places the middle ones from left to right,
  // each at its earliest position. Taking the earliest leaves the most room for the pieces after
  // it, so no backtracking is needed.
  bool matches(const QString& subject) const {
    const QString s = folded(subject, caseless, diacriticless);
    if (!wild) return s == pieces.front();
    // pieces[0] * pieces[1] * … * pieces[n-1]
    const QString& head = pieces.front();
    const QString& tail = pieces.back();
    // Keeps head and tail from sharing characters: "ab*ba" must not match "aba", which starts and
    // ends correctly but has 3 characters where 4 are needed.
    if (s.size() < head.size() + tail.size()) return false;
    if (!s.startsWith(head) || !s.endsWith(tail)) return false;
    qsizetype at = head.size();
    const qsizetype end = s.size() - tail.size();
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
      const QString& piece = pieces[i];
      // Neighbouring wildcards leave an empty piece between them, which demands nothing.
      if (piece.isEmpty()) continue;
      const qsizetype found = s.indexOf(piece, at);
      // A middle piece has to end before the tail begins. For "a*b*b" against "ab" the middle "b"
      // is found at 1 but would end at 2, past the end of 1, so the match fails.
      if (found < 0 || found + piece.size() > end) return false;
      at = found + piece.size();
    }
    return true;
  }
};

// The type starts as bad, so a lexer function reports an error by returning the token before it
// has set a type.
struct Token {
  enum Type { end, open, close, conj, disj, cmp, ident, string, time, bad } type = bad;
  Cmp op = Cmp::eq;
  QString text;           // identifier
  Pattern pattern;        // string
  std::int64_t when = 0;  // time
};

class Lexer {
public:
  Lexer(const QString& text, const QDateTime& now) : s_(text), now_(now) {}

  // Once the text is used up, every further call answers end. An unknown character gives bad
  // without being consumed; the parser has no rule that accepts bad, so the whole query fails
  // there.
  Token next() {
    while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
    Token t;
    if (i_ >= s_.size()) {
      t.type = Token::end;
      return t;
    }
    const QChar c = s_[i_];
    // Tests the two characters at the current position without running past the text. The
    // two-character operators are tried before > and <, otherwise ">=" would be read as > followed
    // by a stray =.
    auto two = [&](const char* p) {
      return i_ + 1 < s_.size() && s_[i_] == QLatin1Char(p[0]) && s_[i_ + 1] == QLatin1Char(p[1]);
    };
    if (c == u'(') {
      ++i_;
      t.type = Token::open;
      return t;
    }
    if (c == u')') {
      ++i_;
      t.type = Token::close;
      return t;
    }
    if (two("&&")) {
      i_ += 2;
      t.type = Token::conj;
      return t;
    }
    if (two("||")) {
      i_ += 2;
      t.type = Token::disj;
      return t;
    }
    if (two("==")) {
      i_ += 2;
      t.type = Token::cmp;
      t.op = Cmp::eq;
      return t;
    }
    if (two("!=")) {
      i_ += 2;
      t.type = Token::cmp;
      t.op = Cmp::ne;
      return t;
    }
    if (two(">=")) {
      i_ += 2;
      t.type = Token::cmp;
      t.op = Cmp::ge;
      return t;
    }
    if (two("<=")) {
      i_ += 2;
      t.type = Token::cmp;
      t.op = Cmp::le;
      return t;
    }
    if (c == u'>') {
      ++i_;
      t.type = Token::cmp;
      t.op = Cmp::gt;
      return t;
    }
    if (c == u'<') {
      ++i_;
      t.type = Token::cmp;
      t.op = Cmp::lt;
      return t;
    }
    if (c == u'"') return string();
    if (c == u'$') return time();
    if (c.isLetter() || c == u'_') {
      const qsizetype from = i_;
      while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == u'_' || s_[i_] == u':')) ++i_;
      t.type = Token::ident;
      t.text = s_.mid(from, i_ - from);
      return t;
    }
    return t;  // bad
  }

private:
  Token string() {
    Token t;
    ++i_;  // opening quote
    // Starts with one piece, and each unescaped asterisk opens another, even if nothing follows
    // it.
    QStringList pieces{QString()};
    bool closed = false;
    while (i_ < s_.size()) {
      const QChar c = s_[i_++];
      if (c == u'\\') {
        // A backslash as the last character has nothing to escape; leaving here keeps closed
        // false, and the token stays bad.
        if (i_ >= s_.size()) break;
        // Undoes the escaping done by quoted(): 2\*3 becomes the single piece 2*3, with no
        // wildcard.
        pieces.back() += s_[i_++];  // any escaped character stands for itself
      } else if (c == u'"') {
        closed = true;
        break;
      } else if (c == u'*') {
        pieces << QString();
      } else {
        pieces.back() += c;
      }
    }
    if (!closed) return t;
    // Modifier letters follow the closing quote directly.
    while (i_ < s_.size() && s_[i_].isLetter()) {
      const QChar m = s_[i_++];
      if (m == u'c')
        t.pattern.caseless = true;
      else if (m == u'd')
        t.pattern.diacriticless = true;
      else
        return t;  // bad: a modifier the searches never use
    }
    // Folding has to wait until here because the modifiers come after the text they apply to.
    for (QString& p : pieces) p = folded(p, t.pattern.caseless, t.pattern.diacriticless);
    t.pattern.wild = pieces.size() > 1;
    t.pattern.pieces = pieces;
    t.type = Token::string;
    return t;
  }

  // Reads $time.today with an optional day offset in parentheses; without one it means the start
  // of the current day. Empty or non-numeric parentheses give a bad token.
  Token time() {
    Token t;
    static const QString word = QStringLiteral("$time.today");
    if (s_.mid(i_, word.size()) != word) return t;
    i_ += word.size();
    qint64 days = 0;
    if (i_ < s_.size() && s_[i_] == u'(') {
      const qsizetype close = s_.indexOf(u')', i_);
      if (close < 0) return t;
      bool ok = false;
      days = s_.mid(i_ + 1, close - i_ - 1).trimmed().toLongLong(&ok);
      // Bounds the shift to about 2700 years either way before it reaches the date arithmetic.
      if (!ok || days < -1000000 || days > 1000000) return t;
      i_ = close + 1;
    }
    // Local midnight through the C library's local time rather than the system's QTimeZone:
    // Qt's time-zone objects are torn down when the process ends, and a search still running
    // on its pool thread then would call into freed memory.
    const QDate day = now_.date().addDays(days);
    // The date is shifted first and its start taken afterwards, so windows count calendar days and
    // not blocks of 24 hours: at 15:00 on 10 March, -7 gives the start of 3 March, even across a
    // clock change.
    const QDateTime start = now_.timeSpec() == Qt::TimeZone ? day.startOfDay(now_.timeZone())
                                                            : day.startOfDay(now_.timeSpec(), now_.offsetFromUtc());
    t.when = start.toMSecsSinceEpoch();
    t.type = Token::time;
    return t;
  }

  // Only a reference, so the text must outlive the lexer; Query::parse ensures this by keeping its
  // parser local.
  const QString& s_;
  QDateTime now_;
  qsizetype i_ = 0;
};

}  // namespace

// A leaf uses attr and op with either pattern or when, depending on the attribute; all and any use
// only kids and tags.
struct Query::Node {
  enum class Kind { all, any, leaf } kind = Kind::leaf;
  std::vector<std::shared_ptr<const Node>> kids;
  Attr attr = Attr::name;
  Cmp op = Cmp::eq;
  Pattern pattern;
  std::int64_t when = 0;
  bool tags = false;  // this node or one below reads the tags
};

namespace {

using NodeP = std::shared_ptr<Query::Node>;

class Parser {
public:
  // Loads the first token, so that tok_ holds the next unconsumed token whenever a rule starts or
  // returns successfully.
  Parser(const QString& text, const QDateTime& now) : lex_(text, now) { advance(); }

  NodeP parse() {
    NodeP n = disjunction();
    // Anything left over, such as a surplus closing parenthesis, makes the whole text invalid.
    if (!n || tok_.type != Token::end) return nullptr;
    return n;
  }

private:
  void advance() { tok_ = lex_.next(); }

  // Puts the clauses that read tags last, so cheaper ones decide first.
  static NodeP group(Query::Node::Kind kind, std::vector<NodeP> parts) {
    // A lone clause is passed up as it is, so parentheses and single terms add no levels to the
    // tree.
    if (parts.size() == 1) return parts.front();
    // Reordering can't change the answer, since the clauses have no side effects that others
    // depend on. For a tag clause && a name clause the name is tested first, and a mismatch spares
    // the tag read.
    std::stable_partition(parts.begin(), parts.end(), [](const NodeP& p) { return !p->tags; });
    auto n = std::make_shared<Query::Node>();
    n->kind = kind;
    for (auto& p : parts) {
      // Has to read the flag before the next statement moves the pointer out of p.
      n->tags = n->tags || p->tags;
      n->kids.push_back(std::move(p));
    }
    return n;
  }

  // The loosest level: each operand is a full conjunction, so a || b && c groups as a || (b && c).
  NodeP disjunction() {
    std::vector<NodeP> parts;
    for (;;) {
      NodeP n = conjunction();
      if (!n) return nullptr;
      parts.push_back(std::move(n));
      if (tok_.type != Token::disj) break;
      advance();
    }
    return group(Query::Node::Kind::any, std::move(parts));
  }

  NodeP conjunction() {
    std::vector<NodeP> parts;
    for (;;) {
      NodeP n = primary();
      if (!n) return nullptr;
      parts.push_back(std::move(n));
      if (tok_.type != Token::conj) break;
      advance();
    }
    return group(Query::Node::Kind::all, std::move(parts));
  }

  NodeP primary() {
    if (tok_.type == Token::open) {
      advance();
      NodeP n = disjunction();
      if (!n || tok_.type != Token::close) return nullptr;
      advance();
      return n;
    }
    if (tok_.type != Token::ident) return nullptr;
    auto n = std::make_shared<Query::Node>();
    const QString name = tok_.text;
    if (name == u"kMDItemFSName")
      n->attr = Attr::name;
    else if (name == u"kMDItemContentTypeTree")
      n->attr = Attr::typeTree;
    else if (name == u"kMDItemUserTags")
      n->attr = Attr::tags;
    else if (name == u"kMDItemFSContentChangeDate")
      n->attr = Attr::changed;
    else
      return nullptr;
    advance();
    if (tok_.type != Token::cmp) return nullptr;
    n->op = tok_.op;
    advance();
    if (n->attr == Attr::changed) {
      if (tok_.type != Token::time) return nullptr;
      n->when = tok_.when;
    } else {
      // Texts compare for (in)equality only.
      if (tok_.type != Token::string || (n->op != Cmp::eq && n->op != Cmp::ne)) return nullptr;
      n->pattern = tok_.pattern;
    }
    // Set on the leaf and carried upward by group(), which makes the root's flag the answer for
    // readsTags().
    n->tags = n->attr == Attr::tags;
    advance();
    return n;
  }

  Lexer lex_;
  Token tok_;
};

// Scratch state for one entry. Tags and types are fetched when a clause first needs them and
// reused by later clauses.
struct Eval {
  const Facts& facts;
  std::optional<QStringList> tags;
  const QStringList* types = nullptr;

  const QStringList& tagList() {
    // An entry without a tags function counts as having no tags, so == fails and != holds.
    if (!tags) tags = facts.tags ? facts.tags() : QStringList();
    return *tags;
  }

  bool anyOf(const QStringList& values, const Pattern& p) {
    return std::any_of(values.begin(), values.end(), [&](const QString& v) { return p.matches(v); });
  }

  // Stops at the first child that settles a group, which is what makes the order chosen in group()
  // pay off.
  bool run(const Query::Node& n) {
    switch (n.kind) {
      case Query::Node::Kind::all:
        for (const auto& k : n.kids)
          if (!run(*k)) return false;
        return true;
      case Query::Node::Kind::any:
        for (const auto& k : n.kids)
          if (run(*k)) return true;
        return false;
      case Query::Node::Kind::leaf:
        break;
    }
    bool hit = false;
    switch (n.attr) {
      case Attr::changed:
        switch (n.op) {
          case Cmp::eq:
            return facts.changed == n.when;
          case Cmp::ne:
            return facts.changed != n.when;
          case Cmp::lt:
            return facts.changed < n.when;
          case Cmp::le:
            return facts.changed <= n.when;
          case Cmp::gt:
            return facts.changed > n.when;
          case Cmp::ge:
            return facts.changed >= n.when;
        }
        return false;
      case Attr::name:
        hit = n.pattern.matches(facts.name);
        break;
      case Attr::typeTree:
        if (!types) types = &typeTree(facts.name, facts.folder, facts.regular);
        hit = anyOf(*types, n.pattern);
        break;
      case Attr::tags:
        hit = anyOf(tagList(), n.pattern);
        break;
    }
    // The parser lets only == and != through for texts, so anything but eq is a negation. On a
    // list, != means that no value matches, not that some value differs.
    return n.op == Cmp::eq ? hit : !hit;
  }
};

}  // namespace

// Day offsets are resolved against now in this call; a query kept past midnight still uses the old
// day.
std::optional<Query> Query::parse(const QString& text, const QDateTime& now) {
  Parser parser(text, now);
  NodeP root = parser.parse();
  if (!root) return std::nullopt;
  Query q;
  q.root_ = std::move(root);
  return q;
}

// Needs a query that came from parse(), since a default-constructed one has no root.
bool Query::matches(const Facts& facts) const {
  Eval e{facts, std::nullopt, nullptr};
  return e.run(*root_);
}

bool Query::readsTags() const { return root_->tags; }

// The lists are function statics, so the returned reference stays valid and Eval can keep a
// pointer to it.
const QStringList& typeTree(const QString& name, bool folder, bool regular) {
  auto list = [](std::initializer_list<const char*> types) {
    QStringList l;
    for (const char* t : types) l << QString::fromLatin1(t);
    return l;
  };
  static const QStringList folderTree = list({"public.folder", "public.directory", "public.item"});
  static const QStringList itemTree = list({"public.item"});
  static const QStringList dataTree = list({"public.data", "public.item"});
  static const QStringList imageTree = list({"public.image", "public.content", "public.data", "public.item"});
  static const QStringList movieTree =
      list({"public.movie", "public.audiovisual-content", "public.content", "public.data", "public.item"});
  static const QStringList aiTree =
      list({"com.adobe.illustrator.ai-image", "public.content", "public.data", "public.item"});
  static const QStringList pdfTree = list({"com.adobe.pdf", "public.content", "public.data", "public.item"});
  // Decided before the name is looked at, so a folder called "a.png" is still a folder. Entries
  // that are neither folder nor regular file get only the most general type.
  if (folder) return folderTree;
  if (!regular) return itemTree;
  const qsizetype dot = name.lastIndexOf(u'.');
  // Names without an extension are plain data: "notes", ".png" with only a leading dot, and
  // "photo." with nothing after it.
  if (dot <= 0 || dot + 1 >= name.size()) return dataTree;
  const QString ext = name.mid(dot + 1).toLower();
  if (ext == u"ai") return aiTree;
  if (ext == u"pdf") return pdfTree;
  const Kind kind = Item::kindOf(ext);
  // Photoshop and SVG documents are pictures to the type system, though the gallery
  // counts them as design documents.
  if (kind == Kind::picture || ext == u"psd" || ext == u"psb" || ext == u"svg") return imageTree;
  if (kind == Kind::video) return movieTree;
  return dataTree;
}

QString folded(const QString& text, bool caseless, bool diacriticless) {
  // Without modifiers the text isn't even normalized, so differently composed forms of "é" stay
  // different.
  if (!caseless && !diacriticless) return text;
  QString s = text;
  if (diacriticless) {
    // Decomposing turns "é" into "e" plus a combining accent, and the loop drops the accent.
    const QString d = s.normalized(QString::NormalizationForm_D);
    s.clear();
    s.reserve(d.size());
    for (const QChar c : d)
      if (c.category() != QChar::Mark_NonSpacing) s += c;
  }
  if (caseless) s = s.toCaseFolded();
  // Recompose what is left, so "é" typed precomposed and decomposed compare alike.
  return s.normalized(QString::NormalizationForm_C);
}

}  // namespace Spotlight
