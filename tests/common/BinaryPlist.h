#pragma once
// Binary property lists written by hand, byte for byte, for lists no writer makes: nested far
// too deep, cyclic, or pointing outside their own table.
#include <QByteArray>

#include <initializer_list>
#include <vector>

namespace BinaryPlist {

inline void bigEndian(QByteArray& out, quint64 v, int width) {
  for (int i = width - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xff);
}

// A list of the given objects (their bytes), with 4-byte references and offsets; the first
// object is the top.
inline QByteArray of(const std::vector<QByteArray>& objects) {
  QByteArray out = "bplist00";
  std::vector<quint64> offsets;
  for (const QByteArray& o : objects) {
    offsets.push_back(quint64(out.size()));
    out += o;
  }
  const quint64 table = quint64(out.size());
  for (quint64 at : offsets) bigEndian(out, at, 4);
  out += QByteArray(6, '\0');
  out += char(4);
  out += char(4);
  bigEndian(out, objects.size(), 8);
  bigEndian(out, 0, 8);
  bigEndian(out, table, 8);
  return out;
}

// An array object holding the objects of these indexes (at most 14).
inline QByteArray array(std::initializer_list<quint32> refs) {
  QByteArray o(1, char(0xA0 | int(refs.size())));
  for (quint32 r : refs) bigEndian(o, r, 4);
  return o;
}

// Arrays nested `levels` deep around an empty one.
inline QByteArray nested(quint32 levels) {
  std::vector<QByteArray> objects;
  objects.reserve(levels + 1);
  for (quint32 i = 0; i < levels; ++i) objects.push_back(array({i + 1}));
  objects.push_back(array({}));
  return of(objects);
}

}  // namespace BinaryPlist
