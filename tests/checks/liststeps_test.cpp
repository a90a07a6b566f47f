// The steps that act on the folder column and the sidebar, run on a pane whose two lists carry
// rows and closures of the test's own, so that what a step hands to them can be read back.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include "browser/Browser.h"
#include "checks/Checks.h"
#include "checks/Run.h"
#include "common/Wait.h"
#include "views/ListScroll.h"
#include "views/ListView.h"

namespace {

struct Dropped {
  QList<QUrl> urls;
  QString row;
  bool fromSide = false;
};

struct ListSteps : ::testing::Test {
  QTemporaryDir dir;
  std::unique_ptr<Browser> pane;
  ListView* folders = nullptr;
  ListView* side = nullptr;
  unsigned answer = 16;  // what the folder column answers a drag
  int binned = 0;        // the folder menu's last command ran
  std::vector<Dropped> onFolders, onSide;

  QUrl at(const QString& name) const { return QUrl::fromLocalFile(dir.path() + '/' + name); }

  void SetUp() override {
    for (const char* name : {"vq-old", "keep", "work"}) QDir().mkpath(dir.path() + '/' + name);
    pane = std::make_unique<Browser>(Place::folder(QUrl::fromLocalFile(dir.path())), false);
    // Settled first: steps wait for that, and the pane's own reads would replace these rows.
    ASSERT_TRUE(Wait::until([&] { return pane->idle(); }));
    folders = pane->column().folders()->list();
    side = pane->side()->list();
    folders->setRows({ListRow{.id = "f1", .title = "vq-old", .url = at("vq-old")},
                      ListRow{.id = "f2", .title = "keep", .url = at("keep")}});
    side->setRows({ListRow{.id = "fav:work", .title = "Work", .url = at("work")},
                   ListRow{.id = "dl", .title = "Downloads", .url = at("keep")}, ListRow{.id = "bin", .title = "Bin"}});
    folders->menuFor = [this](std::optional<ListRow> row) -> std::unique_ptr<QMenu> {
      if (!row) return nullptr;
      auto m = std::make_unique<QMenu>();
      m->addAction("Open");
      m->addSeparator();
      m->addAction("Move to Bin", [this] { ++binned; });
      return m;
    };
    folders->dragURLs = [](ListRow row) { return row.url ? QList<QUrl>{*row.url} : QList<QUrl>{}; };
    side->dragURLs = folders->dragURLs;
    folders->canDrop = [this](const DragInfo&, std::optional<ListRow>, std::optional<int>) { return answer; };
    folders->drop = [this](const DragInfo& info, std::optional<ListRow> row, std::optional<int>) {
      onFolders.push_back({info.urls, row ? row->id : QString(), false});
      return true;
    };
    side->canDrop = [](const DragInfo&, std::optional<ListRow> row, std::optional<int>) {
      return row && row->id == "dl" ? 1u : 0u;
    };
    side->drop = [this](const DragInfo& info, std::optional<ListRow> row, std::optional<int>) {
      onSide.push_back({info.urls, row ? row->id : QString(), info.source == side});
      // A favourite dragged out of the sidebar onto the Bin leaves the sidebar.
      if (info.source == side) side->setRows({side->rows().begin() + 1, side->rows().end()});
      return true;
    };
  }

  // Runs one step on the pane and gives what it printed.
  std::string step(const QString& text) {
    auto run = std::make_shared<::Run>(pane.get(), QStringList{text});
    testing::internal::CaptureStdout();
    run->next();
    return testing::internal::GetCapturedStdout();
  }
};

}  // namespace

TEST_F(ListSteps, RailMenuListsTheRowMenuAndItsDrag) {
  EXPECT_EQ(step("railmenu vq-old"),
            "RAIL MENU Open |  | Move to Bin | drags [\"" + at("vq-old").toLocalFile().toStdString() + "\"]\n");
  EXPECT_EQ(step("railmenu nothing"), "");
  EXPECT_EQ(binned, 0);  // listing runs nothing
}

