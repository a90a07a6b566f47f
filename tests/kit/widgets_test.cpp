// Panel, IconButton, Pick, Toast and NameField under the offscreen platform.
#include "kit/IconButton.h"
#include "kit/NameField.h"
#include "kit/Panel.h"
#include "kit/Pick.h"
#include "kit/Theme.h"
#include "kit/Toast.h"

#include "grab.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

void mouse(QWidget& w, QEvent::Type type, QPointF pos) {
  // The first value is the button that caused the event, none for a move. The second is what is
  // held afterwards, so a release reports nothing held and a move counts as a drag with the left
  // button.
  QMouseEvent e(type, pos, w.mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  // Sent straight to the widget, whatever lies above it. If the widget ignores a mouse event, Qt
  // offers it to the parent, which the tests with an owner rely on.
  QApplication::sendEvent(&w, &e);
}

// Gives the widget a hover without a real pointer; it lasts until a Leave event is sent.
void enter(QWidget& w) {
  QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(&w, &e);
}

// The slack applies to red, green and blue separately.
bool near(const QColor& a, const QColor& b, int slack = 6) {
  return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack &&
         std::abs(a.blue() - b.blue()) <= slack;
}

// The destructor also runs when a failed ASSERT leaves the test early, so a switch to dark inside
// a test does not reach the next one.
struct LightLook {
  LightLook() { Theme::setLook(Theme::Look::light); }
  ~LightLook() { Theme::setLook(Theme::Look::light); }
};

}  // namespace

TEST(IconButton, WantedWidths) {
  // Must be measured in the font the button writes in, or the sums below do not hold.
  const double words = Theme::width("Share", Theme::font(14.5));
  IconButton worded("square.and.arrow.up", "Share", QString("Share"), [] {});
  IconButton bare("plus", "Add", std::nullopt, [] {});
  EXPECT_DOUBLE_EQ(worded.wanted(), words + 34);
  EXPECT_DOUBLE_EQ(worded.wantedWithWords(), words + 34);
  EXPECT_EQ(bare.wanted(), 32);
  EXPECT_EQ(bare.wantedWithWords(), 32);
  // Short drops the words and shrinks the button to 32, but wantedWithWords still reports the full
  // width, so a layout can tell when there is room for the words again.
  worded.setShort(true);
  EXPECT_EQ(worded.wanted(), 32);
  EXPECT_DOUBLE_EQ(worded.wantedWithWords(), words + 34);
  EXPECT_EQ(worded.words(), std::nullopt);
}

TEST(IconButton, PressesOnlyWhenReleasedInsideAndEnabled) {
  int presses = 0;
  IconButton b("plus", "Add", std::nullopt, [&] { ++presses; });
  b.resize(32, 28);
  mouse(b, QEvent::MouseButtonPress, {10, 10});
  EXPECT_TRUE(b.isDown());
  mouse(b, QEvent::MouseButtonRelease, {10, 10});
  EXPECT_EQ(presses, 1);

  mouse(b, QEvent::MouseButtonPress, {10, 10});
  // The button is 32 wide, so 60 is outside. The release still has to end the pressed state.
  mouse(b, QEvent::MouseButtonRelease, {60, 10});
  EXPECT_EQ(presses, 1) << "released outside";
  EXPECT_FALSE(b.isDown());

  mouse(b, QEvent::MouseButtonRelease, {10, 10});
  EXPECT_EQ(presses, 1) << "a release without a press";

  b.setEnabled(false);
  mouse(b, QEvent::MouseButtonPress, {10, 10});
  EXPECT_FALSE(b.isDown());
  mouse(b, QEvent::MouseButtonRelease, {10, 10});
  EXPECT_EQ(presses, 1);
  // The result tells whether the press was carried out.
  EXPECT_FALSE(b.accessibilityPress());
  b.setEnabled(true);
  EXPECT_TRUE(b.accessibilityPress());
  EXPECT_EQ(presses, 2);
}

