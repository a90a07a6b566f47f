/*
 * Fills and places the views that describe the chosen items. show() stores the items and media
 * facts, fills each view from them and ends in layout(), which stacks the views from the top, each
 * place following from the heights above it. The views are made late by build(), and a null body_
 * means that they do not exist yet; until then show() only stores what it was given. turn_ rises
 * with each show(), so that a folder count coming back from the background queue can tell whether
 * it is still wanted. Clicks leave through the closures.
 */
#include "views/InfoPanel.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <memory>

#include "actions/Convert.h"
#include "files/Disk.h"
#include "kit/Say.h"
#include "kit/Theme.h"
#include "platform/Hub.h"
#include "platform/Queues.h"
#include "views/FactsView.h"
#include "views/ListView.h"
#include "views/TagsView.h"

namespace {

// Rounds to the nearest whole number rather than cutting off, so 209.9 reads 210.
QString whole(double v) { return QString::number(static_cast<long long>(std::round(v))); }

QLabel* heading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(Theme::font(14.5, Theme::Weight::semibold));
  return l;
}

// The colour is taken for the look of `look`, never of `w`: once `w` has a palette of its own
// it keeps answering for the look it was coloured in.
void colourText(QWidget* w, const Theme::Colour& c, const QWidget* look) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, c.in(look));
  pal.setColor(QPalette::Text, c.in(look));
  w->setPalette(pal);
}

}  // namespace

InfoPanel::LineView::LineView(QWidget* parent) : QWidget(parent) {}

void InfoPanel::LineView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::line().in(this));
}

InfoPanel::InfoPanel(QWidget* parent) : Panel(Theme::rail(), parent) {
  lineLeft = true;
  // The views hold colours already worked out for one look, so a change has to be written into
  // them again. Before they exist there is nothing to do, since make() ends in show(), which
  // colours them.
  QObject::connect(&Hub::shared(), &Hub::coloursChanged, this, [this] {
    if (!body_) return;
    recolour();
    update();
  });
}

void InfoPanel::build() const {
  // The views are made when the panel first shows or is first asked about: a pane that starts
  // with the panel hidden makes none of them before its first paint.
  if (body_) return;
  // Const getters may be the first to need the views, hence the cast; it relies on no InfoPanel
  // being declared const.
  const_cast<InfoPanel*>(this)->make();
}

// body_ has to be set before the closing show(), which returns early while it is null. It also
// makes the build() inside layout() return at once instead of coming back here.
void InfoPanel::make() {
  scroll_ = new QScrollArea(this);
  body_ = new Flipped;
  name_ = new QTextEdit(body_);
  kind_ = new QLabel(body_);
  facts_ = new FactsView(body_);
  tagHead_ = heading(QStringLiteral("Tags"), body_);
  tags_ = new TagsView(body_);
  actHead_ = heading(QStringLiteral("Quick actions"), body_);
  actions_ = new ListView(body_);

  name_->setReadOnly(true);
  name_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  name_->setFrameShape(QFrame::NoFrame);
  name_->setFont(Theme::font(17, Theme::Weight::semibold));
  name_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  name_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  name_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  name_->viewport()->setAutoFillBackground(false);
  // Without a margin the document's height is that of the text alone, which is what layout()
  // measures.
  name_->document()->setDocumentMargin(0);

  kind_->setFont(Theme::font());

  scroll_->setWidget(body_);
  // layout() sizes the body itself; the scroll area must not stretch it to its own size.
  scroll_->setWidgetResizable(false);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
  body_->setAutoFillBackground(false);

  actions_->inset = 10;
  QPointer<InfoPanel> self(this);
  actions_->click = [self](ListRow row, std::optional<Qt::KeyboardModifiers>) {
    if (self) self->clicked(row.id);
  };
  // The panel's own closures are looked up at each call, not copied here, so the pane may set or
  // replace them after the views are made.
  tags_->tagMenu = [self]() -> std::unique_ptr<QMenu> { return self && self->tagMenu ? self->tagMenu() : nullptr; };
  tags_->setTag = [self](QString name, bool on, std::vector<Item> items) {
    if (self && self->setTag) self->setTag(std::move(name), on, std::move(items));
  };
  // Made while the panel may already be on screen, where a new child stays hidden until shown.
  scroll_->show();
  // Fills the new views with what the last show() stored. The items go in as a copy because show()
  // assigns to items_ while still reading its argument.
  show(std::vector<Item>(items_), media_);
}

