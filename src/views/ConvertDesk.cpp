/*
 * Turns the sheet's settings into a size estimate worked out off the main thread. A change of a
 * control reaches changed(), which raises the shared turn number and starts a timer; estimate()
 * then queues the work, and show() puts the answer in the label back on the main thread. The turn
 * is compared after the timer, when the queued work begins and again before showing, so outdated
 * work ends at the next of these points. The queued work shares State with the desk and can
 * therefore outlive it.
 */
#include "views/ConvertDesk.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "files/Names.h"
#include "files/Prefs.h"
#include "kit/Say.h"
#include "platform/Queues.h"

namespace {

constexpr int boxW = 300;
constexpr int boxH = 170;
// The slider works in thousandths of the quality.
constexpr int scale = 1000;

// Frames are given from the bottom of the box, as the layout was drawn.
QRect frame(int x, int y, int w, int h) { return QRect(x, boxH - y - h, w, h); }

// A label that shows its text on one line, or on two broken at a space, shortening only the
// second line in the middle when it still does not fit its width.
class Shortened : public QLabel {
public:
  using QLabel::QLabel;
  void setFull(const QString& text) {
    full_ = text;
    fit();
  }

protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    fit();
  }

private:
  void fit() {
    const QFontMetricsF metrics(font());
    QLabel::setText(
        ConvertDesk::fitted(full_, width(), [&metrics](const QString& t) { return metrics.horizontalAdvance(t); }));
  }
  // The text before shortening. fit() starts from it at each resize, so a label that grows wider
  // gets back what was cut before.
  QString full_;
};

QLabel* label(QWidget* parent, const QString& text, QRect r, bool secondary) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(r);
  if (secondary) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
    l->setPalette(p);
  }
  return l;
}

}  // namespace

// Five characters keep a value at 99999 or less, well inside an int. isDigit() also lets through
// digits of other scripts, which number() later turns into no value.
bool Digits::accepts(const QString& text) {
  if (text.size() > 5) return false;
  for (QChar c : text)
    if (!c.isDigit()) return false;
  return true;
}

// There is no Intermediate state: an edit is either fine as it stands or refused at once.
QValidator::State Digits::validate(QString& input, int&) const { return accepts(input) ? Acceptable : Invalid; }

// Characters that are not digits are skipped, so "12a3" gives 123 and "00640" gives 640. Empty
// text, "0" and a number too large for an int all give none, which means no limit.
std::optional<int> ConvertDesk::number(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c.isDigit()) digits += c;
  if (digits.isEmpty()) return std::nullopt;
  for (QChar c : digits)
    if (c < '0' || c > '9') return std::nullopt;  // digits of another script
  bool ok = false;
  const int value = digits.toInt(&ok, 10);
  if (!ok || value == 0) return std::nullopt;
  return value;
}

// Made at the first call and never deleted, so work still queued while the program exits does not
// find its queue destroyed.
Queues::Serial& ConvertDesk::queue() {
  static Queues::Serial* q = new Queues::Serial(QStringLiteral("convert-estimate"));
  return *q;
}

