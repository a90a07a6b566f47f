/*
 * Carries a named notification from whichever thread posts it to the hub's own thread and emits it
 * there as signals.
 */
#include "platform/Hub.h"

#include <QCoreApplication>
#include <QThread>

Hub::Hub() {
  // The first post may come from a worker thread, so the hub moves to the application's thread,
  // whose event loop then runs the queued deliveries.
  if (auto* app = QCoreApplication::instance()) moveToThread(app->thread());
}

Hub& Hub::shared() {
  static Hub* hub = new Hub;  // lives as long as the process; never destroyed under observers
  return *hub;
}

void Hub::post(const QString& name) {
  Hub& hub = shared();
  if (QThread::currentThread() == hub.thread()) {
    hub.deliver(name);
  } else {
    QMetaObject::invokeMethod(
        &hub, [name, &hub] { hub.deliver(name); }, Qt::QueuedConnection);
  }
}

void Hub::deliver(const QString& name) {
  if (name == QLatin1String(colours))
    emit coloursChanged();
  else if (name == QLatin1String(favourites))
    emit favouritesChanged();
  else if (name == QLatin1String(update))
    emit updateChanged();
  else if (name == QLatin1String(volumes))
    emit volumesChanged();
  // Known names reach this too, after their own signal.
  emit posted(name);
}
