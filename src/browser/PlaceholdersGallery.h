#pragma once
// A placeholder for the gallery view, used only until views/Gallery.h lands: it holds the tool
// strip, the toast and an empty picture area that takes the keyboard focus, keeps the items
// it is given and the empty-state text, and lays out no tiles. The gallery's owner removes it.
#include <QKeyEvent>
#include <QPainter>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "files/Item.h"
#include "kit/Theme.h"
#include "kit/Toast.h"
#include "kit/ToolsView.h"
#include "thumbs/Probe.h"

#if !__has_include("views/Gallery.h")
// placeholderGallery
class Gallery : public QWidget {
public:
  Gallery() : tools(new ToolsView), toast(new Toast(this)), view(new QWidget(this)) {
    tools->setParent(this);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setAccessibleName(QStringLiteral("Gallery"));
    toast->hide();
  }
  ToolsView* tools;
  Toast* toast;
  QWidget* view;
  double target = 262;
  std::vector<Item> items;
  std::optional<QString> title;
  QString said;  // the empty-state text
  std::function<void(const QString&)> timing;

  void fill(std::vector<Item> shown, std::optional<QString> heading, bool, std::function<std::optional<QString>(const Item&)>,
            bool, std::function<void()> done) {
    items = std::move(shown);
    title = std::move(heading);
    if (done) done();
  }
  void say(const QString& text, std::optional<QString> = std::nullopt, std::function<void()> = {}) { said = text; }
  std::optional<MediaInfo> info(const Item&) const { return std::nullopt; }
  std::vector<Item> selectedItems() const { return {}; }
  bool select(const QSet<QString>&) { return false; }
  void clearSelection() {}
  bool key(QKeyEvent*) { return false; }
  void relayout() { update(); }

protected:
  void resizeEvent(QResizeEvent*) override {
    const int h = int(tools->heightFor(width()));
    tools->setGeometry(0, 0, width(), h);
    view->setGeometry(0, h, width(), std::max(0, height() - h));
    toast->setGeometry(int((width() - toast->wide) / 2), height() - 60, int(toast->wide), 34);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Theme::bg().in(this));
  }
};
#endif
