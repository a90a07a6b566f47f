// What installing and updating share: the arguments and test switches, the running bundle,
// the published waiting copy, and the alerts.
#include "update/Updater.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "platform/Hub.h"
#include "platform/Session.h"

namespace Updater {

namespace {

std::optional<QUrl>& stored() {
  static std::optional<QUrl> copy;
  return copy;
}

}  // namespace

QStringList arguments() {
  if (givenArguments) return *givenArguments;
  return Session::arguments();
}

std::optional<QString> test(const QString& name) {
  const QStringList args = arguments();
  if (!args.contains(QStringLiteral("--test"))) return std::nullopt;
  const qsizetype i = args.indexOf(name);
  if (i < 0 || i + 1 >= args.size()) return std::nullopt;
  return args.at(i + 1);
}

QUrl own() {
  if (givenOwn) return QUrl::fromLocalFile(QDir::cleanPath(givenOwn->toLocalFile()));
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  QDir dir = exe.absoluteDir();
  const QString macos = dir.dirName();
  if (macos == QLatin1String("MacOS") && dir.cdUp() && dir.dirName() == QLatin1String("Contents") && dir.cdUp())
    return QUrl::fromLocalFile(QDir::cleanPath(dir.absolutePath()));
  return QUrl::fromLocalFile(QDir::cleanPath(exe.absolutePath()));
}

QString appsFolder() { return QDir::homePath() + QStringLiteral("/Applications"); }

int alert(const Alert& a) {
  if (shown) return shown(a);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Zaruruz!"), a.message, QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.setInformativeText(a.informative);
  const QStringList buttons = a.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : a.buttons;
  QList<QAbstractButton*> made;
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    QPushButton* b = box.addButton(buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (i == 0) box.setDefaultButton(b);
    made << b;
  }
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  box.raise();
  box.activateWindow();
  box.exec();
  return int(made.indexOf(box.clickedButton()) < 0 ? buttons.size() - 1 : made.indexOf(box.clickedButton()));
}

const std::optional<QUrl>& waiting() { return stored(); }

void setWaiting(const std::optional<QUrl>& copy) {
  if (stored() == copy) return;
  stored() = copy;
  Hub::post(QString::fromLatin1(changed));
}

}  // namespace Updater
