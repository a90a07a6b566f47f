/*
 * Keeps a cached list of the local files on the clipboard. The change signal queues one refresh
 * for the next turn of the event loop, while the put methods write the clipboard and then set the
 * cache themselves, so files() is already right before that refresh runs.
 */
#include "platform/ClipboardWatch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include "platform/Clipboard.h"

ClipboardWatch& ClipboardWatch::shared() {
  static ClipboardWatch* watch = new ClipboardWatch;
  return *watch;
}

ClipboardWatch::ClipboardWatch() : QObject(QCoreApplication::instance()) {
  if (QClipboard* c = QGuiApplication::clipboard()) {
    connect(c, &QClipboard::dataChanged, this, &ClipboardWatch::changed);
    refresh();
  }
}

void ClipboardWatch::changed() {
  // Several changes in a row are read once, outside the signal.
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    pending_ = false;
    refresh();
  });
}

void ClipboardWatch::refresh() {
  QClipboard* c = QGuiApplication::clipboard();
  files_ = c ? Clipboard::files(c->mimeData(QClipboard::Clipboard)) : QStringList();
}

void ClipboardWatch::putFiles(const QStringList& paths) {
  if (QClipboard* c = QGuiApplication::clipboard()) c->setMimeData(Clipboard::files(paths), QClipboard::Clipboard);
  // The queued refresh later replaces this list with what the clipboard itself yields.
  files_ = paths;
}

void ClipboardWatch::putText(const QString& text) {
  if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text, QClipboard::Clipboard);
  files_.clear();
}
