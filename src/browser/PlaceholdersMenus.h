#pragma once
// A placeholder for the info panel, used only until views/InfoPanel.h lands: an empty strip in
// the sidebar's colour that keeps what it was asked to show. The info panel's owner removes it.
#include <QWidget>

#include <optional>
#include <vector>

#include "files/Item.h"
#include "kit/Panel.h"
#include "kit/Theme.h"
#include "thumbs/Probe.h"

#if !__has_include("views/InfoPanel.h")
// placeholderInfoPanel
class InfoPanel : public Panel {
public:
  InfoPanel() : Panel(Theme::side()) { lineLeft = true; }
  std::vector<Item> shown;
  void show(const std::vector<Item>& items, const std::optional<MediaInfo>&) { shown = items; }
};
#endif
