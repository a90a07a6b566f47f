// The layout the window opened at start-up keeps across launches, under the setting "panes".
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QSizeF>

#include "app/Group.h"
#include "browser/Browser.h"
#include "files/Disk.h"
#include "files/Prefs.h"

namespace {
const QString keptKey = QStringLiteral("panes");

// The largest pane number a kept layout may hold: numbers grow by one per pane added, so a
// real window never comes near it, and JSON keeps every number up to it exactly.
constexpr qint64 maxPaneNumber = qint64(1) << 53;
// The least size any pane can take (no sidebar, no folder column, no info panel).
constexpr QSizeF paneLeast(390, 480);

// The kept layout is outside input. Numbers no window hands out (the next number would
// overflow), or more panes than the screen can show at their least size, make it damaged: a
// fresh window opens rather than one that takes minutes and gigabytes to build.
bool sound(const Panes& layout) {
  for (qint64 id : layout.ids())
    if (id < 1 || id > maxPaneNumber) return false;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSizeF room = screen->availableGeometry().size();
    const QSizeF least = layout.minSize([](qint64) { return paneLeast; });
    if (least.width() > room.width() || least.height() > room.height()) return false;
  }
  return true;
}
}  // namespace

QString Group::placeString(const Place& place) {
  if (place.isTag()) return QStringLiteral("tag:") + place.tagName();
  if (place.isRecents()) return QStringLiteral("recents");
  return place.url().toLocalFile();
}

Place Group::placeFrom(const QString& text, const Place& fallback) {
  if (text == QLatin1String("recents")) return Place::recents();
  if (text.startsWith(QLatin1String("tag:"))) return Place::tag(text.mid(4));
  // Only absolute paths: a relative one was never written here and would depend on the
  // working folder.
  if (QDir::isAbsolutePath(text) && Disk::exists(text)) return Place::folder(QUrl::fromLocalFile(text));
  return fallback;
}

QByteArray Group::Kept::json() const {
  QJsonObject placesObject;
  for (const auto& [id, place] : places) placesObject.insert(id, place);
  QJsonObject record;
  record.insert(QStringLiteral("layout"), layout.encode());
  record.insert(QStringLiteral("places"), placesObject);
  return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

std::optional<Group::Kept> Group::Kept::fromJson(const QByteArray& data) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject record = doc.object();
  const QJsonValue layout = record.value(QStringLiteral("layout"));
  const QJsonValue places = record.value(QStringLiteral("places"));
  if (!layout.isObject() || !places.isObject()) return std::nullopt;
  Kept kept{Panes(1), {}};
  try {
    kept.layout = Panes::decode(layout.toObject());
  } catch (const Panes::Bad&) {
    return std::nullopt;
  }
  const QJsonObject placesObject = places.toObject();
  for (auto it = placesObject.begin(); it != placesObject.end(); ++it) {
    if (!it.value().isString()) return std::nullopt;
    kept.places[it.key()] = it.value().toString();
  }
  return kept;
}

void Group::save() {
  if (!keeps_) return;
  Kept kept{panes_, {}};
  for (const auto& [id, browser] : browsers_) kept.places[QString::number(id)] = placeString(browser->place());
  Prefs::store().setValue(keptKey, kept.json());
}

Group* Group::restored(const Place& fallback) {
  const QVariant stored = Prefs::store().value(keptKey);
  if (!stored.isValid()) return nullptr;
  const auto kept = Kept::fromJson(stored.toByteArray());
  if (!kept || kept->layout.count() <= 1 || !sound(kept->layout)) return nullptr;
  std::map<qint64, Place> places;
  for (qint64 id : kept->layout.ids()) {
    auto it = kept->places.find(QString::number(id));
    places.emplace(id, it == kept->places.end() ? fallback : placeFrom(it->second, fallback));
  }
  auto* group = new Group(places, kept->layout, true);
  group->showWindow();
  return group;
}
