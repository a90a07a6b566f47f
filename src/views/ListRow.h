#pragma once
// One row of the custom-drawn list: a plain value the owner builds and hands over with all the
// others. The row says how it looks and what it stands for; what a click on it means is the
// owner's business, usually decided by `id`.
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <optional>

#include "kit/Theme.h"

struct ListRow {
  // The look of a row and whether it can be clicked.
  enum class Style { plain, bold, accent, grey, header, rule, space };
  // The symbol in the mark column.
  enum class Mark { none, closed, open, up };

  QString id{};     // the owner's key; lookups take the first match
  QString title{};  // shortened in the middle when it does not fit
  Style style = Style::plain;
  double height = 32;                  // points; rows are stacked without gaps
  QPixmap icon{};                      // leading image (null: none)
  QPixmap iconOn{};                    // leading image on an accent row (null: use icon)
  std::optional<Theme::Colour> dot{};  // a swatch drawn instead of the leading image
  std::optional<int> count{};          // a number at the right end
  double indent = 0;                   // extra left indent (tree depth)
  Mark mark = Mark::none;
  bool hasMark = false;                    // reserves the mark column and draws mark in it
  bool cloud = false;                      // online-only content
  bool more = false;                       // the row opens a menu
  bool faint = false;                      // title in the faint colour
  bool alias = false;                      // a link badge over the leading image
  std::optional<Theme::Colour> outline{};  // tint of the title, outline and up mark
  double keepRight = 0;                    // room kept free at the right end
  std::optional<QUrl> url{};               // what the row stands for

  bool clickable() const { return style != Style::header && style != Style::rule && style != Style::space; }
};
