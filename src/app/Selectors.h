#pragma once
// The selectors of the menu items that the application, a window, its group of panes and a
// text field answer themselves, each spelled once (the pane's own are in browser/Commands.h).
// The delegate's are also the names of its slots, without the colon.
#include <QLatin1String>

namespace Selectors {

// the application
inline constexpr QLatin1String about("orderFrontStandardAboutPanel:");
inline constexpr QLatin1String hide("hide:");
inline constexpr QLatin1String terminate("terminate:");
// the application's delegate
inline constexpr QLatin1String lookForUpdate("lookForUpdate:");
inline constexpr QLatin1String newWindow("newWindow:");
inline constexpr QLatin1String goTo("goTo:");
inline constexpr QLatin1String setLook("setLook:");
// the window
inline constexpr QLatin1String performClose("performClose:");
inline constexpr QLatin1String performMiniaturize("performMiniaturize:");
inline constexpr QLatin1String performZoom("performZoom:");
inline constexpr QLatin1String toggleFullScreen("toggleFullScreen:");
// the window's group of panes
inline constexpr QLatin1String addRight("addRight:");
inline constexpr QLatin1String addBelow("addBelow:");
inline constexpr QLatin1String closePane("closePane:");
// a text field, beside the pane's copy, paste, undo and redo
inline constexpr QLatin1String cut("cut:");
inline constexpr QLatin1String selectAll("selectAll:");

}  // namespace Selectors
