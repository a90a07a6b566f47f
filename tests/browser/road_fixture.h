#pragma once
// A pane on a real scratch folder, in a window, with the Bin of its own: the file commands'
// tests drive it as a user would and wait for the action road to come back.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "browser/Browser.h"
#include "common/Print.h"
#include "common/Wait.h"
#include "files/Place.h"
#include "views/DragInfo.h"
#include "views/ListScroll.h"
#include "views/ListView.h"

namespace road {

inline bool waitFor(const std::function<bool()>& done, int ms = 10000) { return Wait::until(done, ms); }

inline void write(const QString& path, const QByteArray& data = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(data);
}

inline void picture(const QString& path, QRgb colour = 0xff3366aa) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// A scratch folder "work" (with the Bin beside it, on the same disk) and a pane showing it.
class Rig {
public:
  Rig() {
    ok_ = root_.isValid();
    // The Bin of the freedesktop rules lives under the data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root_.path() + "/data"));
    QDir().mkpath(root_.path() + "/data");
    QDir().mkpath(work());
  }
  ~Rig() { close(); }

  QString work() const { return root_.path() + "/work"; }
  QString at(const QString& relative) const { return work() + "/" + relative; }
  QString bin() const { return root_.path() + "/data/Trash/files"; }

  // Opens the pane on the folder (default: work) and waits for its first listing.
  Browser& open(const QString& folder = {}) {
    close();
    window_ = std::make_unique<QWidget>();
    window_->resize(1500, 900);
    pane_ = new Browser(Place::folder(QUrl::fromLocalFile(folder.isEmpty() ? work() : folder)));
    pane_->view()->setParent(window_.get());
    pane_->view()->resize(1500, 900);
    window_->show();
    settle();
    return *pane_;
  }
  void close() {
    delete pane_;
    pane_ = nullptr;
    window_.reset();
  }
  Browser& pane() { return *pane_; }
  QWidget* window() { return window_.get(); }

  // Waits until the pane is idle (its actions back, its listing arrived and published, its
  // folder column counted), then for the work of panes already closed, which may reload it.
  void settle() {
    ASSERT_TRUE(Wait::until([this] { return !pane_ || pane_->idle(); }));
    Browser::work().drain();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Wait::until([this] { return !pane_ || pane_->idle(); }));
  }

  // Chooses items of work by name, where the pane shows them (see choose).
  void chooseFiles(const QStringList& names) {
    QSet<QString> paths;
    for (const QString& n : names) paths.insert(at(n));
    choose(paths);
  }
  // Chooses items by path as a user does: rows of the file list when it shows them all
  // (clicked, the rest with Ctrl), else tiles of the gallery; none lets go of every choice.
  void choose(const QSet<QString>& paths) {
    ListView* list = pane_->files()->list();
    bool rows = !paths.isEmpty();
    for (const QString& p : paths) rows = rows && list->indexOf(p).has_value();
    if (paths.isEmpty()) {
      pane_->gallery()->select(std::vector<int>{}, false);
      return;
    }
    if (!rows) {
      EXPECT_TRUE(pane_->gallery()->select(paths)) << QStringList(paths.values()).join(", ").toStdString();
      return;
    }
    Qt::KeyboardModifiers with = Qt::NoModifier;
    for (const QString& p : paths) {
      list->click(list->rows()[size_t(*list->indexOf(p))], with);
      with = Qt::ControlModifier;
    }
  }

  // The folder's row in the folder column, once the column shows it.
  std::optional<ListRow> folderRow(const QString& path) {
    ListView* list = pane_->column().folders()->list();
    std::optional<ListRow> row;
    EXPECT_TRUE(waitFor([&] {
      if (const auto i = list->indexOf(path)) row = list->rows()[size_t(*i)];
      return row.has_value();
    })) << path.toStdString();
    return row;
  }
  // Drops what the drag carries on a row of the folder column.
  bool drop(const DragInfo& info, const std::optional<ListRow>& row) {
    return pane_->column().folders()->list()->drop(info, row, std::nullopt);
  }
  bool drop(const QList<QUrl>& urls, unsigned allowed, const QString& folder) {
    DragInfo info;
    info.urls = urls;
    info.allowed = allowed;
    return drop(info, folderRow(folder));
  }

  // Every entry below work, folders with a trailing "/", sorted.
  QStringList tree() const { return treeOf(work()); }
  static QStringList treeOf(const QString& top) {
    QStringList out;
    QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      out << p.mid(top.size() + 1) + (QFileInfo(p).isDir() && !QFileInfo(p).isSymLink() ? "/" : "");
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The open message boxes of the window (alert sheets), newest last.
  QList<QMessageBox*> alerts() const {
    QList<QMessageBox*> out;
    for (QMessageBox* b : window_->findChildren<QMessageBox*>())
      if (b->isVisible()) out << b;
    return out;
  }
  void dismissAlerts() {
    for (QMessageBox* b : window_->findChildren<QMessageBox*>()) b->close();
    ASSERT_TRUE(Wait::until([this] { return alerts().isEmpty(); }));
  }

private:
  QTemporaryDir root_;
  bool ok_ = false;
  std::unique_ptr<QWidget> window_;
  Browser* pane_ = nullptr;
};

}  // namespace road
