/*
 * Pins down when two places are equal: kind and content must both match, so a folder and a tag
 * with the same text differ.
 */
#include "files/Place.h"

#include <gtest/gtest.h>

TEST(Place, Equality) {
  const QUrl a = QUrl::fromLocalFile("/Users/me/Shoot");
  EXPECT_EQ(Place::folder(a), Place::folder(QUrl::fromLocalFile("/Users/me/Shoot")));
  EXPECT_NE(Place::folder(a), Place::folder(QUrl::fromLocalFile("/Users/me/Shoot/")));
  EXPECT_NE(Place::folder(a), Place::tag("/Users/me/Shoot"));
  EXPECT_NE(Place::folder(a), Place::recents());
  EXPECT_NE(Place::tag("Red"), Place::tag("red"));
  // Composed and decomposed é name one tag, though letter case still counts.
  EXPECT_EQ(Place::tag(QString::fromUtf8("Caf\u00e9")), Place::tag(QString::fromUtf8("Cafe\u0301")));
  EXPECT_EQ(Place::recents(), Place::recents());
  EXPECT_EQ(Place::folder(a).url(), a);
  EXPECT_EQ(Place::tag("Red").tagName(), "Red");
  EXPECT_TRUE(Place::recents().isRecents());
}
