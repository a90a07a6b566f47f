// What installing and updating share: the running bundle, the published waiting copy, and the
// alerts.
#include "update/Updater.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "platform/Hub.h"

namespace Updater {

namespace {

// Both accessors below go through this one static, which starts empty and is built on first use.
// Nothing locks it.
std::optional<QUrl>& stored() {
  static std::optional<QUrl> copy;
  return copy;
}

}  // namespace

QUrl running() {
  const QFileInfo exe(QCoreApplication::applicationFilePath());
  QDir dir = exe.absoluteDir();
  const QString macos = dir.dirName();
  // Each `cdUp` moves `dir` itself, so the order of the tests matters: from
  // /a/X.app/Contents/MacOS it climbs to Contents, then to /a/X.app, which is returned.
  if (macos == QLatin1String("MacOS") && dir.cdUp() && dir.dirName() == QLatin1String("Contents") && dir.cdUp())
    return QUrl::fromLocalFile(QDir::cleanPath(dir.absolutePath()));
  // Starts from `exe` again, because a partly matched test may already have moved `dir` upwards.
  return QUrl::fromLocalFile(QDir::cleanPath(exe.absolutePath()));
}

QString appsFolder() { return QDir::homePath() + QStringLiteral("/Applications"); }

namespace {

// The caller owns the box. `made` receives the buttons in the order of `a.buttons`, so a position
// in it is the answer.
QMessageBox* box(const Alert& a, QList<QAbstractButton*>& made) {
  auto* b = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Zaruruz!"), a.message, QMessageBox::NoButton,
                            QApplication::activeWindow());
  b->setInformativeText(a.informative);
  const QStringList buttons = a.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : a.buttons;
  for (qsizetype i = 0; i < buttons.size(); ++i) {
    QPushButton* button = b->addButton(buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (i == 0) b->setDefaultButton(button);
    made << button;
  }
  b->setWindowModality(Qt::ApplicationModal);
  return b;
}

// The button chosen; a box closed without one counts as the last (the one that declines).
int chosen(QMessageBox* b, const QList<QAbstractButton*>& made) {
  const qsizetype i = made.indexOf(b->clickedButton());
  return int(i < 0 ? made.size() - 1 : i);
}

}  // namespace

int alert(const Alert& a, const Services& services) {
  if (services.shown) return services.shown(a);
  // Without a GUI application the answer is 0, as if the first button were chosen; `ask` then
  // never calls `then`.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  QList<QAbstractButton*> made;
  std::unique_ptr<QMessageBox> b(box(a, made));
  b->show();
  b->raise();
  b->activateWindow();
  b->exec();
  return chosen(b.get(), made);
}

void ask(const Alert& a, const Services& services, std::function<void(int)> then) {
  // Here `then` runs before `ask` returns; with a real box it runs later, from the event loop.
  if (services.shown) {
    const int answer = services.shown(a);
    if (then) then(answer);
    return;
  }
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  QList<QAbstractButton*> made;
  QMessageBox* b = box(a, made);
  // Nobody keeps the pointer, so the box frees itself; that deletion is deferred, so the
  // `finished` handler can still read the clicked button.
  b->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(b, &QDialog::finished, b, [b, made, then] {
    if (then) then(chosen(b, made));
  });
  b->show();
  b->raise();
  b->activateWindow();
}

const std::optional<QUrl>& waiting() { return stored(); }

void setWaiting(const std::optional<QUrl>& copy) {
  // A repeated check that finds the same copy posts nothing.
  if (stored() == copy) return;
  // Stored before posting, so a listener that calls `waiting` sees the new value.
  stored() = copy;
  Hub::post(QString::fromLatin1(changed));
}

}  // namespace Updater
