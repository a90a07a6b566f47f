// Finder tags on the pane's items, folder colours, and the tint of the pane's chrome.
#include "browser/Browser.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

#include "actions/FileActions.h"
#include "browser/ColourPick.h"
#include "browser/Road.h"
#include "browser/RoadSteps.h"
#include "files/FolderColour.h"
#include "files/Names.h"
#include "files/Tags.h"
#include "kit/Pick.h"
#include "kit/Theme.h"
#include "kit/ToolsView.h"
#include "platform/Hub.h"
#include "platform/Paths.h"

using Paths::pathOf;

namespace {

// The active pane of the key window, else of the first window that has one.
Browser* currentPane() {
  // Without an active window, for instance while another application is in front, the key test can
  // never match and the fallback decides.
  QWidget* key = QApplication::activeWindow();
  Browser* first = nullptr;
  for (Browser* b : Browser::all()) {
    // Only a pane that is its host's active one counts, so a window split into several panes
    // offers at most one candidate per host.
    if (!b->host() || b->host()->active() != b) continue;
    if (key && b->window() == key) return b;
    // Held back rather than returned, because a later pane in the list may still belong to the key
    // window.
    if (!first) first = b;
  }
  return first;
}

}  // namespace

// Rewrites the tag list of each item and records all successful writes as a single history entry,
// so one undo takes back the whole action. Without `given` it works on subject(). The lists are
// read from the files here, not taken from the items, so the change builds on what is stored now.
// With three items, one already tagged and one refusing the write, one change is recorded and one
// problem is told.
void Browser::setTag(const QString& tag, bool on, const std::optional<std::vector<Item>>& given) {
  const std::vector<Item> items = given ? *given : subject();
  std::vector<Step::TagChange> changes;
  QStringList problems;
  for (const Item& item : items) {
    const QStringList before = Tags::read(item.url());
    QStringList after = before;
    if (on) {
      // An item that already has the tag is left alone; appending would list the tag twice and add
      // an empty change to the undo entry.
      if (before.contains(tag)) continue;
      after << tag;
    } else {
      after.removeAll(tag);
    }
    // This catches removal from an item that never had the tag: nothing is written and nothing
    // enters the history.
    if (after == before) continue;
    try {
      Tags::write(after, item.url());
      // Reached only when the write did not throw, so undo never touches an item whose tags stayed
      // as they were. Both whole lists are kept, which lets a turn in either direction restore an
      // exact state.
      changes.push_back({item.url(), before, after});
    } catch (const std::exception& e) {
      // A failure is collected and the loop goes on, so one bad file does not keep the others from
      // being tagged and the user gets one message for all of them.
      problems << item.name + QStringLiteral(": ") + FileActions::plain(e);
    }
  }
  if (!changes.empty())
    history().did((on ? QStringLiteral("Tag %1") : QStringLiteral("Removing tag %1")).arg(tag),
                  Step::tagged(std::move(changes)));
  if (!problems.isEmpty()) tell(QStringLiteral("The tag could not be set."), problems.join(QLatin1Char('\n')));
  load(true);
}

// Builds the menu for the items chosen now and hands its ownership to the caller; the entries
// belong to the menu. The callbacks hold a QPointer because the pane may be gone by the time one
// fires.
std::unique_ptr<QMenu> Browser::tagMenu() {
  auto owned = std::make_unique<QMenu>();
  QMenu* menu = owned.get();
  const std::vector<Item> items = subject();
  QPointer<Browser> self(this);
  for (const QString& tag : Tags::favourites()) {
    // The tick means that all the items carry the tag. If only one of two does, the entry is
    // unticked and choosing it adds the tag to the other, since setTag skips the one that has it.
    // The empty test is needed because all_of is true for an empty range.
    const bool ticked =
        !items.empty() && std::all_of(items.begin(), items.end(), [&](const Item& i) { return i.tags.contains(tag); });
    auto* pick = new Pick(
        tag, QString(), ticked, true,
        [self, tag, ticked] {
          // The direction was fixed when the menu was built, but setTag asks for the subject again
          // when the entry is chosen.
          if (self) self->setTag(tag, !ticked);
        },
        menu);
    const auto colour = Tags::colour(tag);
    pick->setIcon(QIcon(Theme::icon(QStringLiteral("circle.fill"), 11, colour ? *colour : Theme::off().now())));
    menu->addAction(pick);
  }
  menu->addSeparator();
  menu->addAction(new Pick(
      QStringLiteral("New tag…"), QString(), false, true,
      [self] {
        if (!self) return;
        auto* ask = new QDialog(self->window());
        // The dialog is opened without blocking, so no code here waits to free it; it deletes
        // itself once closed.
        ask->setAttribute(Qt::WA_DeleteOnClose);
        ask->setWindowModality(Qt::ApplicationModal);
        ask->setObjectName(QStringLiteral("newTag"));
        auto* layout = new QVBoxLayout(ask);
        layout->addWidget(new QLabel(QStringLiteral("New tag"), ask));
        auto* field = new QLineEdit(ask);
        field->setFixedSize(220, 24);
        layout->addWidget(field);
        auto* buttons = new QDialogButtonBox(ask);
        buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole)->setDefault(true);
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, ask, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, ask, &QDialog::reject);
        QObject::connect(ask, &QDialog::accepted, ask, [self, field] {
          if (!self) return;
          // A missing name with a refusal is explained to the user; a missing name without one
          // ends quietly, with no tag set.
          QString refusal;
          // A control character would break the stored tag list (one tag per line).
          if (auto name = Road::tagName(field->text(), &refusal))
            self->setTag(*name, true);
          else if (!refusal.isEmpty())
            self->tell(QStringLiteral("The tag could not be set."), refusal);
        });
        // open() returns at once, so the focus is set while the dialog is showing and the answer
        // arrives through the accepted signal.
        ask->open();
        field->setFocus();
      },
      menu));
  return owned;
}

