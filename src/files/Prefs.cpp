#include "files/Prefs.h"

#include "files/Disk.h"
#include "platform/Fs.h"
#include "platform/Hub.h"
#include "platform/Session.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>

namespace Prefs {

namespace {

// Values that JSON has no type for travel as one-member objects: {"$data": base64},
// {"$date": ISO text}, and {"$double": n} for a double with a whole value, which a JSON
// reader would otherwise take for an integer.
QByteArray encode(const QVariant& v);

QByteArray encodeString(const QString& s) {
  return QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

QByteArray encodeDouble(double d) {
  if (!std::isfinite(d)) return "null";
  const QByteArray text = QByteArray::number(d, 'g', 17);
  if (d == std::trunc(d)) return "{\"$double\":" + text + "}";
  return text;
}

QByteArray encode(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
      return "null";
    case QMetaType::Bool:
      return v.toBool() ? "true" : "false";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
      return QByteArray::number(v.toLongLong());
    case QMetaType::ULongLong:
      return QByteArray::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return encodeDouble(v.toDouble());
    case QMetaType::QString:
      return encodeString(v.toString());
    case QMetaType::QByteArray:
      return "{\"$data\":" + encodeString(QString::fromLatin1(v.toByteArray().toBase64())) + "}";
    case QMetaType::QDateTime:
      return "{\"$date\":" + encodeString(v.toDateTime().toString(Qt::ISODateWithMs)) + "}";
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      QByteArray out = "[";
      bool first = true;
      for (const QVariant& item : v.toList()) {
        if (!first) out += ',';
        first = false;
        out += encode(item);
      }
      return out + "]";
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
      QByteArray out = "{";
      bool first = true;
      const QVariantMap map = v.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += encodeString(it.key()) + ':' + encode(it.value());
      }
      return out + "}";
    }
    default:
      if (v.canConvert<QString>()) return encodeString(v.toString());
      return "null";
  }
}

QVariant decode(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Bool:
      return v.toBool();
    case QJsonValue::Double:
      return v.toVariant();  // qlonglong when written without a fraction, else double
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Array: {
      QVariantList list;
      for (const QJsonValue& item : v.toArray()) list << decode(item);
      return list;
    }
    case QJsonValue::Object: {
      const QJsonObject o = v.toObject();
      if (o.size() == 1 && o.contains(QLatin1String("$data")) && o.value(QLatin1String("$data")).isString())
        return QByteArray::fromBase64(o.value(QLatin1String("$data")).toString().toLatin1());
      if (o.size() == 1 && o.contains(QLatin1String("$double")) && o.value(QLatin1String("$double")).isDouble())
        return o.value(QLatin1String("$double")).toDouble();
      if (o.size() == 1 && o.contains(QLatin1String("$date")) && o.value(QLatin1String("$date")).isString())
        return QDateTime::fromString(o.value(QLatin1String("$date")).toString(), Qt::ISODateWithMs);
      QVariantMap map;
      for (auto it = o.begin(); it != o.end(); ++it) map.insert(it.key(), decode(it.value()));
      return map;
    }
    default:
      return {};
  }
}

// The next save would replace a file that cannot be read with what is set from now on: the
// favourites, the look and every other value in it would be gone. Its bytes are kept beside
// it first, under a fresh file moved into place (whatever already has that name).
void keepDamaged(QIODevice& device, const QByteArray& bytes) {
  const auto* file = qobject_cast<QFile*>(&device);
  if (!file || file->fileName().isEmpty()) return;
  QSaveFile copy(file->fileName() + QStringLiteral(".damaged"));
  copy.setDirectWriteFallback(false);
  if (copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size()) copy.commit();
}

// Far beyond what the program ever writes there; a larger file would take the process's
// memory many times over as it is parsed, so it is moved aside unread instead.
constexpr qint64 maxSettings = 8 << 20;

