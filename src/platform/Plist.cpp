#include "platform/Plist.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>
#include <plist/plist.h>

namespace Plist {

namespace {

constexpr qint64 macEpoch = 978307200;  // 2001-01-01 in seconds since 1970
constexpr int maxDepth = 64;

struct Node {
  plist_t p = nullptr;
  explicit Node(plist_t n) : p(n) {}
  ~Node() {
    if (p) plist_free(p);
  }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
};

std::optional<QVariant> toVariant(plist_t node, int depth) {
  if (!node || depth > maxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return QVariant(b != 0);
    }
    case PLIST_UINT: {
      uint64_t v = 0;
      plist_get_uint_val(node, &v);
      return QVariant(qint64(v));  // negative integers come back as their two's complement
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return QVariant(d);
    }
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      QString text = QString::fromUtf8(s ? s : "");
      std::free(s);
      return QVariant(text);
    }
    case PLIST_DATA: {
      char* d = nullptr;
      uint64_t len = 0;
      plist_get_data_val(node, &d, &len);
      QByteArray bytes(d ? d : "", qsizetype(d ? len : 0));
      std::free(d);
      return QVariant(bytes);
    }
    case PLIST_DATE: {
      int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return QVariant(QDateTime::fromMSecsSinceEpoch((macEpoch + sec) * 1000 + usec / 1000, Qt::UTC));
    }
    case PLIST_ARRAY: {
      QVariantList list;
      uint32_t n = plist_array_get_size(node);
      for (uint32_t i = 0; i < n; ++i) {
        auto v = toVariant(plist_array_get_item(node, i), depth + 1);
        if (!v) return std::nullopt;
        list << *v;
      }
      return QVariant(list);
    }
    case PLIST_DICT: {
      QVariantMap map;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      if (!it) return QVariant(map);
      for (;;) {
        char* key = nullptr;
        plist_t val = nullptr;
        plist_dict_next_item(node, it, &key, &val);
        if (!key) break;
        QString k = QString::fromUtf8(key);
        std::free(key);
        auto v = toVariant(val, depth + 1);
        if (!v) {
          std::free(it);
          return std::nullopt;
        }
        map.insert(k, *v);
      }
      std::free(it);
      return QVariant(map);
    }
    default:
      return std::nullopt;  // keys and UIDs have no place in the lists we read
  }
}

