// Who answers a main-menu command, whether it is enabled, and key equivalents.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "app/MainMenu.h"
#include "app/Router.h"
#include "keys.h"
#include "print.h"

namespace {

// A pane that answers a few commands and says which were sent.
class FakePane : public QObject {
  Q_OBJECT
public:
  QStringList got;
  bool canDuplicate = true;
  Q_INVOKABLE void duplicateSelection(QObject*) { got << "duplicateSelection:"; }
  Q_INVOKABLE void copy(QObject*) { got << "copy:"; }
  Q_INVOKABLE void copyPath(QObject*) { got << "copyPath:"; }
  Q_INVOKABLE void toggleRail(QObject*) { got << "toggleRail:"; }
  Q_INVOKABLE void undoStep() { got << "undoStep:"; }
  Q_INVOKABLE void binSelection(QObject*) { got << "binSelection:"; }
  Q_INVOKABLE void renameSelection(QObject*) { got << "renameSelection:"; }
  Q_INVOKABLE void goBack(QObject*) { got << "goBack:"; }
  Q_INVOKABLE void goForward(QObject*) { got << "goForward:"; }
  Q_INVOKABLE void goUp(QObject*) { got << "goUp:"; }
  QStringList refused;  // selectors validated as disabled
  Q_INVOKABLE bool validateMenuItem(QAction* item) {
    if (item->objectName() == QLatin1String("undoStep:")) item->setText("Undo Rename");
    if (item->objectName() == QLatin1String("duplicateSelection:")) return canDuplicate;
    return !refused.contains(item->objectName());
  }
};

struct RouterTest : ::testing::Test {
  MainMenu menu;
  Router router;
  FakePane pane;
  QWidget window;
  QLineEdit* field = nullptr;
  QWidget* other = nullptr;
  QStringList delegateGot;

  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    field = new QLineEdit(&window);
    other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(field);
    layout->addWidget(other);
    router.setChain([this](QWidget* key) {
      std::vector<Router::Responder> chain;
      if (auto f = Router::field(QApplication::focusWidget())) chain.push_back(*f);
      if (key == &window) chain.push_back(Router::object(&pane));
      return chain;
    });
    Router::Responder own;
    own.answers = [](const QString& s) { return s == QLatin1String("newWindow:"); };
    own.perform = [this](QAction* a) { delegateGot << a->objectName(); };
    router.setDelegate(own);
    router.fallback = [this] { return &window; };
    router.setAliases(MainMenu::linuxKeys());
    router.watch(menu.actions(), menu.menus());
    window.show();
    window.activateWindow();
  }
  QAction* item(const char* selector) { return menu.action(QString::fromLatin1(selector)); }
};

}  // namespace

TEST_F(RouterTest, TheFocusedTextFieldAnswersEditingBeforeThePane) {
  field->setText("cover.jpg");
  field->setFocus();
  field->setSelection(0, 5);
  QGuiApplication::clipboard()->clear();
  ASSERT_TRUE(router.perform(item("copy:")));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "cover");
  EXPECT_TRUE(pane.got.isEmpty());

  // Without a selection the field still owns Copy, which is then disabled; the pane's file copy
  // is not reached while typing.
  field->deselect();
  EXPECT_FALSE(router.validate(item("copy:")));
  EXPECT_FALSE(router.perform(item("copy:")));
  EXPECT_TRUE(pane.got.isEmpty());

  // Undo reaches the field only while it has typing to take back.
  EXPECT_TRUE(router.target(item("undoStep:"))->name != "text field");
  field->insert("x");
  EXPECT_EQ(router.target(item("undoStep:"))->name, "text field");
}

TEST_F(RouterTest, ThePaneAnswersWhatItHasAndValidatesIt) {
  other->setFocus();
  struct Case {
    const char* selector;
    bool enabled;
  };
  // Cut and Select all have no responder outside text fields; the pane has no find:.
  for (const Case& c : {Case{"duplicateSelection:", true}, Case{"cut:", false}, Case{"selectAll:", false},
                        Case{"find:", false}, Case{"copy:", true}})
    EXPECT_EQ(router.validate(item(c.selector)), c.enabled) << c.selector;
  pane.canDuplicate = false;
  EXPECT_FALSE(router.validate(item("duplicateSelection:")));
  EXPECT_FALSE(item("duplicateSelection:")->isEnabled());

  // Validation may retitle the item.
  EXPECT_TRUE(router.validate(item("undoStep:")));
  EXPECT_EQ(item("undoStep:")->text(), "Undo Rename");
  item("undoStep:")->trigger();
  EXPECT_EQ(pane.got, QStringList({"undoStep:"}));
}