TEST(IconButton, AccessibleAsAButton) {
  int presses = 0;
  IconButton b("plus", "Add pane", std::nullopt, [&] { ++presses; });
  EXPECT_EQ(b.toolTip(), "Add pane");
  // Qt owns the interface it returns, so the test does not delete it.
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&b);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->role(), QAccessible::Button);
  EXPECT_EQ(a->text(QAccessible::Name), "Add pane");
  ASSERT_NE(a->actionInterface(), nullptr);
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(presses, 1);
  b.setEnabled(false);
  EXPECT_TRUE(a->state().disabled);
  // An action asked for through accessibility does not pass through mouse handling, so being
  // disabled has to be checked on this way as well.
  a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(presses, 1);
}

TEST(IconButton, Looks) {
  LightLook light;
  Panel ground(Theme::rail());
  ground.resize(260, 40);
  IconButton b(
      "sidebar.left", "Sidebar", std::nullopt, [] {}, &ground);
  b.setGeometry(4, 4, 32, 30);
  IconButton w(
      "square.and.arrow.up", "Share", QString("Share"), [] {}, &ground);
  w.setGeometry(44, 4, int(w.wanted()), 30);
  IconButton off(
      "plus", "Add", QString("Add"), [] {}, &ground);
  off.setEnabled(false);
  // Starts 8 to the right of the worded button, whose width depends on the font.
  off.setGeometry(44 + int(w.wanted()) + 8, 4, int(off.wanted()), 30);
  grabbed(ground, "buttons-light");

  const QPointF corner(3, 15);  // inside the rounded ground, clear of the symbol
  // Sampled on the ground's grab, where the button's corner lies at (4, 4) + corner.
  auto groundAt = [&](const QWidget& w, const char* name) {
    return at(grabbed(ground, name), w.x() + corner.x(), w.y() + corner.y());
  };
  EXPECT_TRUE(near(groundAt(b, "button-plain"), Theme::rail().light));
  enter(b);
  EXPECT_TRUE(near(groundAt(b, "button-hover"), Theme::field().light));
  mouse(b, QEvent::MouseButtonPress, {10, 10});
  EXPECT_TRUE(near(groundAt(b, "button-down"), Theme::grey().light));
  mouse(b, QEvent::MouseButtonRelease, {10, 10});
  // The pointer is still over the button, as no Leave was sent, so on has to win over the hover
  // colour.
  b.setOn(true);
  EXPECT_TRUE(near(groundAt(b, "button-on"), Theme::accent()));
  const QImage on = b.grab().toImage();
  // One pure white pixel is enough, as the edges of the symbol blend into the accent.
  bool white = false;
  for (int y = 0; y < on.height(); ++y)
    for (int x = 0; x < on.width(); ++x) white |= on.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_TRUE(white) << "the symbol of an on button is white";

  // The disabled button never highlights.
  enter(off);
  mouse(off, QEvent::MouseButtonPress, {10, 10});
  EXPECT_TRUE(near(groundAt(off, "button-disabled"), Theme::rail().light));

  Theme::setLook(Theme::Look::dark);
  b.setOn(false);
  // Without this the hover from above would last and the ground would not show through in the dark
  // look.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&b, &leave);
  const QImage dark = grabbed(ground, "buttons-dark");
  EXPECT_TRUE(near(at(dark, 4 + corner.x(), 4 + corner.y()), Theme::rail().dark));
}

TEST(Panel, FillAndEdgeLines) {
  LightLook light;
  Panel p(Theme::rail());
  p.resize(120, 40);
  // The panel is 120 by 40, so the right line is column 119 and the bottom line row 39, both
  // inside the panel.
  p.lineRight = p.lineBottom = true;
  const QImage img = grabbed(p, "panel-light");
  EXPECT_EQ(at(img, 50, 20), Theme::rail().light);
  EXPECT_EQ(at(img, 119, 10), Theme::line().light);
  EXPECT_EQ(at(img, 50, 39), Theme::line().light);
  EXPECT_EQ(at(img, 0, 10), Theme::rail().light) << "no left line";
  p.lineLeft = true;
  p.setColour(Theme::side());
  // grab() paints afresh, so a line switched on by setting its field shows without a repaint being
  // asked for.
  const QImage again = p.grab().toImage();
  EXPECT_EQ(at(again, 0, 10), Theme::line().light);
  EXPECT_EQ(at(again, 50, 20), Theme::side().light);
  Theme::setLook(Theme::Look::dark);
  EXPECT_EQ(at(grabbed(p, "panel-dark"), 50, 20), Theme::side().dark);
}

