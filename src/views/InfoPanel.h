#pragma once
// The info panel at the right edge of a pane: for nothing, one item or several it shows a name
// line, a kind line, facts, the Finder tags as chips and quick actions that run the pane's
// commands. It reads nothing from disk itself except a folder's entry count, which it asks for
// on a background queue. The pane is reached only through the closures below, which take
// values; any closure left unset does nothing.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "files/Item.h"
#include "kit/Panel.h"
#include "thumbs/Draw.h"
#include "thumbs/Probe.h"
#include "views/ListRow.h"

class FactsView;
class ListView;
class QLabel;
class QMenu;
class QScrollArea;
class QTextEdit;
class TagsView;

class InfoPanel : public Panel {
public:
  // The content, in flipped coordinates like every Qt widget.
  using Flipped = QWidget;
  // A separator: fills its bounds with the line colour.
  class LineView : public QWidget {
  public:
    explicit LineView(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
  };

  // One quick action: its id, title and symbol; `more` when it opens a menu.
  struct Action {
    QString id;
    QString title;
    QString symbol;
    bool more = false;
    friend bool operator==(const Action&, const Action&) = default;
  };

  explicit InfoPanel(QWidget* parent = nullptr);
  ~InfoPanel() override;

  // What the panel asks of its pane.
  std::function<void(std::vector<Item>)> open;
  // The open-with menu of the items (the panel deletes it once it closes).
  std::function<std::unique_ptr<QMenu>(std::vector<Item>)> openWithMenu;
  // Runs the pane's command of a quick action ("zip") on the pane's selection.
  std::function<void(QString id)> command;
  // The backdrop the pane's thumbnail of the item has, if any.
  std::function<std::optional<Draw::Ground>(Item)> groundOf;
  // The pane's tag menu.
  std::function<std::unique_ptr<QMenu>()> tagMenu;
  // Sets or clears a tag; no items means the pane's selection.
  std::function<void(QString name, bool on, std::vector<Item> items)> setTag;

  // Fills the panel for the chosen items; `facts` are the media facts of a single item when
  // the pane has them.
  void show(const std::vector<Item>& items, const std::optional<MediaInfo>& facts = std::nullopt);
  void layout();

  const std::vector<Item>& items() const { return items_; }
  QString nameText() const;
  QString kindText() const { return built(kindText_); }
  FactsView* factsView() const { return built(facts_); }
  TagsView* tagsView() const { return built(tags_); }
  ListView* actionsView() const { return built(actions_); }
  QScrollArea* scrollView() const { return built(scroll_); }
  QWidget* bodyView() const { return built(body_); }
  QLabel* tagHeadView() const { return built(tagHead_); }
  QLabel* actHeadView() const { return built(actHead_); }
  const std::vector<LineView*>& lines() const { return built(lines_); }

  // What a click on a quick action does (the actions list's click); unknown ids do nothing.
  void clicked(const QString& id);

  // The kind line of the items.
  static QString kindOf(const std::vector<Item>& items);
  // The facts of one item, given its media facts, its backdrop and the entry count of a folder.
  static std::vector<std::pair<QString, QString>> factsOf(const Item& item, const std::optional<MediaInfo>& facts,
                                                          std::optional<Draw::Ground> ground, std::optional<int> count);
  // The quick actions offered for the items.
  static std::vector<Action> actionsFor(const std::vector<Item>& items);
  // The label of the online-only fact.
  static QString onlineLabel() { return QStringLiteral("On this computer"); }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  // Makes the views on first need (see make()).
  void build() const;
  void make();
  template <typename T>
  const T& built(const T& field) const {
    build();
    return field;
  }
  void recolour();
  void fillFacts();
  void countLater(const QString& path);

  QScrollArea* scroll_ = nullptr;
  Flipped* body_ = nullptr;
  QTextEdit* name_ = nullptr;
  QLabel* kind_ = nullptr;
  FactsView* facts_ = nullptr;
  QLabel* tagHead_ = nullptr;
  TagsView* tags_ = nullptr;
  QLabel* actHead_ = nullptr;
  ListView* actions_ = nullptr;
  std::vector<Item> items_;
  std::vector<LineView*> lines_;

  QString kindText_;
  std::optional<MediaInfo> media_;
  std::optional<Draw::Ground> ground_;
  std::optional<int> count_;
  std::uint64_t turn_ = 0;  // a late count for earlier items is dropped
};
