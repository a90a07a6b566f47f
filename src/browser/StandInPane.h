#pragma once
// A stand-in for the browser pane until the real one is built: it has what the window group
// needs of a pane and no more. Its view holds the pane's top bar, which shows the place, and
// an empty gallery area that takes the keyboard focus; there is no sidebar, folder column or
// listing, and the info panel is an empty strip at the right.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <vector>

#include "files/Place.h"

class BarView;
class Group;
class QMenu;

class Browser : public QObject {
  Q_OBJECT
public:
  // The pane's gallery; `view` takes the pane's keyboard focus.
  struct Gallery {
    QWidget* view = nullptr;
  };

  // info: none follows the setting "info"; true or false shows or hides the info panel
  // without changing the setting.
  explicit Browser(const Place& place, std::optional<bool> info = std::nullopt);
  ~Browser() override;

  static const std::vector<Browser*>& all();

  Place place;
  Gallery* gallery;
  BarView* bar;
  QPointer<Group> group;

  QWidget* view() const { return view_.data(); }
  QWidget* window() const;  // none while the view is in no window

  void arm();
  void closed();
  QSizeF least() const;
  bool sideHidden() const { return true; }  // the stand-in has no sidebar
  bool infoShown() const;
  void hideInfo();
  void tell(const QString& title, const QString& text);
  void go(const Place& place, bool record = true, const QSet<QString>& choose = {});
  void newWindow(const Place& place);  // `Browser.new`
  std::optional<QUrl> folder() const;
  // Whether the pane answers a main-menu action; the stand-in answers none.
  bool responds(const QString& action) const;

private:
  void drawBar();
  void layoutView();
  bool eventFilter(QObject* watched, QEvent* event) override;

  QPointer<QWidget> view_;
  QWidget* infoPanel_;
  Gallery galleryArea_;
};