TEST(Panel, TitleBarDoubleClick) {
  EXPECT_EQ(Panel::action("Minimize"), Panel::Action::minimise);
  EXPECT_EQ(Panel::action("None"), Panel::Action::nothing);
  // Zoom is what remains for a text that is neither Minimize nor None.
  EXPECT_EQ(Panel::action("Maximize"), Panel::Action::zoom);
  EXPECT_EQ(Panel::action(""), Panel::Action::zoom);

  QWidget window;
  window.resize(300, 200);
  window.show();
  Panel::perform(&window, Panel::Action::nothing);
  EXPECT_EQ(window.windowState(), Qt::WindowNoState);
  Panel::perform(&window, Panel::Action::zoom);
  EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
  // Zoom toggles: the same call takes a maximised window back.
  Panel::perform(&window, Panel::Action::zoom);
  EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
  Panel::perform(&window, Panel::Action::minimise);
  EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
}

TEST(Panel, PassesClicksOnUnlessItMovesTheWindow) {
  struct Catcher : QWidget {
    int presses = 0;
    // Counts the presses that the panel ignored and Qt passed on to its parent.
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  } owner;
  Panel p(Theme::rail(), &owner);
  p.resize(100, 30);
  mouse(p, QEvent::MouseButtonPress, {5, 5});
  EXPECT_EQ(owner.presses, 1);
  p.movesWindow = true;
  mouse(p, QEvent::MouseButtonPress, {5, 5});
  EXPECT_EQ(owner.presses, 1) << "a window drag takes the click";
  Panel alone(Theme::rail());
  alone.movesWindow = true;
  mouse(alone, QEvent::MouseButtonPress, {5, 5});  // no window of its own to move: no crash
}

TEST(Pick, RunsItsClosureAndKeepsItsOwnState) {
  int runs = 0;
  Pick on("Newest first", "", true, true, [&] { ++runs; });
  EXPECT_TRUE(on.isChecked());
  EXPECT_TRUE(on.validateMenuItem());
  // A checkable QAction flips its tick when triggered; a Pick has to hold on to the state it was
  // made with.
  on.trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(on.isChecked()) << "choosing it does not toggle the tick";

  Pick off("Paste", "v", false, false, [&] { ++runs; });
  EXPECT_FALSE(off.isEnabled());
  EXPECT_FALSE(off.validateMenuItem());
  off.setEnabled(true);  // a menu router trying to enable it
  EXPECT_FALSE(off.isEnabled());
  off.trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(off.isChecked());

  // addAction does not take ownership. The menu is declared last and so is destroyed before the
  // two actions it lists.
  QMenu menu;
  menu.addAction(&on);
  menu.addAction(&off);
  // The menu is never opened, so it gets its size by hand before it is grabbed.
  menu.resize(menu.sizeHint());
  grabbed(menu, "pick-menu");
}