// Returns an action without a parent, so the caller has to own it.
QAction* Browser::colourMenu(const QUrl& folder) {
  const QString path = pathOf(folder);
  auto* item = new QAction(QIcon(Theme::wheel()), QStringLiteral("Folder colour"));
  auto* menu = new QMenu;
  // QAction does not take ownership of its menu, so the menu is tied to the action's life here;
  // otherwise it would leak with each action built.
  QObject::connect(item, &QObject::destroyed, menu, &QObject::deleteLater);
  item->setMenu(menu);
  const auto own = FolderColour::of(path);
  QPointer<Browser> self(this);
  for (const auto& [name, value] : Theme::folderColours()) {
    const int v = int(value);
    auto* pick = new Pick(
        name, QString(), own && *own == v, true,
        [self, v, folder] {
          if (self) self->setColour(v, folder);
        },
        menu);
    pick->setIcon(QIcon(Theme::swatch(Theme::hex(value))));
    menu->addAction(pick);
  }
  menu->addSeparator();
  menu->addAction(new Pick(
      QStringLiteral("Other colour…"), QString(), false, true,
      [path] {
        // Neither callback holds this pane: the panel is shared and may outlast it. A late failure
        // is therefore told by whichever pane is current at that moment.
        ColourPick& pick = ColourPick::shared();
        pick.tell = [](const QString& title, const QString& text) {
          if (Browser* b = currentPane()) b->tell(title, text);
        };
        pick.open(path);
      },
      menu));
  if (own) {
    menu->addAction(new Pick(
        QStringLiteral("No colour"), QString(), false, true,
        [self, folder] {
          if (self) self->setColour(std::nullopt, folder);
        },
        menu));
  }
  return item;
}

void Browser::setColour(std::optional<int> colour, const QUrl& folder) {
  const QString path = pathOf(folder);
  try {
    FolderColour::set(colour, path);
  } catch (const std::exception& e) {
    tell(QStringLiteral("The colour could not be set on %1.").arg(Road::lastName(path)), FileActions::plain(e));
  }
  // Posted after a failure too, so listeners draw again from the colour that is really in force.
  Hub::post(QString::fromLatin1(Hub::colours));
}

void Browser::applyTint() {
  // The tint stays empty when tints are off, the place is not a folder, or no colour is found. The
  // surfaces below are still set in that case, so the tint of the previous place does not linger.
  std::optional<Theme::Colour> tint;
  if (Theme::tints() && place_.isFolder())
    if (auto c = FolderColour::nearest(pathOf(place_.url()))) tint = Theme::same(Theme::hex(unsigned(*c)));
  sidePanel_->setColour(Theme::mix(Theme::side(), tint, 0.2));
  column_->view()->setColour(Theme::mix(Theme::rail(), tint, 0.2));
  bar_->setColour(Theme::mix(Theme::rail(), tint, 0.2));
  panel_->setColour(Theme::mix(Theme::rail(), tint, 0.2));
  gallery_->tools->setColour(Theme::mix(Theme::bg(), tint, 0.13));
  gallery_->ground->setColour(Theme::mix(Theme::bg(), tint, 0.13));
}

void Browser::coloursChanged() {
  applyTint();
  column_->coloursChanged();
  drawSide();
}

// Flips the theme's own switch, not a setting of this pane, and redraws nothing itself.
void Browser::toggleTint(QObject*) { Theme::setTints(!Theme::tints()); }