TEST_F(RouterTest, AnItemWithATargetOfItsOwnGoesThereWhileItLives) {
  other->setFocus();
  router.setChain([](QWidget*) { return std::vector<Router::Responder>{}; });  // nobody answers
  EXPECT_FALSE(router.validate(item("toggleRail:")));
  auto own = std::make_unique<FakePane>();
  router.retarget(item("toggleRail:"), own.get());
  EXPECT_TRUE(router.perform(item("toggleRail:")));
  EXPECT_EQ(own->got, QStringList({"toggleRail:"}));
  EXPECT_FALSE(router.chainTarget(item("toggleRail:")));  // the chain still has nobody
  // Its own target validates it, and one that does not answer the command disables it.
  own->canDuplicate = false;
  router.retarget(item("duplicateSelection:"), own.get());
  EXPECT_FALSE(router.validate(item("duplicateSelection:")));
  router.retarget(item("find:"), own.get());
  EXPECT_FALSE(router.validate(item("find:")));
  // Gone, the item is the chain's again.
  own.reset();
  router.setChain([this](QWidget*) { return std::vector<Router::Responder>{Router::object(&pane)}; });
  EXPECT_TRUE(router.perform(item("toggleRail:")));
  EXPECT_EQ(pane.got, QStringList({"toggleRail:"}));
}

TEST_F(RouterTest, DelegateItemsGoStraightToTheDelegate) {
  field->setFocus();
  ASSERT_TRUE(router.validate(item("newWindow:")));
  item("newWindow:")->trigger();
  EXPECT_EQ(delegateGot, QStringList({"newWindow:"}));
  // A delegate item the delegate does not answer is disabled, whatever the chain holds.
  EXPECT_FALSE(router.validate(item("goTo:")));
}

TEST_F(RouterTest, AMenuValidatesItsItemsBeforeItShows) {
  other->setFocus();
  QMenu* file = menu.menus()[1];
  pane.canDuplicate = false;
  item("duplicateSelection:")->setEnabled(true);
  emit file->aboutToShow();
  EXPECT_FALSE(item("duplicateSelection:")->isEnabled());
  EXPECT_FALSE(item("newFolder:")->isEnabled());  // nobody answers it
  EXPECT_TRUE(item("newWindow:")->isEnabled());
}

TEST_F(RouterTest, KeyEquivalentsAreValidatedBeforeTheyFire) {
  other->setFocus();
  press(other, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(pane.got, QStringList({"duplicateSelection:"}));

  pane.got.clear();
  pane.canDuplicate = false;
  press(other, Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(pane.got.isEmpty());

  // Two items on Alt-Ctrl-C: the first in menu order (Edit before View) takes it.
  press(other, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(pane.got, QStringList({"copyPath:"}));
}

TEST_F(RouterTest, AKeyThatFiredAnItemNeverReachesTheFocusedField) {
  field->setText("ab");
  field->setFocus();
  field->selectAll();
  // Ctrl-D is no editing command: the pane duplicates, and the field's own Ctrl-D (delete the
  // character) does not happen as well.
  field->setCursorPosition(0);
  press(field, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(pane.got, QStringList({"duplicateSelection:"}));
  EXPECT_EQ(field->text(), "ab");
  // Plain typing is never a key equivalent.
  press(field, Qt::Key_X, Qt::NoModifier, "x");
  EXPECT_EQ(field->text(), "xab");
}

TEST_F(RouterTest, LinuxKeysStandForTheirItemsAndAreValidatedLikeThem) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* selector;
  };
  const Case cases[] = {
      {Qt::Key_Delete, Qt::NoModifier, "binSelection:"},
      {Qt::Key_Backspace, Qt::ControlModifier, "binSelection:"},  // the menu's own key still works
      {Qt::Key_F2, Qt::NoModifier, "renameSelection:"},
      {Qt::Key_Left, Qt::AltModifier, "goBack:"},
      {Qt::Key_Right, Qt::AltModifier, "goForward:"},
      {Qt::Key_Up, Qt::AltModifier, "goUp:"},
      {Qt::Key_Up, Qt::ControlModifier, "goUp:"},
  };
  other->setFocus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    pane.got.clear();
    pane.refused.clear();
    press(other, c.key, c.mods);
    EXPECT_EQ(pane.got, QStringList({c.selector}));
    pane.got.clear();
    pane.refused << c.selector;
    press(other, c.key, c.mods);
    EXPECT_TRUE(pane.got.isEmpty()) << "a disabled item's key does nothing";
  }
  // Plain Delete and F2 are left to a text field, whose keys they are.
  pane.got.clear();
  pane.refused.clear();
  field->setText("ab");
  field->setFocus();
  field->setCursorPosition(0);
  press(field, Qt::Key_Delete, Qt::NoModifier);
  press(field, Qt::Key_F2, Qt::NoModifier);
  EXPECT_EQ(field->text(), "b");
  EXPECT_TRUE(pane.got.isEmpty());
}

TEST_F(RouterTest, TheMonitorSeesKeysFirstAndMaySwallowThem) {
  int seen = 0;
  router.monitor = [&](QKeyEvent* e, QWidget* w) {
    if (e->key() != Qt::Key_D) return false;
    EXPECT_EQ(w, &window);
    ++seen;
    return true;
  };
  other->setFocus();
  press(other, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(pane.got.isEmpty());
}

#include "router_test.moc"
