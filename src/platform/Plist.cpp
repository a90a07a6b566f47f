#include "platform/Plist.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <cstdlib>
#include <limits>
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

std::optional<QVariant> parse(const QByteArray& bytes) {
  if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max()) return std::nullopt;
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