void moveAside(QIODevice& device) {
  const auto* file = qobject_cast<QFile*>(&device);
  if (!file || file->fileName().isEmpty()) return;
  const QByteArray path = Fs::encodeName(file->fileName());
  ::rename(path.constData(), (path + ".damaged").constData());
}

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
  if (device.size() > maxSettings) {
    moveAside(device);
    return false;
  }
  const QByteArray bytes = device.read(maxSettings + 1);
  if (bytes.size() > maxSettings) {
    moveAside(device);
    return false;
  }
  if (bytes.trimmed().isEmpty()) return true;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (!doc.isObject()) {
    keepDamaged(device, bytes);
    return false;
  }
  const QJsonObject top = doc.object();
  for (auto it = top.begin(); it != top.end(); ++it) map.insert(it.key(), decode(it.value()));
  return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
  QByteArray out = "{\n";
  bool first = true;
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += "  " + encodeString(it.key()) + ": " + encode(it.value());
  }
  out += "\n}\n";
  return device.write(out) == out.size();
}

QString storePath() {
  static const QString path = [] {
    const bool test = Session::test();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           (test ? QStringLiteral("/com.rediza.zaruruz.tests") : QStringLiteral("/com.rediza.zaruruz"));
    if (!QDir().mkpath(folder) && test) qFatal("Cannot open the settings for test runs at %s", qPrintable(folder));
    return folder + QStringLiteral("/settings.json");
  }();
  return path;
}

}  // namespace

QSettings::Format format() {
  static const QSettings::Format f = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
  return f;
}

namespace {

// The store's path once anything there that is not a regular file has been moved aside (to
// "settings.json.damaged"): opening a FIFO would wait for a writer forever, with no window,
// and a folder or a device can never be read as settings.
QString regularStorePath() {
  const QString path = storePath();
  const QByteArray bytes = Fs::encodeName(path);
  struct stat st {};
  if (::stat(bytes.constData(), &st) == 0 && !S_ISREG(st.st_mode))
    ::rename(bytes.constData(), (bytes + ".damaged").constData());
  return path;
}

}  // namespace

QSettings& store() {
  // QSettings objects on one file share their data within the process, and each may be used
  // from one thread at a time: one per thread.
  thread_local QSettings settings(regularStorePath(), format());
  return settings;
}

QStringList favourites() {
  const QVariant value = store().value(QStringLiteral("favourites"));
  if (value.typeId() == QMetaType::QStringList) return value.toStringList();
  if (value.typeId() != QMetaType::QVariantList) return starting();
  QStringList out;
  for (const QVariant& v : value.toList()) {
    if (v.typeId() != QMetaType::QString) return starting();
    out << v.toString();
  }
  return out;
}

void setFavourites(const QStringList& paths) {
  store().setValue(QStringLiteral("favourites"), QVariant(paths));
  store().sync();
  Hub::post(QString::fromLatin1(changed));
}

QStringList starting() {
  const QString h = QDir::homePath();
  const QString d = Disk::dropbox().value_or(h + QStringLiteral("/Library/CloudStorage/Dropbox"));
  QStringList drives;
  if (DIR* dir = ::opendir(Fs::encodeName(h + QStringLiteral("/Library/CloudStorage")).constData())) {
    while (dirent* e = ::readdir(dir)) {
      const QString name = Fs::decodeName(QByteArray(e->d_name));
      if (name.startsWith(QLatin1String("GoogleDrive-")))
        drives << h + QStringLiteral("/Library/CloudStorage/") + name + QStringLiteral("/My Drive");
    }
    ::closedir(dir);
  }
  QStringList candidates{d + QStringLiteral("/2026/CLIENTS"), d + QStringLiteral("/2026/CLIENTS/Larkmoor_Rediza"),
                         d + QStringLiteral("/2026"),         h + QStringLiteral("/Desktop"),
                         h + QStringLiteral("/Downloads"),    d,
                         h + QStringLiteral("/Documents"),    d + QStringLiteral("/REDIZA V20 BRAND")};
  candidates << drives << h + QStringLiteral("/Developer") << QStringLiteral("/Applications");
  QStringList out;
  for (const QString& c : candidates)
    if (Disk::exists(c) || c.endsWith(QLatin1String("/My Drive"))) out << c;
  return out;
}

}  // namespace Prefs