void InfoPanel::showEvent(QShowEvent* event) {
  build();
  Panel::showEvent(event);
}

InfoPanel::~InfoPanel() = default;

QString InfoPanel::nameText() const {
  build();
  return name_->toPlainText();
}

// A single folder or an empty file shows its type alone. Several items show the sum of their sizes
// without the folders: files of 100 and 50 bytes beside a folder give the text for 150.
QString InfoPanel::kindOf(const std::vector<Item>& items) {
  if (items.empty()) return QString();
  if (items.size() == 1) {
    const Item& item = items.front();
    if (item.kind == Kind::folder) return item.typeText();
    if (item.size >= 1) return item.typeText() + QStringLiteral(", ") + Say::size(item.size);
    return item.typeText();
  }
  qint64 total = 0;
  for (const Item& item : items)
    if (item.kind != Kind::folder) total += item.size;
  return Say::size(total);
}

// Rows are added in the order shown, and an unknown fact adds no row; only Modified is there for
// every item.
std::vector<std::pair<QString, QString>> InfoPanel::factsOf(const Item& item, const std::optional<MediaInfo>& facts,
                                                            std::optional<Draw::Ground> ground,
                                                            std::optional<int> count) {
  std::vector<std::pair<QString, QString>> rows;
  if (item.online) rows.emplace_back(onlineLabel(), QStringLiteral("No, online only"));
  if (item.kind == Kind::folder && count) rows.emplace_back(QStringLiteral("Holds"), Say::things(*count));
  if (facts) {
    if (facts->width > 0) {
      // Vector sizes other than SVG are taken as 72 units to the inch and shown in millimetres: a
      // width of 595 gives 595 * 25.4 / 72 = 209.9, shown as 210.
      if (facts->vector && item.ext() != QLatin1String("svg"))
        rows.emplace_back(QStringLiteral("Dimensions"), whole(facts->width * 25.4 / 72) + QStringLiteral(" × ") +
                                                            whole(facts->height * 25.4 / 72) + QStringLiteral(" mm"));
      else
        rows.emplace_back(QStringLiteral("Dimensions"),
                          whole(facts->width) + QStringLiteral(" × ") + whole(facts->height));
    }
    if (facts->duration) rows.emplace_back(QStringLiteral("Length"), Say::time(*facts->duration));
    if (facts->pages && *facts->pages >= 2)
      rows.emplace_back(item.ext() == QLatin1String("pdf") ? QStringLiteral("Pages") : QStringLiteral("Artboards"),
                        QString::number(*facts->pages));
    if (facts->colour) rows.emplace_back(QStringLiteral("Colour"), *facts->colour);
    // Yes takes both alpha and a backdrop; alpha without a backdrop reads No, and unknown alpha
    // adds no row.
    if (facts->alpha)
      rows.emplace_back(QStringLiteral("Transparent"),
                        *facts->alpha && ground ? QStringLiteral("Yes") : QStringLiteral("No"));
  }
  // Not every file system keeps a birth time; a missing one is left out like any other fact.
  if (const QString created = Say::date(item.created); !created.isEmpty())
    rows.emplace_back(QStringLiteral("Created"), created);
  rows.emplace_back(QStringLiteral("Modified"), Say::date(item.modified));
  return rows;
}

// One online item or one folder is enough to set its flag, while convert and pdf must hold for
// every item: a folder among three files removes Open with. The early return matters because
// convert and pdf start out true.
std::vector<InfoPanel::Action> InfoPanel::actionsFor(const std::vector<Item>& items) {
  std::vector<Action> out;
  if (items.empty()) return out;
  bool online = false, folder = false, convert = true, pdf = true;
  for (const Item& item : items) {
    online = online || item.online;
    folder = folder || item.kind == Kind::folder;
    convert = convert && Convert::canConvert(item);
    pdf = pdf && Convert::canPDF(item);
  }
  if (online) out.push_back({"download", "Download now", "icloud.and.arrow.down"});
  out.push_back({"open", "Open", "arrow.up.forward.square"});
  if (!folder) out.push_back({"with", "Open with", "folder", true});
  out.push_back({"zip", "Compress", "archivebox"});
  if (convert) out.push_back({"convert", "Convert image…", "photo"});
  if (pdf) out.push_back({"pdf", "Create PDF", "doc"});
  out.push_back({"path", "Copy path", "doc.on.doc"});
  out.push_back({"move", "Move to…", "arrow.right.doc.on.clipboard"});
  out.push_back({"copy", "Duplicate", "plus.square.on.square"});
  return out;
}

