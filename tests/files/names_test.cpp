/*
 * Exercises the naming rules on plain strings: splitting off an extension, finding a name that is
 * not taken, shortening to the byte limit, accepting typed names and cutting long ones in the
 * middle. Clashes and text width are supplied as functions, so a set of names and a character
 * count are enough and no folder or font is needed. The raw-byte case gets its input from
 * Fs::decodeName, which ties the byte count here to the way undecodable names are held.
 */
#include "files/Names.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/Fs.h"

namespace {
// The set is captured by value, so a braced temporary may be passed straight in.
auto takenFrom(std::set<QString> names) {
  return [names](const QString& n) { return names.count(n) > 0; };
}
}  // namespace

// The extension starts at the last dot, or at ".tar" when that still leaves a base: "site.tar.bz2"
// gives ".tar.bz2", but ".tar.gz" gives only ".gz". A leading dot, a trailing dot or a space after
// the dot makes no extension, and a folder name is kept whole.
TEST(Names, Split) {
  struct Case {
    QString name;
    bool folder;
    QString base, ext;
  } cases[] = {
      {"photo.JPG", false, "photo", ".JPG"},         {"archive.TAR.GZ", false, "archive", ".TAR.GZ"},
      {"site.tar.bz2", false, "site", ".tar.bz2"},   {".tar.gz", false, ".tar", ".gz"},
      {".profile", false, ".profile", ""},           {"notes.", false, "notes.", ""},
      {"Scan 2. final", false, "Scan 2. final", ""}, {"a.b.c", false, "a.b", ".c"},
      {"Shoot 2024.05", true, "Shoot 2024.05", ""},  {"plain", false, "plain", ""},
  };
  for (const Case& c : cases) {
    auto [base, ext] = Names::split(c.name, c.folder);
    EXPECT_EQ(base, c.base) << c.name.toStdString();
    EXPECT_EQ(ext, c.ext) << c.name.toStdString();
  }
}

TEST(Names, FreeAndDuplicate) {
  EXPECT_EQ(Names::free("photo.jpg", false, takenFrom({})), "photo.jpg");
  // Numbering starts at 2 and skips taken numbers.
  EXPECT_EQ(Names::free("photo.jpg", false, takenFrom({"photo.jpg", "photo 2.jpg"})), "photo 3.jpg");
  // A folder has no extension, so the number goes after ".05".
  EXPECT_EQ(Names::free("Shoot 2024.05", true, takenFrom({"Shoot 2024.05"})), "Shoot 2024.05 2");
  EXPECT_EQ(Names::free("site.tar.gz", false, takenFrom({"site.tar.gz"})), "site 2.tar.gz");
  EXPECT_EQ(Names::duplicate("photo.jpg", false, takenFrom({})), "photo copy.jpg");
  EXPECT_EQ(Names::duplicate("photo.jpg", false, takenFrom({"photo copy.jpg"})), "photo copy 2.jpg");
  EXPECT_EQ(Names::duplicate("Clients", true, takenFrom({})), "Clients copy");
}

TEST(Names, FitKeepsNamesUnder256BytesByWholeCharacters) {
  const QString ascii(255, 'a');
  // The six bytes of " 2.jpg" leave room for 249 of the 255 letters.
  const QString fitted = Names::fit(ascii, " 2.jpg");
  EXPECT_EQ(Names::byteLength(fitted), 255);
  EXPECT_TRUE(fitted.endsWith(" 2.jpg"));

  // é is two bytes and "e" + combining acute is one character of three bytes: neither is split.
  for (const QString& ch : {QString::fromUtf8("é"), QString::fromUtf8("e\u0301")}) {
    QString base;
    while (Names::byteLength(base) < 255) base += ch;
    // For é, 249 bytes hold 124 whole characters, giving 254 in all; for the three-byte one, 83
    // fit exactly, giving 255.
    const QString out = Names::fit(base, " 2.jpg");
    EXPECT_LT(Names::byteLength(out), 256);
    EXPECT_TRUE(out.chopped(6).endsWith(ch)) << out.toStdString();
    EXPECT_EQ(out.chopped(6).size() % ch.size(), 0);
  }
  // A raw byte of a name that is not UTF-8 counts as one byte.
  const QString raw = Fs::decodeName(QByteArray(254, 'a') + "\xe9");
  EXPECT_EQ(Names::byteLength(raw), 255);
  EXPECT_EQ(Names::fit(raw, ""), raw);
  // With no base to shorten, an overlong ending comes back untouched.
  EXPECT_EQ(Names::fit("", QString(300, 'x')), QString(300, 'x'));
}

TEST(Names, Cleaned) {
  struct Case {
    QString typed;
    bool dotAllowed;
    std::optional<QString> out;
  } cases[] = {
      {"  a:b c \t\n", false, QString("a:b c")},  // ":" is an ordinary character on Linux
      {QString::fromUtf8("\u3000name\u2028"), false, QString("name")},
      {"a/b", false, std::nullopt},  // a slash can never be part of a name
      {"", false, std::nullopt},
      {"   ", false, std::nullopt},
      {".", true, std::nullopt},
      {"..", true, std::nullopt},
      {"a\nb", false, std::nullopt},
      {QString("a") + QChar(0) + "b", false, std::nullopt},
      {".env", false, std::nullopt},
      {".env", true, QString(".env")},
      {QString(256, 'x'), false, std::nullopt},
      {QString(255, 'x'), false, QString(255, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(Names::cleaned(c.typed, c.dotAllowed), c.out) << c.typed.toStdString();
}

TEST(Names, ShownIsTheNameItself) { EXPECT_EQ(Names::shown("2024:05:01 shoot"), "2024:05:01 shoot"); }

TEST(Names, Middle) {
  auto width = [](const QString& s) { return double(s.size()); };  // one unit a code unit
  EXPECT_EQ(Names::middle("short", 10, width), "short");
  EXPECT_EQ(Names::middle("abcd", 2, width), QString::fromUtf8("abc…"));
  const QString name = "Holiday in the mountains 2024 - IMG_0042.jpg";
  for (double w : {10.0, 20.0, 30.0, 43.0}) {
    const QString out = Names::middle(name, w, width);
    EXPECT_LE(out.size(), w) << out.toStdString();
    const qsizetype cut = out.indexOf(QChar(0x2026));
    ASSERT_GT(cut, 0);
    EXPECT_LE(out.size() - cut - 1, 13);  // the tail holds at most 13 characters
    EXPECT_TRUE(name.startsWith(out.left(cut)));
    EXPECT_TRUE(name.endsWith(out.mid(cut + 1)));
  }
  // 16 characters, the ellipsis and a 13-character tail make exactly 30.
  EXPECT_EQ(Names::middle(name, 30, width), QString::fromUtf8("Holiday in the m… IMG_0042.jpg"));
  // Measured calls stay logarithmic.
  int calls = 0;
  Names::middle(QString(1000, 'x'), 50, [&](const QString& s) {
    ++calls;
    return double(s.size());
  });
  // Halving 1000 characters takes about 10 measurements, so 12 leaves little slack.
  EXPECT_LE(calls, 12);
}
