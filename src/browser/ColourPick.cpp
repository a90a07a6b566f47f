/*
 * Turns a stream of colour changes from one dialog into immediate previews and a single delayed
 * write. Opening the panel sets the folder; each change then shows a preview, stores the value
 * with that folder, and restarts the timer, whose timeout does the write. A waiting value exists
 * only between a change and either its write or its dropping. Listeners are told through the Hub
 * after previews, drops and writes alike.
 */
#include "browser/ColourPick.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

#include "actions/FileActions.h"
#include "files/FolderColour.h"
#include "kit/Theme.h"
#include "platform/Hub.h"

ColourPick& ColourPick::shared() {
  static ColourPick* pick = new ColourPick;
  return *pick;
}

ColourPick::ColourPick() : QObject(QCoreApplication::instance()), later_(new QTimer(this)) {
  later_->setSingleShot(true);
  later_->setInterval(pause);
  connect(later_, &QTimer::timeout, this, &ColourPick::write);
}

QColorDialog* ColourPick::panel() {
  // Closing only hides the dialog, so it is normally reused; the guarded pointer becomes null if
  // it is destroyed, and a new one is made then.
  if (!panel_) {
    panel_ = new QColorDialog;
    panel_->setAttribute(Qt::WA_DeleteOnClose, false);
    panel_->setOption(QColorDialog::ShowAlphaChannel, false);
    panel_->setOption(QColorDialog::NoButtons, true);
    panel_->setOption(QColorDialog::DontUseNativeDialog, true);
    panel_->setWindowTitle(QStringLiteral("Folder colour"));
    connect(panel_, &QColorDialog::currentColorChanged, this, &ColourPick::changed);
  }
  return panel_;
}

bool ColourPick::pending() const { return later_->isActive(); }

int ColourPick::value(const QColor& colour) {
  const QColor c = colour.toRgb();
  auto part = [](float f) { return std::clamp(int(std::lround(double(f) * 255.0)), 0, 255); };
  // Packs red, green and blue into one number: 255, 128, 0 gives 255 * 65536 + 128 * 256 =
  // 16744448, or 0xFF8000.
  return part(c.redF()) * 65536 + part(c.greenF()) * 256 + part(c.blueF());
}

void ColourPick::drop() {
  if (!later_->isActive()) return;
  later_->stop();
  colour_.reset();
  // The preview of the dropped colour goes too: the folder shows what it really has again.
  FolderColour::forget();
  Hub::post(QString::fromLatin1(Hub::colours));
}

void ColourPick::open(const QString& folder) {
  // Reopening for the same folder keeps its waiting write, which still goes to the right place.
  if (path && *path != folder) drop();
  path = folder;
  QColorDialog* p = panel();
  const auto own = FolderColour::of(folder);
  {
    // Setting the panel's colour is not a change by the user.
    const QSignalBlocker quiet(p);
    p->setCurrentColor(own ? Theme::hex(unsigned(*own)) : Theme::mint().now());
  }
  p->show();
  p->raise();
  p->activateWindow();
}

void ColourPick::changed(const QColor& colour) {
  if (!path || !colour.isValid()) return;
  const int v = value(colour);
  FolderColour::show(v, *path);
  Hub::post(QString::fromLatin1(Hub::colours));
  colour_ = v;
  // Kept beside the value, so the write does not depend on what the panel's folder is by then.
  for_ = *path;
  // Starting a running timer restarts it: changes at 0, 200 and 300 ms lead to one write at about
  // 700 ms.
  later_->start();
}

void ColourPick::write() {
  if (!colour_) return;
  const int v = *colour_;
  // Cleared before the attempt, so a value is tried once and a failed write is not repeated.
  colour_.reset();
  try {
    FolderColour::set(v, for_);
  } catch (const std::exception& e) {
    // The preview showed a colour the folder does not have.
    FolderColour::forget();
    if (tell) tell(QStringLiteral("The colour could not be set."), FileActions::plain(e));
  }
  Hub::post(QString::fromLatin1(Hub::colours));
}