void InfoPanel::show(const std::vector<Item>& items, const std::optional<MediaInfo>& facts) {
  items_ = items;
  // From here on a count started for earlier items no longer matches, even if the same folder is
  // shown again.
  ++turn_;
  // Media facts describe one item, so they are dropped for several.
  media_ = items.size() == 1 ? facts : std::nullopt;
  // Hidden and never shown: filled when it is made.
  if (!body_) return;
  // These belong to the previous item and would otherwise turn up in the new one's facts.
  ground_.reset();
  count_.reset();
  recolour();
  if (items.empty()) {
    name_->setPlainText(QStringLiteral("Nothing selected"));
    kindText_.clear();
    kind_->clear();
    facts_->setRows({});
    tags_->show({});
    actions_->setRows({});
    layout();
    return;
  }
  name_->setPlainText(items.size() == 1 ? items.front().name
                                        : QString::number(items.size()) + QStringLiteral(" items"));
  // Kept in full, because layout() puts only a shortened copy into the label.
  kindText_ = kindOf(items);
  if (items.size() == 1) {
    const Item& item = items.front();
    // The backdrop matters only to the Transparent row, so it is not asked for while alpha is
    // unknown.
    if (media_ && media_->alpha && groundOf) ground_ = groundOf(item);
    if (item.kind == Kind::folder) countLater(item.targetPath());
  }
  fillFacts();
  tags_->show(items);
  std::vector<ListRow> rows;
  for (const Action& a : actionsFor(items)) {
    ListRow row;
    row.id = a.id;
    row.title = a.title;
    row.style = ListRow::Style::plain;
    row.height = 33;
    row.icon = Theme::icon(a.symbol, 14.5, Theme::mute(), Theme::Weight::regular);
    row.more = a.more;
    rows.push_back(std::move(row));
  }
  actions_->setRows(std::move(rows));
  // Comes last, as it reads the row counts and heights set above.
  layout();
}

// Works from the stored members alone, so it can run again once the folder count arrives.
void InfoPanel::fillFacts() {
  if (items_.size() == 1)
    facts_->setRows(factsOf(items_.front(), media_, ground_, count_));
  else
    facts_->setRows({});
}

// Counting reads the folder, which on a dead network mount can take as long as the mount
// likes: it never runs on the main thread.
void InfoPanel::countLater(const QString& path) {
  // The turn is read here on the main thread; the background work uses its own copies of turn and
  // path and leaves the panel alone.
  const std::uint64_t turn = turn_;
  QPointer<InfoPanel> self(this);
  Queues::async(Queues::utility(), [self, turn, path] {
    const std::optional<int> n = Disk::count(path);
    // A failed count leaves the Holds row out.
    if (!n) return;
    Queues::onMain(nullptr, [self, turn, n] {
      if (!self || self->turn_ != turn) return;
      self->count_ = n;
      self->fillFacts();
      // The new row makes the facts taller, so everything below them has to move down.
      self->layout();
    });
  });
}

void InfoPanel::clicked(const QString& id) {
  if (id == QLatin1String("open")) {
    if (open) open(items_);
    return;
  }
  if (id == QLatin1String("with")) {
    if (!openWithMenu) return;
    // A click can be reported before the panel was ever shown, and actions_ is used below.
    build();
    std::unique_ptr<QMenu> owned = openWithMenu(items_);
    if (!owned) return;
    // popup() returns while the menu is still open, so a unique_ptr would destroy it at the end of
    // this block.
    QMenu* menu = owned.release();  // deletes itself once it closes
    // Deletion waits for the event loop, since the menu is still at work when it sends
    // aboutToHide.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    const QRectF r = actions_->rect(id).value_or(QRectF());
    menu->popup(actions_->mapToGlobal(QPoint(int(r.left() + 8), int(r.bottom()))));
    return;
  }
  // Only the actions the panel offers for its items go to the pane.
  const std::vector<Action> offered = actionsFor(items_);
  const bool shown = std::any_of(offered.begin(), offered.end(), [&id](const Action& a) { return a.id == id; });
  if (shown && command) command(id);
}