// The row the script names goes, whatever its name: its menu's last command runs, or its drag
// lands on the Bin row; a title no row has does nothing.
TEST_F(ListSteps, FolderRowsGoToTheBinByTheirTitle) {
  EXPECT_EQ(step("railbin keep"), "");
  EXPECT_EQ(binned, 1);
  EXPECT_EQ(step("railbin vq-old"), "");
  EXPECT_EQ(binned, 2);
  EXPECT_EQ(step("railbin nothing"), "");
  EXPECT_EQ(binned, 2);

  EXPECT_EQ(step("railtobin keep"), "");
  EXPECT_EQ(step("railtobin nothing"), "");
  ASSERT_EQ(onSide.size(), 1u);
  EXPECT_EQ(onSide[0].urls, QList<QUrl>{at("keep")});
  EXPECT_EQ(onSide[0].row, "bin");
  EXPECT_FALSE(onSide[0].fromSide);
}

TEST_F(ListSteps, DragToReportsTheFolderColumnsAnswerAndDrops) {
  const std::pair<unsigned, std::string> answers[] = {{16, "move"}, {1, "copy"}, {0, "do 0"}, {2, "do 2"}};
  for (const auto& [op, word] : answers) {
    answer = op;
    EXPECT_EQ(step("dragto keep"), "DRAG would " + word + "\n");
  }
  ASSERT_EQ(onFolders.size(), 4u);
  EXPECT_EQ(onFolders.back().row, "f2");
  EXPECT_EQ(step("dragto nothing"), "");
  EXPECT_EQ(onFolders.size(), 4u);
}

TEST_F(ListSteps, AFavouriteDraggedToTheBinLeavesTheSidebarAndKeepsItsFolder) {
  EXPECT_EQ(step("favtobin Nobody"), "");
  EXPECT_EQ(step("favtobin Work"),
            "FAV on a folder: 1 in the folder column: 16\nFAV still in the sidebar: false, folder still there: true\n");
  ASSERT_EQ(onSide.size(), 1u);
  EXPECT_EQ(onSide[0].urls, QList<QUrl>{at("work")});
  EXPECT_EQ(onSide[0].row, "bin");
  EXPECT_TRUE(onSide[0].fromSide);
  EXPECT_TRUE(QDir(at("work").toLocalFile()).exists());
}

TEST_F(ListSteps, RailPopShowsAHarmlessMenuUntilChosenOrClosed) {
  pane->view()->resize(800, 600);
  pane->view()->show();
  struct Case {
    bool choose;  // choose the last item with the keyboard, else close the menu
    std::string printed;
  };
  const Case cases[] = {{true, "POPPING\nMENU CLOSED true\n"}, {false, "POPPING\nMENU CLOSED false\n"}};
  for (const Case& c : cases) {
    auto run = std::make_shared<::Run>(pane.get(), QStringList{"railpop vq-old"});
    testing::internal::CaptureStdout();
    run->next();
    QPointer<QMenu> menu = Checks::openMenu();
    ASSERT_TRUE(menu);
    // Acts from inside the menu's own loop, once it is on screen.
    const auto shown = QObject::connect(
        menu, &QMenu::aboutToShow, menu,
        [&] {
          if (!c.choose) {
            menu->close();
            return;
          }
          for (Qt::Key k : {Qt::Key_Up, Qt::Key_Return}) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(menu, &press);
          }
        },
        Qt::QueuedConnection);
    // The menu runs its loop inside the step's timer, which reports the closing before it returns.
    bool hidden = false;
    const auto hides = QObject::connect(menu, &QMenu::aboutToHide, menu, [&] { hidden = true; });
    ASSERT_TRUE(Wait::until([&] { return hidden; }));
    QObject::disconnect(shown);
    QObject::disconnect(hides);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
  // Choosing "Move to Bin" in the popped copy ran nothing.
  EXPECT_EQ(binned, 0);
}
