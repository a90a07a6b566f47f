// Scripts over a small studio folder: what the gallery holds after navigating, filtering and
// searching, what is selected, key equivalents, and the file-action steps' refusals.
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "Studio.h"

namespace {

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

struct Case {
  QString script;
  QStringList lines;  // after "window <n>"
};

// Runs each script and compares what it printed.
void check(Studio& s, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Launch run = s.run(c.script + QStringLiteral("; quit"));
    ASSERT_FALSE(run.lines.isEmpty()) << run.errors.toStdString();
    EXPECT_EQ(joined(run.lines.mid(1)), joined(c.lines)) << c.script.toStdString();
  }
}

QString state(int items, const QString& selected = QStringLiteral("[]")) {
  return QStringLiteral("items %1 selected %2 online 0").arg(items).arg(selected);
}

}  // namespace

TEST(GallerySteps, StateAndFirstFollowPlacesFiltersTabsAndSearches) {
  Studio s;
  QStringList all;
  for (const QString& name : s.items) all << s.at(name);
  check(s, {
               {"state", {state(7)}},
               {"first 3", all.mid(0, 3)},
               {"first", all.mid(0, 5)},
               {"first 10", all},
               {"first 0", {""}},
               {"first -2", {""}},
               // Pictures, videos, and back to everything; other numbers change nothing.
               {"filter 1; state", {state(5)}},
               {"filter 2; state; first", {state(1), s.at("clip.mp4")}},
               {"filter 2; filter 0; state", {state(7)}},
               {"filter 2; filter 7; state", {state(1)}},
               {"filter 2; filter x; state", {state(7)}},
               // A type tab, chosen again, is dropped; a title that is no tab shows everything.
               {"only PNG; state", {state(3)}},
               {"only PNG; only PNG; state", {state(7)}},
               {"only Nothing; state", {state(7)}},
               // A folder with nothing but a subfolder, and back.
               {"open " + s.fx + "/sub; state; back; state", {state(0), state(7)}},
               {"find d 1; state; first", {state(1), s.at("d 10.png")}},
               {"tag Red; first", {s.home + "/Desktop/tagged.png"}},
               // Recent pictures come from the desktop's own folders.
               {"recents; first 1", {s.home + "/Desktop/tagged.png"}},
               {"up; where; back; where", {"WHERE 1: home swap hidden", "WHERE 1: fx swap hidden"}},
               // The selection's folder in a new pane beside.
               {"pick 0; newpane; where", {"WHERE 1: fx swap shown | 2: fx swap shown"}},
           });
}

TEST(GallerySteps, PickAndNameChooseTiles) {
  Studio s;
  check(s, {
               {"pick 0,2; state", {state(7, R"(["vq-a.jpg", "clip.mp4"])")}},
               {"pick 1,,x,3; state", {state(7, R"(["vq-b.jpg", "d 10.png"])")}},
               {"pick 0; pick x; state", {state(7)}},
               // The first of several matches, in gallery order; case counts.
               {"name .png; state", {state(7, R"(["d 10.png"])")}},
               {"pick 1; name D 1; state", {"no item D 1", state(7, R"(["vq-b.jpg"])")}},
               {"type hello", {"no text box"}},
           });
}

TEST(GallerySteps, KeysReachTheMainMenuAsKeyEquivalents) {
  Studio s;
  check(s, {
               {"keys 47 .; keys 47 .",
                {"KEYS . taken: true, hidden files shown: true, size 262",
                 "KEYS . taken: true, hidden files shown: false, size 262"}},
               {"size 400; keys 9 v", {"KEYS v taken: false, hidden files shown: false, size 400"}},
               {"size; keys 47 .", {"KEYS . taken: true, hidden files shown: true, size 262"}},
               // The height is the one written, not the slider's rounding of it.
               {"size 333.7; keys 9 v", {"KEYS v taken: false, hidden files shown: false, size 333"}},
               // The items stay pointed at this pane: a key pressed later, while the pane to the
               // right is the active one, still makes these pictures larger.
               {"addright; keys 24 +; press 24 +; keys 9 v",
                {"KEYS + taken: true, hidden files shown: false, size 327",
                 "KEYS v taken: false, hidden files shown: false, size 409"}},
               // The same key, posted to the window, takes the usual road to the menu.
               {"press 47 .; keys 47 .", {"KEYS . taken: true, hidden files shown: false, size 262"}},
               // Fewer than two words, or a code that is no key code: nothing at all.
               {"keys 47; keys x .; keys 70000 .; keys -1 .", {}},
           });
}

