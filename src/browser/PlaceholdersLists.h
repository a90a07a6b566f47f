#pragma once
// Placeholders for the list views and the folder column's panel, used only until their own
// headers land (views/ListRow.h, views/ListView.h, views/ListScroll.h, browser/RailView.h).
// They hold what the pane stores and draw nothing. The lists' owner removes each one.
#include <QRectF>
#include <QScrollArea>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <vector>

#include "kit/IconButton.h"
#include "kit/Panel.h"
#include "kit/Theme.h"

#if !__has_include("views/ListRow.h")
// placeholderListRow
struct ListRow {
  QString id;
  QString title;
  double height = 27;
  std::optional<QUrl> url;
};
#endif

#if !__has_include("views/ListView.h")
// placeholderListView: keeps its rows and measures nothing.
class ListView : public QWidget {
public:
  using QWidget::QWidget;
  const std::vector<ListRow>& rows() const { return rows_; }
  void setRows(std::vector<ListRow> rows) { rows_ = std::move(rows); }
  std::optional<QRectF> rect(const QString& id) const {
    double y = 0;
    for (const ListRow& r : rows_) {
      if (r.id == id) return QRectF(0, y, width(), r.height);
      y += r.height;
    }
    return std::nullopt;
  }
  double neededWidth(int) const { return 0; }

private:
  std::vector<ListRow> rows_;
};
#endif

#if !__has_include("views/ListScroll.h")
// placeholderListScroll
class ListScroll : public QScrollArea {
public:
  ListScroll() : list(new ListView) {
    setFrameShape(QFrame::NoFrame);
    setWidget(list);
    setWidgetResizable(true);
  }
  ListView* list;
};
#endif

#if !__has_include("browser/RailView.h")
// placeholderRailView: the folder column's panel with its three lists stacked.
class RailView : public Panel {
public:
  RailView()
      : Panel(Theme::rail()),
        hide(new IconButton(QStringLiteral("sidebar.left"), QStringLiteral("Hide the folder column"), std::nullopt, {},
                            this)) {}
  ListScroll* folders = nullptr;
  ListScroll* files = nullptr;
  ListScroll* head = nullptr;
  IconButton* hide;
  void layout() {
    if (head) head->setGeometry(0, 0, width(), 38);
    if (folders) folders->setGeometry(0, 38, width(), std::max(0, height() / 2 - 38));
    if (files) files->setGeometry(0, height() / 2, width(), height() - height() / 2);
    hide->setGeometry(width() - 42, height() - 42, 30, 30);
    hide->raise();
  }

protected:
  void resizeEvent(QResizeEvent*) override { layout(); }
};
#endif
