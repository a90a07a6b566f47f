#include "checks/Captures.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QUuid>
#include <QWidget>

#include <cstdio>

#include <stdio.h>
#include <unistd.h>

#include "actions/Convert.h"
#include "checks/Checks.h"
#include "checks/Report.h"
#include "platform/Fs.h"

namespace Captures {

bool takes(const QString& path) {
  const auto st = Fs::lstat(path, false);
  return !st || st->isRegular();
}

bool writePng(const QImage& image, const QString& path) {
  if (!takes(path)) return false;
  const QString scratch =
      path + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".part");
  bool written = false;
  try {
    Convert::write(image, QStringLiteral("public.png"), scratch, 1.0);
    // Looked at again: something else may have come to the path while the picture was written.
    written = takes(path) && ::rename(Fs::encodeName(scratch).constData(), Fs::encodeName(path).constData()) == 0;
  } catch (...) {
    written = false;
  }
  if (!written) {
    ::unlink(Fs::encodeName(scratch).constData());
    if (takes(path)) ::unlink(Fs::encodeName(path).constData());
  }
  return written;
}

int layer(const QWidget* window) {
  switch (window->windowType()) {
    case Qt::Popup:
      return 101;
    case Qt::ToolTip:
      return 25;
    case Qt::Tool:
      return 3;
    default:
      return window->isModal() ? 8 : 0;
  }
}

QStringList ownWindows() {
  QStringList out;
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) out << QStringLiteral("layer %1 %2").arg(layer(w)).arg(w->frameGeometry().width());
  return out;
}

}  // namespace Captures

namespace Checks {

namespace {

// The offscreen and Wayland platforms give no picture of the screen.
bool screensCapture() {
  const QString platform = QGuiApplication::platformName();
  return !(platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
           platform.startsWith(QLatin1String("wayland")));
}

// Writes the picture and prints the step's line. What is at the path and is not a regular file
// (a FIFO, a device, a folder, a link) is never replaced.
void save(const QString& word, const QString& path, const QPixmap& picture) {
  if (!Captures::takes(path)) {
    Report::line({QStringLiteral("capture failed")});
    return;
  }
  Captures::writePng(picture.toImage(), path);
  Report::line({word, path, QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())});
}

}  // namespace

void shot(QWidget* window, const QString& path) {
  if (!window) return;
  const QPixmap picture = window->grab();
  if (picture.isNull()) {
    Report::line({QStringLiteral("capture failed")});
    return;
  }
  save(QStringLiteral("shot"), path, picture);
}

void screen(QWidget* window, const QString& path) {
  if (!window) return;
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty() || !screensCapture()) {
    Report::line({QStringLiteral("no capture")});
    return;
  }
  // Every window of ours can be captured already: there is nothing to share first.
  QScreen* first = screens.front();
  const QRect frame = window->frameGeometry().translated(-first->geometry().topLeft());
  const QPixmap picture = first->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  if (picture.isNull()) {
    Report::line({QStringLiteral("capture failed")});
    return;
  }
  save(QStringLiteral("screen"), path, picture);
}

}  // namespace Checks