ConvertDesk::ConvertDesk(std::vector<Item> items, QObject* parent)
    : QObject(parent), state_(std::make_shared<State>()) {
  // The sheet is only ever made for pictures; without one there is nothing to estimate.
  if (items.empty()) qFatal("ConvertDesk needs at least one picture");
  state_->items = std::move(items);
  box_ = new QWidget;
  box_->setFixedSize(boxW, boxH);
  pop_ = new QComboBox(box_);
  // With y 140 and height 28 the top edge is 170 - 140 - 28 = 2 pixels below the top of the box.
  pop_->setGeometry(frame(92, 140, 208, 28));
  width_ = new QLineEdit(box_);
  width_->setGeometry(frame(92, 74, 90, 24));
  height_ = new QLineEdit(box_);
  height_->setGeometry(frame(92, 42, 90, 24));

  slider_ = new QSlider(Qt::Horizontal, box_);
  slider_->setRange(int(0.3 * scale), scale);
  const QVariant stored = Prefs::store().value(QStringLiteral("quality"));
  const bool isNumber = stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Int ||
                        stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Float ||
                        stored.typeId() == QMetaType::UInt || stored.typeId() == QMetaType::ULongLong;
  // A stored value of a type not listed above, such as a string, gives the default 0.85, which is
  // slider position 850. The slider itself clamps to its range, so a stored 0.1 becomes 300.
  slider_->setValue(qRound((isNumber ? stored.toDouble() : 0.85) * scale));
  // The slider leaves room at its right for the quality as a number.
  slider_->setGeometry(frame(92, 108, 168, 24));
  slider_->setTracking(true);
  amount_ = label(box_, QString(), frame(264, 111, 36, 18), false);
  amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(slider_, &QSlider::valueChanged, this, &ConvertDesk::changed);

  for (Convert::Format f : Convert::formats()) pop_->addItem(Convert::raw(f));
  const QVariant wanted = Prefs::store().value(QStringLiteral("format"));
  // With nothing stored JPEG is looked for; a name the list does not have gives -1 and so selects
  // the first entry.
  const int at = pop_->findText(wanted.isValid() ? wanted.toString() : QStringLiteral("JPEG"), Qt::MatchExactly);
  pop_->setCurrentIndex(at >= 0 ? at : 0);
  // Connected only after the list is filled and the index set, because both can emit this signal
  // and changed() writes to size_, which has no value yet.
  connect(pop_, &QComboBox::currentIndexChanged, this, &ConvertDesk::changed);

  label(box_, QStringLiteral("Type"), frame(0, 145, 88, 18), false);
  label(box_, QStringLiteral("Quality"), frame(0, 111, 88, 18), false);
  struct Row {
    QLineEdit* field;
    const char* name;
    int y;
  };
  for (const Row& row : {Row{width_, "Max width", 77}, Row{height_, "Max height", 45}}) {
    row.field->setPlaceholderText(QStringLiteral("Optional"));
    row.field->setValidator(new Digits(row.field));
    connect(row.field, &QLineEdit::textChanged, this, &ConvertDesk::controlTextDidChange);
    QLabel* px = label(box_, QStringLiteral("px"), frame(188, row.y, 30, 18), true);
    QLabel* name = label(box_, QString::fromLatin1(row.name), frame(0, row.y, 88, 18), false);
    // Holds the field, its unit and its name for both rows, so that changed() can show or hide
    // them together.
    sizeRows_.insert(sizeRows_.end(), {row.field, px, name});
  }
  auto* line = new Shortened(box_);
  // Two lines high, so that the line for several pictures still shows whole.
  line->setGeometry(frame(0, 2, boxW, 38));
  line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette p = line->palette();
  p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
  line->setPalette(p);
  size_ = line;
  // Starts the first estimate. It has to come last, as it uses the controls made above.
  changed();
}

ConvertDesk::~ConvertDesk() {
  // Makes queued work that has not begun return at once instead of reading a picture for nobody.
  stop();
  // A box never put into a sheet has no owner but the desk.
  if (box_ && !box_->parentWidget()) delete box_;
}

const std::vector<Item>& ConvertDesk::items() const { return state_->items; }

std::optional<Convert::Format> ConvertDesk::format() const { return Convert::format(pop_->currentText()); }

double ConvertDesk::quality() const { return double(slider_->value()) / scale; }

// A type that cannot be resized gives none even when the hidden field still holds a number, so the
// text survives a change of type without taking effect.
std::optional<int> ConvertDesk::maxW() const {
  const auto f = format();
  if (!f || !Convert::resizable().count(*f)) return std::nullopt;
  return number(width_->text());
}

std::optional<int> ConvertDesk::maxH() const {
  const auto f = format();
  if (!f || !Convert::resizable().count(*f)) return std::nullopt;
  return number(height_->text());
}

// Raising the turn also makes estimating() false, as wanted_ no longer matches. No estimated()
// signal follows for the dropped work.
void ConvertDesk::stop() { state_->turn.fetch_add(1); }

void ConvertDesk::controlTextDidChange() { changed(); }

void ConvertDesk::changed() {
  const auto f = format();
  if (!f) return;
  const bool rows = Convert::resizable().count(*f) > 0;
  for (QWidget* w : sizeRows_) w->setVisible(rows);
  slider_->setEnabled(Convert::hasQuality(*f));
  amount_->setEnabled(slider_->isEnabled());
  amount_->setText(QString::number(qRound(quality() * 100)) + QLatin1Char('%'));
  // fetch_add returns the value before the addition, so the first call gets turn 1.
  const int t = state_->turn.fetch_add(1) + 1;
  wanted_ = t;
  // The settings are read now and passed on by value, because the queued work must not touch
  // widgets from its own thread.
  const double q = quality();
  const auto w = maxW();
  const auto h = maxH();
  // Only the first estimate shows this text; later the previous result stays in view until the new
  // one replaces it.
  if (sizeText_.isEmpty()) {
    sizeText_ = QStringLiteral("Working out the size…");
    static_cast<Shortened*>(size_)->setFull(sizeText_);
  }
  // With changes at 0 and 100 ms, the first timer fires at 250, finds turn 2 instead of 1 and does
  // nothing; the second starts the estimate at 350. Having the desk as context cancels the timer
  // when the desk is destroyed.
  QTimer::singleShot(settle, this, [this, t, f = *f, q, w, h] {
    if (state_->turn.load() == t) estimate(t, f, q, w, h);
  });
}