void InfoPanel::recolour() {
  // A style sheet, because a text edit's own palette does not reach its viewport's drawing.
  name_->setStyleSheet(
      QStringLiteral("QTextEdit { background: transparent; color: %1; }").arg(Theme::text().in(this).name()));
  colourText(kind_, Theme::mute(), this);
  colourText(tagHead_, Theme::text(), this);
  colourText(actHead_, Theme::text(), this);
}

void InfoPanel::changeEvent(QEvent* event) {
  Panel::changeEvent(event);
  // recolour() changes child views only, so it does not bring this event back to the panel.
  if (body_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) recolour();
}

void InfoPanel::resizeEvent(QResizeEvent* event) {
  Panel::resizeEvent(event);
  // layout() would make the views, so without this test the first resize of a hidden panel would
  // undo the late making.
  if (body_) layout();
}

void InfoPanel::layout() {
  build();
  const double W = width();
  const double H = height();
  // Leaves the first pixel column to the panel itself.
  scroll_->setGeometry(QRect(1, 0, int(W - 1), int(H)));

  // The name wraps between words (inside a word only when it is longer than the line), at most
  // five lines and 120 points.
  const double nameWidth = std::max(1.0, W - 41);
  // The width must be set before the height is read. The floor of 1 matters because a text width
  // of -1, which a panel 40 wide would give, turns wrapping off.
  name_->document()->setTextWidth(nameWidth);
  const QFontMetricsF nameMetrics(name_->font());
  const double lines5 = nameMetrics.lineSpacing() * 5 + 2;
  // With a line spacing of 22, five lines come to 112 and set the limit; at 25 they would need
  // 127, so 120 applies.
  const double h = std::ceil(std::min({120.0, lines5, std::min(1000.0, name_->document()->size().height())}));
  name_->setGeometry(QRect(18, 18, int(W - 37), int(h)));

  // Shortened from the full text each time, so widening the panel brings the rest back.
  kind_->setText(QFontMetricsF(kind_->font()).elidedText(kindText_, Qt::ElideRight, std::max(0.0, W - 41)));
  kind_->setGeometry(QRect(18, int(h + 22), int(W - 41), 20));

  const bool shown = !items_.empty();
  const double t = h + 60;
  // Each fact takes 29, with 23 over: for h = 22, t is 82, and three facts end at 82 + 87 + 23 =
  // 192.
  const double factsBottom = t + 29.0 * double(facts_->rows().size()) + 23;
  facts_->setGeometry(QRect(20, int(t), int(W - 41), int(factsBottom - t)));
  for (QWidget* w : {static_cast<QWidget*>(facts_), static_cast<QWidget*>(tagHead_), static_cast<QWidget*>(tags_),
                     static_cast<QWidget*>(actHead_)})
    w->setVisible(shown);
  actions_->setVisible(shown && !actions_->rows().empty());
  tagHead_->setGeometry(QRect(18, int(factsBottom + 16), int(W - 41), 20));
  const double tagsTop = factsBottom + 46;
  // The height of the tags at this width is needed before anything below them can be placed.
  const double tagsHeight = tags_->lay(W - 41);
  tags_->setGeometry(QRect(20, int(tagsTop), int(W - 41), int(std::ceil(tagsHeight))));
  const double b = tagsTop + tagsHeight + 16;
  actHead_->setGeometry(QRect(18, int(b + 16), int(W - 41), 20));
  actions_->setGeometry(QRect(0, int(b + 42), int(W - 1), int(actions_->contentHeight())));
  // With nothing chosen the body ends under the kind line. QRect::bottom() is the last row inside
  // the rectangle, hence the + 1.
  const double bottom = shown ? b + 42 + actions_->contentHeight() : kind_->geometry().bottom() + 1;
  body_->resize(int(W - 1), int(std::max(10.0, bottom)));

  // The separators are made afresh on every layout, so pointers taken from lines() do not outlast
  // it.
  for (LineView* line : lines_) delete line;
  lines_.clear();
  if (shown)
    for (double y : {t, factsBottom, b}) {
      auto* line = new LineView(body_);
      line->setGeometry(QRect(20, int(y), int(W - 41), 1));
      line->show();
      lines_.push_back(line);
    }
}
