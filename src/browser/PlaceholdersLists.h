#pragma once
// A placeholder for the folder column's panel, used only until browser/RailView.h lands: it
// stacks the column's three lists and its hide button. The lists' owner removes it.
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
#include "views/ListScroll.h"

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