QString ConvertDesk::line(const Convert::Estimate& e, const std::vector<Item>& items) {
  QString text = QString::number(e.width) + QStringLiteral(" × ") + QString::number(e.height) +
                 QStringLiteral(" px, about ") + Say::size(e.bytes);
  if (items.size() >= 2)
    text += QStringLiteral(" for ") + Names::shown(items.front().name) + QStringLiteral(", the first of ") +
            QString::number(items.size());
  return text;
}

// Counting each character as 1 with width 10, "aaaa bbbb cccc dddd" is too long. Its spaces are at
// 4, 9 and 14; the first 9 characters fit and the first 14 do not, so it breaks at 9 into "aaaa
// bbbb" and "cccc dddd".
QString ConvertDesk::fitted(const QString& text, double width, const std::function<double(const QString&)>& measure) {
  if (measure(text) <= width) return text;
  // The longest first line that ends before a space; the rest goes on the second.
  qsizetype cut = -1;
  for (qsizetype at = text.indexOf(QLatin1Char(' ')); at > 0; at = text.indexOf(QLatin1Char(' '), at + 1)) {
    if (measure(text.left(at)) > width) break;
    cut = at;
  }
  // No first part ending at a space fits, so the whole text is shortened on one line.
  if (cut < 0) return Names::middle(text, width, measure);
  return text.left(cut) + QLatin1Char('\n') + Names::middle(text.mid(cut + 1), width, measure);
}

QString ConvertDesk::message(const std::vector<Item>& items) {
  if (items.size() == 1) return QStringLiteral("Convert ") + items.front().name;
  return QStringLiteral("Convert %1 pictures").arg(items.size());
}

void ConvertDesk::estimate(int t, Convert::Format f, double q, std::optional<int> w, std::optional<int> h) {
  // The queued work holds the state, not the desk: a desk gone meanwhile just sees nothing.
  std::shared_ptr<State> state = state_;
  QPointer<ConvertDesk> self(this);
  ++asked_;
  queue().async([state, self, t, f, q, w, h] {
    if (state->turn.load() != t) return;
    // The picture is read once and kept in the state, so later estimates with other settings skip
    // that step.
    if (!state->source) {
      try {
        Convert::Picture picture = Convert::full(state->items.front());
        if (!picture.null()) state->source = picture;
      } catch (...) {
        // Unreadable: a later estimate tries again.
      }
    }
    // This text stays when the picture could not be read or the estimate throws, so the label gets
    // an answer in those cases too.
    QString text = QStringLiteral("The size cannot be worked out for this picture.");
    if (state->source) {
      try {
        text = line(Convert::estimate(*state->source, f, q, w, h), state->items);
      } catch (...) {
      }
    }
    // The desk belongs to the main thread, so the pointer to it is tested and used only there.
    Queues::onMain(nullptr, [self, t, text] {
      if (self) self->show(t, text);
    });
  });
}

void ConvertDesk::show(int t, const QString& text) {
  if (state_->turn.load() != t) return;
  sizeText_ = text;
  static_cast<Shortened*>(size_)->setFull(text);
  // Cleared before the signal, so that a slot connected to estimated() already sees estimating()
  // as false.
  wanted_.reset();
  emit estimated();
}

QDialog* ConvertDesk::sheet(QWidget* window, std::vector<Item> items,
                            std::function<void(ConvertDesk& desk, bool convert)> done) {
  auto* dialog = new QDialog(window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  auto* desk = new ConvertDesk(std::move(items), dialog);
  desk->setObjectName(QStringLiteral("desk"));
  auto* layout = new QVBoxLayout(dialog);
  auto* title = new QLabel(message(desk->items()), dialog);
  title->setObjectName(QStringLiteral("message"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  auto* note = new QLabel(QStringLiteral("A copy is saved beside the original. The original stays as it is."), dialog);
  note->setObjectName(QStringLiteral("informative"));
  note->setWordWrap(true);
  layout->addWidget(note);
  // Adding the box to the layout gives it the dialog as parent, so the desk's destructor leaves it
  // alone.
  layout->addWidget(desk->box());
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* go = buttons->addButton(QStringLiteral("Convert"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  go->setDefault(true);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  QPointer<ConvertDesk> d(desk);
  connect(dialog, &QDialog::finished, dialog, [d, done](int result) {
    if (!d) return;
    // Stopped before the callback, so no late estimate changes the line or emits estimated()
    // afterwards. The callback can still read the settings from the desk; leaving by Cancel or
    // Escape passes false.
    d->stop();
    if (done) done(*d, result == QDialog::Accepted);
  });
  dialog->open();
  return dialog;
}
