// The JSON form of the layout tree. The stored layout is outside input: the reader refuses
// anything that would not make a sound tree, so the window never lays out from it.
#include "app/Panes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <set>

namespace {

// Recurses depth first and appends kids and sizes in tree order, so size i still belongs to kid i
// when the reader takes them back. Pane 3 becomes {"pane":{"_0":3}}. The number goes in as a
// 64-bit integer, which spares large ones a rounding through double.
QJsonObject encodeNode(const Panes::Node& n) {
  if (!n.isSplit) return QJsonObject{{"pane", QJsonObject{{"_0", QJsonValue(n.id)}}}};
  QJsonArray kids;
  for (const auto& k : n.kids) kids.append(encodeNode(k));
  QJsonArray sizes;
  for (double s : n.sizes) sizes.append(s);
  // QJsonObject keeps its keys sorted, which happens to give "across", "kids", "sizes".
  return QJsonObject{{"split", QJsonObject{{"across", n.across}, {"kids", kids}, {"sizes", sizes}}}};
}

// Words for the error texts. The default case takes Undefined, the type QJsonValue uses for a
// value that is not there.
QString typeName(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Null:
      return "null";
    case QJsonValue::Bool:
      return "a boolean";
    case QJsonValue::Double:
      return "a number";
    case QJsonValue::String:
      return "a string";
    case QJsonValue::Array:
      return "an array";
    case QJsonValue::Object:
      return "an object";
    default:
      return "nothing";
  }
}

// One Reader serves one whole tree, because `seen` gathers the pane numbers across all splits. The
// `where` text grows on the way down, so a fault names its place, such as
// root.split.kids[1].pane._0.
struct Reader {
  std::set<qint64> seen;

  [[noreturn]] static void fail(const QString& text, const QString& where) {
    throw Panes::Bad(QString("%1 (at %2)").arg(text, where).toStdString());
  }

  // Tells a missing key from a null value: a missing one fails here, while null is returned and
  // then refused by expect() for its type.
  static QJsonValue member(const QJsonObject& o, const QString& key, const QString& where) {
    const auto it = o.constFind(key);
    if (it == o.constEnd()) fail(QString("No value for the key \"%1\".").arg(key), where);
    return it.value();
  }

  static void expect(const QJsonValue& v, QJsonValue::Type type, const QString& what, const QString& where) {
    if (v.type() != type) fail(QString("Expected %1 but found %2 instead.").arg(what, typeName(v)), where);
  }

  // Reads one node and, through its kids, everything below it. Each value is type-checked before
  // it is converted, since Qt's to...() conversions quietly give a default for the wrong type.
  Panes::Node node(const QJsonValue& v, const QString& where) {
    expect(v, QJsonValue::Object, "a node object", where);
    const QJsonObject o = v.toObject();
    const bool pane = o.contains("pane"), split = o.contains("split");
    // Equal flags mean that both case keys are there or neither is.
    if (pane == split)
      throw Panes::Bad(QString("Invalid number of keys found, expected one. (Node at %1)").arg(where).toStdString());
    if (pane) {
      const QString at = where + ".pane";
      const QJsonValue p = o.value("pane");
      expect(p, QJsonValue::Object, "an object", at);
      const QJsonValue id = member(p.toObject(), "_0", at);
      expect(id, QJsonValue::Double, "an integer", at + "._0");
      // Exact integers only: 1.5, or a number beyond 64 bits, is not a pane number.
      const QVariant exact = id.toVariant();
      qint64 n = 0;
      // Integers that Qt holds as 64-bit values are taken as they are. Others arrive as doubles
      // and must prove to be whole and in range first.
      if (exact.typeId() == QMetaType::LongLong) {
        n = exact.toLongLong();
      } else {
        // The lower bound is included because -2^63 fits in a qint64; 2^63 does not, so the upper
        // one is excluded. The test must precede the cast, which is undefined for a double out of
        // range.
        const double d = id.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
          fail("Expected a 64-bit integer but found another number instead.", at + "._0");
        n = qint64(d);
      }
      // insert() reports false for a number already in the set, even when its first use was in a
      // distant split.
      if (!seen.insert(n).second) fail(QString("Pane %1 appears more than once.").arg(n), at + "._0");
      return Panes::Node::pane(n);
    }
    const QString at = where + ".split";
    const QJsonValue s = o.value("split");
    expect(s, QJsonValue::Object, "an object", at);
    const QJsonObject so = s.toObject();
    const QJsonValue across = member(so, "across", at);
    expect(across, QJsonValue::Bool, "a boolean", at + ".across");
    const QJsonValue kidsValue = member(so, "kids", at);
    expect(kidsValue, QJsonValue::Array, "an array", at + ".kids");
    std::vector<Panes::Node> kids;
    const QJsonArray ka = kidsValue.toArray();
    // Kids are read before the sizes, so a fault deep inside a kid is reported ahead of one in
    // this split's own sizes.
    for (qsizetype i = 0; i < ka.size(); ++i) kids.push_back(node(ka.at(i), QString("%1.kids[%2]").arg(at).arg(i)));
    const QJsonValue sizesValue = member(so, "sizes", at);
    expect(sizesValue, QJsonValue::Array, "an array", at + ".sizes");
    std::vector<double> sizes;
    const QJsonArray sa = sizesValue.toArray();
    for (qsizetype i = 0; i < sa.size(); ++i) {
      const QString si = QString("%1.sizes[%2]").arg(at).arg(i);
      expect(sa.at(i), QJsonValue::Double, "a number", si);
      // The slack of 1e-9 admits a fraction that rounding left just above 1: 1.0000000005 passes,
      // 1.01 does not.
      const double x = sa.at(i).toDouble();
      // Sizes are fractions of the split's room; one above 1 would push panes off the board
      // whenever the window is too small to fit them back.
      if (!std::isfinite(x) || x < 0 || x > 1 + 1e-9) fail("A size must be a fraction from 0 to 1.", si);
      sizes.push_back(x);
    }
    // Both counts are compared only after all elements have been read, so a bad element is named
    // before a wrong count.
    if (kids.size() < 2) fail(QString("A split needs at least two kids, found %1.").arg(kids.size()), at + ".kids");
    if (sizes.size() != kids.size())
      fail(QString("A split with %1 kids has %2 sizes.").arg(kids.size()).arg(sizes.size()), at + ".sizes");
    return Panes::Node::split(across.toBool(), std::move(kids), std::move(sizes));
  }
};

}  // namespace

QJsonObject Panes::encode() const { return QJsonObject{{"root", encodeNode(root)}}; }

// Starts with a fresh Reader, so pane numbers from an earlier layout cannot count as repeats.
// Members beside "root" are ignored.
Panes Panes::decode(const QJsonObject& object) {
  Reader r;
  return Panes(r.node(Reader::member(object, "root", "the layout"), "root"));
}

QByteArray Panes::json() const { return QJsonDocument(encode()).toJson(QJsonDocument::Compact); }

// Text can fail at three stages, all reported as Bad: it does not parse, its top level is not an
// object (an array, say), or decode() refuses the tree.
Panes Panes::fromJson(const QByteArray& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError)
    throw Bad(
        QString("The layout is not JSON: %1 (at offset %2)").arg(error.errorString()).arg(error.offset).toStdString());
  if (!doc.isObject()) throw Bad("The layout is not a JSON object.");
  return decode(doc.object());
}
