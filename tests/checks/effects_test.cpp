// Steps that print nothing: what each did is read off the window's picture, the window list or
// the sheet on screen, and compared with the same script without the step.
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

#include "Launch.h"

namespace {

std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

void picture(const QString& path, int w, int h, const QColor& colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path)) << path.toStdString();
}

// Two seconds of video: red for the first, blue for the second.
void redThenBlue(const QString& path) {
  const int status = QProcess::execute(
      "/usr/bin/ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48:d=1:r=10", "-f",
                          "lavfi", "-i", "color=c=blue:s=64x48:d=1:r=10", "-filter_complex",
                          "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]", "-pix_fmt", "yuv420p", path});
  ASSERT_EQ(status, 0);
}

int count(const QImage& image, const QRect& area, const std::function<bool(const QColor&)>& wanted) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (wanted(image.pixelColor(x, y))) ++n;
  return n;
}
int count(const QImage& image, const std::function<bool(const QColor&)>& wanted) {
  return count(image, image.rect(), wanted);
}

bool close(const QColor& c, int r, int g, int b) {
  return std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 && std::abs(c.blue() - b) < 40;
}

// The bounding box of the pixels of one colour.
QRect box(const QImage& image, int r, int g, int b) {
  QRect out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (close(image.pixelColor(x, y), r, g, b)) out |= QRect(x, y, 1, 1);
  return out;
}

// The entries of the "OWN WINDOWS ON SCREEN" line that match the pattern.
int windows(const QStringList& lines, const QString& pattern) {
  for (const QString& l : lines)
    if (l.startsWith("OWN WINDOWS ON SCREEN")) return int(l.count(QRegularExpression(pattern)));
  return -1;
}

// Rows where the two pictures differ, in runs of neighbouring rows.
int bandsThatDiffer(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int bands = 0;
  int last = -100;
  for (int y = 0; y < a.height(); ++y) {
    bool differs = false;
    for (int x = 0; x < a.width() && !differs; ++x) differs = a.pixel(x, y) != b.pixel(x, y);
    if (!differs) continue;
    if (y - last > 6) ++bands;
    last = y;
  }
  return bands;
}

struct Seen {
  Launch run;
  QImage image;  // what "shot" or "screen" wrote to %1
};

}  // namespace

TEST(StepEffects, EachStepChangesWhatItDrives) {
  struct Case {
    const char* step;
    std::function<void(Home&)> make;
    QString before;  // runs first; %1 is the picture's path, %2 the studio folder
    QString after;   // runs after the step or in its place
    QString with;    // the step itself
    std::function<int(const Seen&)> measure;
    int without, withStep;  // what the measure gives without the step and with it
    bool xvfb = false;
  };
  const auto blue = [](const Seen& s) { return count(s.image, [](const QColor& c) { return close(c, 0, 0, 255); }); };
  const auto magenta = [](const Seen& s) {
    return count(s.image, [](const QColor& c) { return close(c, 255, 0, 255); });
  };
  const auto reddish = [](const Seen& s) {
    return count(s.image, [](const QColor& c) { return c.red() - std::max(c.green(), c.blue()) > 20; });
  };
  const auto moreButton = [](const Seen& s) {
    // The button's dark pill over the yellow picture's top right corner.
    const QRect yellow = box(s.image, 255, 255, 0);
    const QRect corner(yellow.right() - 40, yellow.top(), 41, 40);
    return count(s.image, corner, [](const QColor& c) { return c.lightness() < 100; });
  };
  const auto quickLook = [](const Seen& s) { return windows(s.run.lines, "layer \\d+ "); };
  const auto menus = [](const Seen& s) { return windows(s.run.lines, "layer 101 "); };
  const std::vector<Case> cases = {
      {"scrub", [](Home& h) { redThenBlue(h.fx + "/clip.mp4"); }, "frame 900x700", "shot %1", "scrub 0.9",
       [&](const Seen& s) { return blue(s) > 2000 ? 1 : 0; }, 0, 1},
      {"showmore", [](Home& h) { picture(h.fx + "/sun.png", 400, 300, QColor(255, 255, 0)); }, "frame 900x700",
       "shot %1", "showmore 0", [&](const Seen& s) { return moreButton(s) > 100 ? 1 : 0; }, 0, 1},
      {"scroll",
       [](Home& h) {
         for (int i = 0; i < 40; ++i)
           picture(h.fx + QString("/p%1.png").arg(i, 2, 10, QChar('0')), 300, 200, QColor(0, 160, 0));
         picture(h.fx + "/p99.png", 300, 200, QColor(255, 0, 255));
       },
       "frame 900x700", "shot %1", "scroll 40", [&](const Seen& s) { return magenta(s) > 2000 ? 1 : 0; }, 0, 1},
      {"look", [](Home& h) { picture(h.fx + "/sun.png", 400, 300, QColor(255, 255, 0)); }, "pick 0",
       "screen %1; shot %1", "look", quickLook, 1, 2},
      {"tint", [](Home& h) { picture(h.fx + "/leaf.png", 300, 200, QColor(0, 160, 0)); }, "colour FF0000 %2; tint off",
       "shot %1", "tint on", [&](const Seen& s) { return reddish(s) > 5000 ? 1 : 0; }, 0, 1},
      // Down reaches the tile menu's first item, Open, and Right opens its submenu.
      {"menukeys", [](Home& h) { picture(h.fx + "/sun.png", 400, 300, QColor(255, 255, 0)); }, "tilepop 0",
       "screen %1; shot %1; closemenu", "menukeys down right", menus, 1, 2},
      {"sheettype", [](Home& h) { picture(h.fx + "/sun.png", 400, 300, QColor(255, 255, 0)); }, "pick 0; convertwindow",
       "screen %1; closesheet", "sheettype 0 20", nullptr, 0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Home h;
    c.make(h);
    std::vector<Seen> seen;
    for (const QString& middle : {QString(), c.with}) {
      const QString png = h.dir.path() + QString("/%1-%2.png").arg(c.step).arg(seen.size());
      QString script = c.before + "; " + (middle.isEmpty() ? QString() : middle + "; ") + c.after + "; quit";
      script = script.arg(png, h.fx);
      LaunchOptions options;
      options.grace = 8000;
      options.xvfb = c.xvfb;
      Seen s{h.run(script, options), QImage(png)};
      ASSERT_FALSE(s.image.isNull()) << joined(s.run.lines) << s.run.errors.toStdString();
      seen.push_back(s);
    }
    if (c.measure) {
      EXPECT_EQ(c.measure(seen[0]), c.without) << joined(seen[0].run.lines);
      EXPECT_EQ(c.measure(seen[1]), c.withStep) << joined(seen[1].run.lines);
    } else {
      // The field's row and the size estimate below it change, nothing else.
      EXPECT_EQ(bandsThatDiffer(seen[0].image, seen[1].image), c.withStep);
    }
  }
}
