// The file-action steps: the pane's commands that change files, tags and colours, the
// favourites, and the conversion sheet, which the steps can fill in and close. The steps that
// bin or group act only on scratch files, named with the prefix "vq-".
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QUrl>
#include <QWidget>

#include <algorithm>

#include "actions/Convert.h"
#include "browser/Browser.h"
#include "browser/Commands.h"
#include "checks/Report.h"
#include "checks/Run.h"
#include "checks/Script.h"
#include "checks/Steps.h"
#include "files/FolderColour.h"
#include "files/Prefs.h"
#include "kit/Theme.h"
#include "platform/Hub.h"

namespace Steps {

namespace {

bool scratch(const std::vector<Item>& items) {
  return std::all_of(items.begin(), items.end(), [](const Item& i) { return i.name.startsWith(QLatin1String("vq-")); });
}

void addCommand(Table& table, const QString& keyword, double delay, Commands::Id command) {
  add(table, keyword, delay, [command](Run& run, const QString&) {
    if (run.pane) Commands::run(*run.pane, command);
  });
}

// The sheet on the window: a window-modal dialog over it.
QWidget* sheetOf(QWidget* window) {
  if (!window) return nullptr;
  QWidget* sheet = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QDialog*>(w) && w->isVisible() && w->windowModality() == Qt::WindowModal && w->parentWidget() &&
        w->parentWidget()->window() == window)
      sheet = w;
  return sheet;
}

// The editable text fields inside the view, depth first in child order; a field's own insides
// are not searched.
void fields(QWidget* view, std::vector<QLineEdit*>& out) {
  for (QObject* child : view->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w->isWindow()) continue;
    if (auto* field = qobject_cast<QLineEdit*>(w)) {
      if (!field->isReadOnly()) out.push_back(field);
      continue;
    }
    fields(w, out);
  }
}

}  // namespace

void addActions(Table& table) {
  add(table, QStringLiteral("bin"), 2.0, [](Run& run, const QString&) {
    if (!run.pane) return;
    const std::vector<Item> chosen = run.pane->selection();
    if (!chosen.empty() && scratch(chosen)) {
      run.pane->bin(chosen);
      return;
    }
    QStringList names;
    for (const Item& i : chosen) names << i.name;
    Report::line({QStringLiteral("BIN NOT DONE, chosen:"), Report::list(names)});
  });

  add(table, QStringLiteral("group"), 1.5, [](Run& run, const QString&) {
    if (!run.pane) return;
    if (scratch(run.pane->selection()))
      Commands::run(*run.pane, Commands::Id::groupSelection);
    else
      Report::line({QStringLiteral("GROUP NOT DONE")});
  });

  addCommand(table, QStringLiteral("undo"), 1.5, Commands::Id::undoStep);
  addCommand(table, QStringLiteral("rename"), 0.4, Commands::Id::renameSelection);
  addCommand(table, QStringLiteral("zip"), 4.0, Commands::Id::compressSelection);
  addCommand(table, QStringLiteral("pdf"), 2.0, Commands::Id::pdfSelection);
  addCommand(table, QStringLiteral("convertwindow"), 1.5, Commands::Id::convertSelection);

  add(table, QStringLiteral("settag"), 0.8, [](Run& run, const QString& tag) {
    if (run.pane) run.pane->setTag(tag, true, std::nullopt);
  });

  add(table, QStringLiteral("webp"), 3.0, [](Run& run, const QString&) {
    if (run.pane) run.pane->convert(run.pane->selection(), Convert::Format::webp, 0.8, std::nullopt, std::nullopt);
  });

  add(table, QStringLiteral("colour"), 0.15, [](Run&, const QString& argument) {
    const auto [word, path] = Script::split(argument);
    if (!argument.contains(QLatin1Char(' '))) return;
    std::optional<FolderColour::Colour> colour;
    if (word != QLatin1String("none")) {
      bool ok = false;
      const uint value = word.toUInt(&ok, 16);
      // Only bare hexadecimal digits count ("#FF0000" and "0x…" are no colour).
      const bool digits = !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
      });
      if (ok && digits && value <= uint(FolderColour::maxColour)) colour = FolderColour::Colour(value);
    }
    try {
      FolderColour::set(colour, path);
    } catch (...) {
      // Dropped: the panes redraw all the same.
    }
    Hub::post(QString::fromLatin1(Theme::coloursChanged));
  });

  add(table, QStringLiteral("favs"), 0.15,
      [](Run&, const QString& argument) { Prefs::setFavourites(argument.split(QLatin1Char('|'))); });

  add(table, QStringLiteral("sheettype"), 2.0, [](Run& run, const QString& argument) {
    const auto [word, text] = Script::split(argument);
    QWidget* sheet = sheetOf(run.window());
    const auto index = Script::integer(word);
    if (!sheet || !index) return;
    std::vector<QLineEdit*> found;
    fields(sheet, found);
    if (*index < 0 || *index >= qint64(found.size())) return;
    // Setting the text tells the dialog as typing does, so what depends on it is recomputed.
    found[size_t(*index)]->setText(text);
  });

  add(table, QStringLiteral("closesheet"), 0.5, [](Run& run, const QString&) {
    // 1001 is the code of an alert's second button, as the sheet's owner reads it.
    if (auto* sheet = qobject_cast<QDialog*>(sheetOf(run.window()))) sheet->done(1001);
  });
}

}  // namespace Steps