TEST(GallerySteps, StressSurvivesAndTheScriptResumesAfterIt) {
  Studio s;
  struct StressCase {
    QString script;
    QString stress;  // the STRESS folders; none: unset
    bool moved;
  };
  const StressCase cases[] = {
      {"stress 1", {}, true},
      {"stress 0", {}, false},
      {"stress -3", {}, false},
      {"stress 1", s.fx + "|" + s.fx + "/sub||/nowhere", true},
  };
  for (const StressCase& c : cases) {
    LaunchOptions o;
    if (!c.stress.isEmpty()) o.extra.insert("STRESS", c.stress);
    const Launch run = s.run(c.script + "; panes; quit", o);
    ASSERT_EQ(run.lines.size(), 3) << joined(run.lines) << run.errors.toStdString();
    const auto m = QRegularExpression("^STRESS survived (\\d+) moves$").match(run.lines[1]);
    ASSERT_TRUE(m.hasMatch()) << run.lines[1].toStdString();
    EXPECT_EQ(m.captured(1).toInt() > 0, c.moved) << c.script.toStdString();
    EXPECT_TRUE(run.lines[2].startsWith("PANES 1 ")) << run.lines[2].toStdString();
    EXPECT_TRUE(run.ended);
  }
}

TEST(ActionSteps, BinAndGroupRefuseAnythingButScratchNames) {
  Studio s;
  const QString listing = "LS : a, c.png, clip.mp4, d 10.png, d 2.png, notes.txt, pics, sub, vq-a.jpg, vq-b.jpg";
  check(s, {
               {"name c.png; bin; ls", {R"(BIN NOT DONE, chosen: ["c.png"])", listing}},
               {"pick 0,5; bin; ls", {R"(BIN NOT DONE, chosen: ["vq-a.jpg", "c.png"])", listing}},
               {"pick; bin", {"BIN NOT DONE, chosen: []"}},
               {"pick 0,5; group; ls", {"GROUP NOT DONE", listing}},
           });
  EXPECT_TRUE(QFileInfo::exists(s.at("c.png")));
}

TEST(MenuSteps, DropInLandsAFileFromElsewhereInTheShownFolder) {
  Studio s;
  const QString from = s.home + "/Downloads/vq-in.png";
  ASSERT_TRUE(QFile::copy(s.at("c.png"), from));
  // From another folder of the same disk, the gallery moves it in.
  check(s, {{"dropin " + from + "; ls; there " + from,
             {"DROP IN would move",
              "LS : a, c.png, clip.mp4, d 10.png, d 2.png, notes.txt, pics, sub, vq-a.jpg, vq-b.jpg, vq-in.png",
              "THERE " + from + ": false"}}});
}

TEST(MenuSteps, DoFiresMainMenuCommandsThatAreEnabled) {
  Studio s;
  check(s, {
               // Enabled: two spaces before the arrow; the command runs.
               {"do Show hidden files; keys 47 .",
                {"DO Show hidden files  -> Browser", "KEYS . taken: true, hidden files shown: false, size 262"}},
               // Found by its selector, the item still shows its title.
               {"do toggleHidden:; keys 47 .",
                {"DO Show hidden files  -> Browser", "KEYS . taken: true, hidden files shown: false, size 262"}},
               // Nothing chosen: nothing to bin, and nothing runs.
               {"pick; do binSelection:", {"DO Move to Bin IS GREY -> Browser"}},
               {"do No such command", {}},
           });
}
