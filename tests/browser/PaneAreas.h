#pragma once
// Finds the pane's areas the way they lie in its view, for tests that look at its layout.
#include <QWidget>

#include <gtest/gtest.h>

#include "browser/Browser.h"
#include "browser/SplitView.h"
#include "kit/IconButton.h"
#include "kit/Panel.h"
#include "views/Gallery.h"
#include "views/InfoPanel.h"

// The pane's areas as they lie in its view: the outer split holds the sidebar's panel and the
// main area, which holds the top bar and the inner split of folder column, gallery and info
// panel.
struct Areas {
  SplitView* root = nullptr;
  Panel* side = nullptr;  // the sidebar's ground
  QWidget* main = nullptr;
  SplitView* split = nullptr;
  IconButton* sideHide = nullptr;
  InfoPanel* info = nullptr;  // in the inner split, beside the gallery
};

inline Areas areas(const Browser* b) {
  Areas a;
  a.root = dynamic_cast<SplitView*>(b->view()->fill);
  if (!a.root || a.root->arranged().size() != 2) {
    ADD_FAILURE() << "no outer split of two areas";
    return a;
  }
  a.side = dynamic_cast<Panel*>(a.root->arranged()[0]);
  a.main = a.root->arranged()[1];
  a.split = dynamic_cast<SplitView*>(b->gallery()->parentWidget());  // beside the folder column and info panel
  if (a.side)
    for (IconButton* button : a.side->findChildren<IconButton*>())
      if (button->accessibleName() == "Hide the sidebar") a.sideHide = button;
  if (a.split)
    for (QWidget* w : a.split->arranged())
      if (auto* info = dynamic_cast<InfoPanel*>(w)) a.info = info;
  EXPECT_TRUE(a.side && a.split && a.sideHide && a.info);
  return a;
}
