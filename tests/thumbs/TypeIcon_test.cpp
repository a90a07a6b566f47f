// Type icons come from the theme folders directly, on any thread.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QThread>

#include <future>

#include "Fixtures.h"
#include "thumbs/TypeIcon.h"

namespace {

// Writes a square bitmap at base/rest, making the folders first, and returns the joined path in
// the form the tests compare with the lookup's answer.
QString icon(const QString& base, const QString& rest, int side) {
  const QString path = base + "/" + rest;
  QDir().mkpath(QFileInfo(path).path());
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(Qt::red);
  image.save(path);
  return path;
}

}  // namespace

TEST(TypeIcon, TheFirstThemeWithTheNameGivesItsLargestBitmap) {
  const QString one = fixtures::path("icons-one"), two = fixtures::path("icons-two");
  icon(one, "Own/48x48/mimetypes/image-x-generic.png", 48);
  const QString big = icon(two, "Own/256x256/mimetypes/image-x-generic.png", 256);
  const QString fallback = icon(one, "Plain/512x512/mimetypes/image-x-generic.png", 512);
  const QString text = icon(one, "Plain/64x64/mimetypes/text-x-generic.png", 64);
  const QStringList bases{one, two};
  const QStringList themes{"Own", "Plain"};
  // Theme order comes before size: the 512 bitmap in Plain loses to Own. Within a theme size comes
  // before folder order, so 256 in the second base wins.
  EXPECT_EQ(TypeIcon::file("image-x-generic", themes, bases), big) << "256 in the second folder beats 48";
  EXPECT_EQ(TypeIcon::file("image-x-generic", {"Plain", "Own"}, bases), fallback);
  EXPECT_EQ(TypeIcon::file("text-x-generic", themes, bases), text) << "a later theme fills a gap";
  EXPECT_EQ(TypeIcon::file("audio-x-generic", themes, bases), std::nullopt);
  EXPECT_EQ(TypeIcon::file("", themes, bases), std::nullopt);
}

TEST(TypeIcon, AWorkerGetsTheSameIconAsTheMainThread) {
  // The launch policy forces a separate thread; the default one could defer the call to get() on
  // this thread. Waiting for the result first keeps the two lookups from overlapping.
  auto elsewhere = std::async(std::launch::async, [] { return TypeIcon::image("xyz-unknown"); });
  const QImage there = elsewhere.get();
  const QImage here = TypeIcon::image("xyz-unknown");
  // Two null images compare equal, so without this check the comparison could pass with no icon at
  // all.
  ASSERT_FALSE(there.isNull());
  EXPECT_EQ(there, here);
  EXPECT_GE(std::max(there.width(), there.height()), 256);
}