TEST(Pick, KeyEquivalents) {
  // Keys are written the macOS way: the command key becomes Ctrl, a capital letter adds Shift, and
  // the arrows are characters from U+F700 on. Lower-case n is Ctrl+N, capital N is Ctrl+Shift+N.
  const std::vector<std::pair<QString, QKeySequence>> cases = {
      {"", QKeySequence()},
      {"n", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"N", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
      {".", QKeySequence(Qt::CTRL | Qt::Key_Period)},
      {QString(QChar(0x0008)), QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
      {QString(QChar(0xF700)), QKeySequence(Qt::CTRL | Qt::Key_Up)},
      {QString(QChar(0xF701)), QKeySequence(Qt::CTRL | Qt::Key_Down)},
      {QString(QChar(0xF703)), QKeySequence(Qt::CTRL | Qt::Key_Right)},
  };
  for (const auto& [key, want] : cases) EXPECT_EQ(Pick::sequence(key), want) << key.toStdString();
}

TEST(Toast, WidthsLeadAndAnnouncements) {
  int announced = 0;
  QString lastAnnouncement;
  QWidget gallery;
  Toast t(&gallery);
  // The slot writes to two locals that are declared before the toast and so outlive it.
  QObject::connect(&t, &Toast::announced, [&](const QString& text) {
    ++announced;
    lastAnnouncement = text;
  });
  const QString text = "Hidden files are shown";
  const double w = Theme::width(text, Theme::font(14));
  t.show(text, false);
  // The gallery itself is never shown, so isVisible() would be false; this asks whether the toast
  // would show along with it.
  EXPECT_TRUE(t.isVisibleTo(&gallery));
  // The width is lead + text + 16: with a lead of 16 that adds 32, and with the wider lead of 42
  // that goes with the spinner it adds 58.
  EXPECT_DOUBLE_EQ(t.wide, w + 32);
  EXPECT_EQ(t.lead, 16);
  EXPECT_FALSE(t.spin->spinning());
  t.show(text, false);
  EXPECT_EQ(announced, 2) << "the same text is announced again";
  EXPECT_EQ(lastAnnouncement, text);

  t.show(QString("Copying 3 items…"), true);
  EXPECT_DOUBLE_EQ(t.wide, Theme::width("Copying 3 items…", Theme::font(14)) + 58);
  EXPECT_EQ(t.lead, 42);
  EXPECT_TRUE(t.spin->spinning());
  EXPECT_TRUE(t.spin->isVisibleTo(&t));

  t.show(QString(QString("x").repeated(400)), false);
  // 700 is the upper limit, however long the text.
  EXPECT_EQ(t.wide, 700);

  announced = 0;
  // No text hides the toast and stops the spinner, even though busy is passed as true.
  t.show(std::nullopt, true);
  EXPECT_FALSE(t.isVisibleTo(&gallery));
  EXPECT_FALSE(t.spin->spinning());
  t.show(QString(""), false);
  EXPECT_EQ(announced, 0);
}

TEST(Toast, ClicksGoThroughAndLooks) {
  LightLook light;
  QWidget gallery;
  gallery.resize(400, 120);
  gallery.setAutoFillBackground(true);
  Toast t(&gallery);
  t.show(QString("Moved 12 items to the Bin"), true);
  // The owner places the toast. show() has to come first, because it works out wide.
  t.setGeometry(int((400 - t.wide) / 2), 40, int(t.wide), 36);
  // The point lies in the middle of the toast, which covers rows 40 to 75; childAt passes over
  // children that let the mouse through.
  EXPECT_EQ(gallery.childAt(200, 58), nullptr) << "the toast never takes the mouse";
  // 60 in from the toast's left edge and 4 below its top: past the rounded end and above the
  // letters, so only the ground is there.
  EXPECT_EQ(at(grabbed(gallery, "toast-light"), 200 - t.wide / 2 + 60, 44), Theme::search().light);

  Toast longOne(&gallery);
  // Far longer than 700 allows, so this one is drawn shortened. The gallery is widened to 720 to
  // hold it.
  longOne.show(QString("A very long name ").repeated(40) + "the end", false);
  longOne.setGeometry(0, 80, 700, 36);
  gallery.resize(720, 120);
  grabbed(gallery, "toast-long");
  Theme::setLook(Theme::Look::dark);
  grabbed(gallery, "toast-dark");
}

TEST(NameField, CellDrawingRect) {
  struct Case {
    QRectF bounds, base;
    double line;
    QRectF want;
  };
  // The text area is base less 2 at either side, one line high and centred. In the first case that
  // gives 1 + 2 = 3 across, 198 - 4 = 194 wide and 1 + (38 - 17) / 2 = 11.5 down. In the last,
  // centring would start above the top, at -3.5, so it starts at 0 and takes the full height.
  const std::vector<Case> cases = {
      {{0, 0, 200, 40}, {1, 1, 198, 38}, 17, {3, 11.5, 194, 17}},
      {{0, 10, 100, 17}, {0, 10, 100, 17}, 17, {2, 10, 96, 17}},
      {{0, 0, 100, 10}, {0, 0, 100, 10}, 17, {2, 0, 96, 10}},  // lower than a line: from the top
  };
  for (const auto& c : cases) EXPECT_EQ(NameField::Cell::drawingRect(c.bounds, c.base, c.line), c.want);
}

TEST(NameField, EditsItsLineInTheMiddle) {
  LightLook light;
  NameField f("IMG_2041.jpg");
  f.setFont(Theme::font(14));
  f.resize(220, 40);
  Theme::dress(&f);
  EXPECT_TRUE(f.isEnabled());
  EXPECT_FALSE(f.isReadOnly());
  const QImage img = grabbed(f, "namefield-light");
  // inkRows takes its limits in image pixels but returns device-independent rows, so the limits
  // are scaled and the results are not.
  const double r2 = img.devicePixelRatio();
  // Inside the 2-point border.
  const auto [top, bottom] =
      inkRows(img, Theme::typing().light, int(10 * r2), int(200 * r2), int(3 * r2), int(37 * r2));
  EXPECT_GT(top, 2);
  EXPECT_LT(bottom, 38);
  EXPECT_NEAR((top + bottom) / 2, 20, 3);
  const QRectF r = f.textRect();
  // Half of the height of 40.
  EXPECT_NEAR(r.center().y(), 20, 0.01);
  Theme::setLook(Theme::Look::dark);
  // The field has to be dressed again after a change of look to take on its colours.
  Theme::dress(&f);
  EXPECT_EQ(at(grabbed(f, "namefield-dark"), 210, 20).rgb(), Theme::typing().dark.rgb())
      << "dressed anew in the dark look";
}

TEST(IconButton, RedrawsOnlyForChanges) {
  struct Counting : IconButton {
    using IconButton::IconButton;
    int paints = 0;
    // Counts the paint and then hands over to the real one, so the button behaves as usual.
    void paintEvent(QPaintEvent* e) override {
      ++paints;
      IconButton::paintEvent(e);
    }
  } b("plus", "Add", QString("Add"), [] {});
  b.resize(60, 28);
  // Qt does not paint a hidden widget, so without this the counts would stay at 0.
  b.show();
  QCoreApplication::processEvents();
  // Gives the paints caused since the last call. Qt merges repaint requests that are waiting
  // together, so one change shows up as one paint.
  auto settle = [&] {
    b.paints = 0;
    QCoreApplication::processEvents();
    return b.paints;
  };
  // Clears away what showing the button left behind, so the next count starts clean.
  settle();
  b.setShort(false);
  EXPECT_EQ(settle(), 0) << "short set to its current value";
  b.setShort(true);
  EXPECT_EQ(settle(), 1);
  b.setSymbol("plus");
  EXPECT_EQ(settle(), 1) << "the same symbol still redraws";
}

TEST(Toast, AsksItsOwnerForALayout) {
  struct Owner : QWidget {
    int layouts = 0;
    bool event(QEvent* e) override {
      if (e->type() == QEvent::LayoutRequest) ++layouts;
      return QWidget::event(e);
    }
  } owner;
  Toast t(&owner);
  // Requests left over from making the toast are delivered first and then wiped from the count.
  QCoreApplication::processEvents();
  owner.layouts = 0;
  t.show(QString("Hidden files are shown"), false);
  QCoreApplication::processEvents();
  // A lower bound, so further requests from Qt itself do no harm.
  EXPECT_GE(owner.layouts, 1);
}

TEST(IconButton, SwallowsLeftClicksEvenDisabledAndPassesOthersOn) {
  struct Owner : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
  } owner;
  IconButton b(
      "plus", "Add", std::nullopt, [] {}, &owner);
  b.resize(32, 28);
  b.setEnabled(false);
  // A plain QWidget that is disabled does not handle mouse events, and Qt then offers them to the
  // parent. The button therefore has to take the left press itself, or a click on it would act on
  // what lies behind.
  mouse(b, QEvent::MouseButtonPress, {10, 10});
  EXPECT_EQ(owner.presses, 0);
  // Built by hand because mouse() sends only the left button.
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(10, 10), b.mapToGlobal(QPointF(10, 10)), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(&b, &right);
  EXPECT_EQ(owner.presses, 1);
}
