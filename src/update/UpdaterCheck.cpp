// The update check: a newer, whole and signed copy in the release folder is published as the
// waiting copy and offered, automatically once per version.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimer>

#include <cstdio>

#include "files/Disk.h"
#include "platform/Fs.h"
#include "platform/Queues.h"
#include "platform/Session.h"
#include "update/Seal.h"
#include "update/Updater.h"

namespace Updater {

namespace {

qint64 lastAsked = 0;

QTimer*& timer() {
  static QTimer* t = nullptr;
  return t;
}

bool exists(const QString& path) { return Fs::lstat(path, false).has_value(); }

void tellFailure(const Services& services) {
  // What the last swap script left when it could not swap: one sentence.
  QFile note(notePath(services.own.toLocalFile()));
  if (!note.open(QIODevice::ReadOnly)) return;
  const QString why = QString::fromUtf8(note.read(4096)).trimmed();
  note.close();
  note.remove();
  ask({QStringLiteral("Zaruruz! could not update itself"),
       why + QStringLiteral("\n\nThis is still the previous version. The Update button offers the new one again."),
       {}},
      services);
}

void settle(const std::optional<QUrl>& found, qint64 foundVersion, bool byHand, const Services& services) {
  setWaiting(found);
  if (!found) {
    if (byHand)
      ask({QStringLiteral("Zaruruz! is up to date"),
           QStringLiteral("Your version was made on ") + made(services.own) +
               QStringLiteral(". It also checks by itself when it opens and every 15 minutes."),
           {}},
          services);
    return;
  }
  if (!byHand) {
    if (foundVersion <= lastAsked) return;
    // Offered at the next check instead, when it does not have to wait behind another dialog.
    if (QApplication::activeModalWidget()) return;
  }
  lastAsked = foundVersion;
  if (Session::test(services.arguments)) {
    std::printf("UPDATE offered\n");
    std::fflush(stdout);
    if (!services.arguments.contains(QStringLiteral("--leave"))) update(services);
    return;
  }
  // With "No" the copy stays waiting, so the bars keep their Update button.
  ask({QStringLiteral("A new version of Zaruruz! is ready"),
       QStringLiteral("Update now? It takes a few seconds and opens again by itself. If you "
                      "choose No, the Update button stays at the top right."),
       {QStringLiteral("Yes"), QStringLiteral("No")}},
      services, [services](int answer) {
        if (answer == 0) update(services);
      });
}

}  // namespace

qint64 asked() { return lastAsked; }

std::optional<QUrl> released(const Services& services) {
  if (const auto given = Session::testValue(services.arguments, QStringLiteral("--released")))
    return QUrl::fromLocalFile(*given);
  const auto& dropbox = Disk::dropbox();
  if (!dropbox) return std::nullopt;
  const QString first = *dropbox + QStringLiteral("/Rediza Finder/02 Apps/") + QLatin1String(bundleName);
  const QString second = *dropbox + QStringLiteral("/02 Apps/") + QLatin1String(bundleName);
  if (exists(first)) return QUrl::fromLocalFile(first);
  if (exists(second)) return QUrl::fromLocalFile(second);
  return QUrl::fromLocalFile(first);
}

std::optional<QUrl> newer(const Services& services) {
  const auto copy = released(services);
  if (!copy) return std::nullopt;
  const QUrl& self = services.own;
  if (QDir::cleanPath(copy->toLocalFile()) == self.toLocalFile()) return std::nullopt;
  if (!self.toLocalFile().endsWith(QLatin1String(".app"))) return std::nullopt;
  // Anyone who can write the release folder can put bytes there: its version is read only
  // from an Info.plist that the signed manifest names, and nothing else before the full check.
  const auto info = Seal::signedInfo(QDir::cleanPath(copy->toLocalFile()), trustedKey());
  if (!info || version(self) >= versionIn(*info)) return std::nullopt;
  if (whole(*copy) && ours(*copy)) return copy;
  return std::nullopt;
}

QString madeFrom(qint64 v) {
  const QString text = QString::number(v);
  const QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmm"));
  if (when.isValid()) return QLocale(QStringLiteral("en_GB")).toString(when, QStringLiteral("d MMMM yyyy, HH:mm"));
  return text;
}

qint64 built() { return ZARURUZ_BUILT; }

QString made(const QUrl& own) {
  const qint64 v = version(own);
  return madeFrom(v > 0 ? v : built());
}

void look(bool byHand, const Services& services) {
  Queues::async(Queues::utility(), [byHand, services] {
    const auto found = newer(services);
    const qint64 v = found ? version(*found) : 0;
    Queues::onMain(nullptr, [found, v, byHand, services] { settle(found, v, byHand, services); });
  });
}

void start(const Services& services) {
  if (Session::test(services.arguments) && !Session::testValue(services.arguments, QStringLiteral("--released")))
    return;
  tellFailure(services);
  look(false, services);
  if (!timer()) timer() = new QTimer(QCoreApplication::instance());
  timer()->disconnect();
  QObject::connect(timer(), &QTimer::timeout, [services] { look(false, services); });
  timer()->start(900 * 1000);
}

void pressed(const Services& services) {
  if (!waiting())
    look(true, services);
  else
    update(services);
}

}  // namespace Updater