plist_t fromVariant(const QVariant& v, int depth) {
  if (depth > maxDepth) return nullptr;
  switch (v.typeId()) {
    case QMetaType::Bool:
      return plist_new_bool(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return plist_new_uint(uint64_t(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
      return plist_new_real(v.toDouble());
    case QMetaType::QString:
      return plist_new_string(v.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
      QByteArray b = v.toByteArray();
      return plist_new_data(b.constData(), uint64_t(b.size()));
    }
    case QMetaType::QDateTime: {
      qint64 ms = v.toDateTime().toMSecsSinceEpoch() - macEpoch * 1000;
      qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
      return plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      plist_t array = plist_new_array();
      for (const QVariant& item : v.toList()) {
        plist_t child = fromVariant(item, depth + 1);
        if (!child) {
          plist_free(array);
          return nullptr;
        }
        plist_array_append_item(array, child);
      }
      return array;
    }
    case QMetaType::QVariantMap: {
      plist_t dict = plist_new_dict();
      const QVariantMap map = v.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) {
        plist_t child = fromVariant(it.value(), depth + 1);
        if (!child) {
          plist_free(dict);
          return nullptr;
        }
        plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
      }
      return dict;
    }
    default:
      return nullptr;
  }
}

}  // namespace

namespace {

std::uint64_t bigEndian(const unsigned char* at, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | at[i];
  return v;
}

// libplist reads nested containers by recursion, so bytes nested deeper than anything we read
// would use up the stack there before the depth check above could refuse them. A binary
// list's object table is walked here without recursion (shared objects once each), and true
// is given only when no chain of objects from the top is longer than `limit`; anything that
// does not even hold together as a binary list is refused too.
bool binaryWithin(const QByteArray& bytes, std::size_t limit) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
  const std::uint64_t size = std::uint64_t(bytes.size());
  if (size < 8 + 32) return false;
  const unsigned char* trailer = p + size - 32;
  const int offsetSize = trailer[6], refSize = trailer[7];
  const std::uint64_t count = bigEndian(trailer + 8, 8), top = bigEndian(trailer + 16, 8),
                      table = bigEndian(trailer + 24, 8);
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
  if (table < 8 || table > size - 32 || count == 0 || top >= count || count > (size - 32 - table) / offsetSize)
    return false;
  // The references an object holds: where they start and how many.
  auto refsOf = [&](std::uint64_t index, std::uint64_t& start, std::uint64_t& n) {
    const std::uint64_t at = bigEndian(p + table + index * offsetSize, offsetSize);
    if (at < 8 || at >= table) return false;
    const unsigned type = p[at] >> 4, info = p[at] & 15;
    n = 0;
    if (type != 0xA && type != 0xC && type != 0xD) return true;  // not a container
    std::uint64_t from = at + 1, length = info;
    if (info == 15) {
      if (from >= table || p[from] >> 4 != 1 || (p[from] & 15) > 3) return false;
      const int width = 1 << (p[from] & 15);
      if (from + 1 + width > table) return false;
      length = bigEndian(p + from + 1, width);
      from += 1 + width;
    }
    if (type == 0xD) length *= 2;  // keys, then values
    if (length > (table - from) / refSize) return false;
    start = from;
    n = length;
    return true;
  };
  // Per object: 0 not reached yet, 255 on the current chain, else the longest chain from it.
  std::vector<unsigned char> depth(count, 0);
  struct Frame {
    std::uint64_t index, start, n, next;
    unsigned char deepest;
  };
  std::vector<Frame> chain;
  auto enter = [&](std::uint64_t index) {
    Frame f{index, 0, 0, 0, 0};
    if (chain.size() >= limit || !refsOf(index, f.start, f.n)) return false;
    depth[index] = 255;
    chain.push_back(f);
    return true;
  };
  if (!enter(top)) return false;
  while (!chain.empty()) {
    Frame& f = chain.back();
    if (f.next < f.n) {
      const std::uint64_t child = bigEndian(p + f.start + f.next++ * refSize, refSize);
      if (child >= count || depth[child] == 255) return false;  // outside the table, or a cycle
      if (depth[child] == 0) {
        if (!enter(child)) return false;
      } else {
        if (chain.size() + depth[child] > limit) return false;
        f.deepest = std::max(f.deepest, depth[child]);
      }
      continue;
    }
    const unsigned char mine = f.deepest + 1;
    depth[f.index] = mine;
    chain.pop_back();
    if (!chain.empty()) chain.back().deepest = std::max(chain.back().deepest, mine);
  }
  return true;
}

const char* after(const char* from, const char* end, const char* what) {
  const std::size_t n = std::strlen(what);
  for (const char* at = from; at + n <= end; ++at) {
    at = static_cast<const char*>(std::memchr(at, what[0], std::size_t(end - at)));
    if (!at || at + n > end) return nullptr;
    if (std::memcmp(at, what, n) == 0) return at + n;
  }
  return nullptr;
}

// The same for an XML list, in one pass: no element may be opened inside more than `limit`
// others. Comments, CDATA, declarations and quoted attribute values hold no elements.
bool xmlWithin(const QByteArray& bytes, std::size_t limit) {
  const char* p = bytes.constData();
  const char* const end = p + bytes.size();
  std::size_t open = 0;
  while ((p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p))))) {
    const std::size_t left = std::size_t(end - p);
    const char* skip = nullptr;
    if (left >= 4 && std::memcmp(p, "<!--", 4) == 0)
      skip = after(p + 4, end, "-->");
    else if (left >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0)
      skip = after(p + 9, end, "]]>");
    else if (left >= 2 && p[1] == '?')
      skip = after(p + 2, end, "?>");
    if (skip || (left >= 4 && (std::memcmp(p, "<!--", 4) == 0 || std::memcmp(p, "<![C", 4) == 0)) ||
        (left >= 2 && p[1] == '?')) {
      if (!skip) return true;  // unterminated: libplist refuses it without nesting further
      p = skip;
      continue;
    }
    // A tag: to its closing '>', past quoted values.
    const bool closing = left >= 2 && p[1] == '/';
    const bool declaration = left >= 2 && p[1] == '!';
    const char* q = p + 1;
    char quote = 0;
    for (; q < end; ++q) {
      if (quote) {
        if (*q == quote) quote = 0;
      } else if (*q == '"' || *q == '\'') {
        quote = *q;
      } else if (*q == '>') {
        break;
      }
    }
    if (q >= end) return true;
    if (closing) {
      if (open > 0) --open;
    } else if (!declaration && q[-1] != '/') {
      if (++open > limit) return false;
    }
    p = q + 1;
  }
  return true;
}

}  // namespace

std::optional<QVariant> parse(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max()) return std::nullopt;
  // Refused before libplist sees them: the top, the containers and a value inside the last.
  const bool binary = bytes.startsWith("bplist00");
  if (binary ? !binaryWithin(bytes, maxDepth + 2) : !xmlWithin(bytes, maxDepth + 3)) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
  Node hold(root);
  return toVariant(root, 0);
}

namespace {

// The value written by one of libplist's writers, or empty when it has no plist form.
template <typename Write, typename Release>
QByteArray written(const QVariant& value, Write write, Release release) {
  Node root(fromVariant(value, 0));
  if (!root.p) return {};
  char* out = nullptr;
  uint32_t len = 0;
  write(root.p, &out, &len);
  QByteArray bytes(out, qsizetype(len));
  release(out);
  return bytes;
}

}  // namespace

QByteArray binary(const QVariant& value) { return written(value, plist_to_bin, plist_to_bin_free); }

QByteArray xml(const QVariant& value) { return written(value, plist_to_xml, plist_to_xml_free); }

}  // namespace Plist
