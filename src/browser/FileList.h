#pragma once
// The file list's rules as plain functions: which files it shows, how their rows look, and
// what a click with or without modifiers chooses. The pane draws and acts with them
// (BrowserFiles.cpp).
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

#include "files/Item.h"
#include "views/ListRow.h"

namespace FileList {

// The files the gallery is not showing: none with every kind and no type tab, else the
// files whose tab is not the chosen one.
std::vector<Item> shown(const std::vector<Item>& files, int filter, const std::optional<QString>& only);
// The symbol of a file row, by extension.
QString symbol(const QString& ext);
// One row per shown file, after a rule (when ruled) and a header titled title; no rows at all
// when nothing is shown.
std::vector<ListRow> rows(const std::vector<Item>& shown, const QSet<QString>& choice, bool ruled, const QString& title,
                          bool showHidden);
// The header's title: "Other files in <folder>" for a folder without a search, else "Other
// files found". The Bin reads as "Bin".
QString title(const std::optional<QString>& folder, bool searching, const QString& diskName, const QString& bin = {});

// The choice after a click on the row with that id (Command is Ctrl here).
QSet<QString> clicked(const std::vector<Item>& shown, const QSet<QString>& choice, const QString& id,
                      std::optional<Qt::KeyboardModifiers> modifiers);
// The position of the first shown file that is chosen; none when none is.
std::optional<int> at(const std::vector<Item>& shown, const QSet<QString>& choice);

}  // namespace FileList
