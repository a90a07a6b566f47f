// The application without its media modules: the studio folder (pictures, a video) still lists
// and shows, its tiles and facts are asked for, a PDF of a picture is refused, and the script
// runs to its end.
#include <QFileInfo>

#include <gtest/gtest.h>

#include "Studio.h"

TEST(MissingMedia, TheAppListsAndShowsTheFolderAndMakesNoPdf) {
  Studio s;
  LaunchOptions options;
  options.extra.insert(QStringLiteral("ZARURUZ_MEDIA"), s.fx + QStringLiteral("/no-modules"));
  const Launch run = s.run(QStringLiteral("wait 1; state; name clip; wait 1; name vq-b; pdf; "
                                          "there %1; quit")
                               .arg(s.at("vq-b.pdf")),
                           options);
  EXPECT_TRUE(run.ended) << run.errors.toStdString();
  EXPECT_EQ(run.status, 0) << run.errors.toStdString();
  EXPECT_TRUE(run.lines.contains(QStringLiteral("items 7 selected [] online 0"))) << run.lines.join('\n').toStdString();
  EXPECT_TRUE(run.lines.contains("THERE " + s.at("vq-b.pdf") + ": false")) << run.lines.join('\n').toStdString();
  EXPECT_TRUE(run.errors.contains(QStringLiteral("no media module"))) << run.errors.toStdString();
  EXPECT_FALSE(QFileInfo::exists(s.at("vq-b.pdf")));
}
