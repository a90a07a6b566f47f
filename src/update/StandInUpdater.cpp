// A stand-in for the updater until self-install and updating are built: it installs nothing,
// finds no release copy and so never has one waiting. Only `waiting` and its notification are
// real, so the top bars can already follow them.
#include <QApplication>
#include <QMessageBox>

#include "platform/Hub.h"
#include "update/Updater.h"

namespace Updater {

namespace {
std::optional<QUrl>& stored() {
  static std::optional<QUrl> copy;
  return copy;
}
}  // namespace

bool install() { return false; }

void start() {}

void look(bool byHand) {
  if (!byHand || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // Told plainly: this build has no release folder to look in.
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("No new version was found"),
                              QStringLiteral("This build of Zaruruz! does not look for new versions."),
                              QMessageBox::Ok, QApplication::activeWindow());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

const std::optional<QUrl>& waiting() { return stored(); }

void setWaiting(const std::optional<QUrl>& copy) {
  if (stored() == copy) return;
  stored() = copy;
  Hub::post(QString::fromLatin1(changed));
}

void pressed() {
  if (!waiting()) look(true);
}

}  // namespace Updater
