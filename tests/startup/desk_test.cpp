// The conversion sheet: its controls by format, the size fields, and the estimate line with
// its debounce and stale answers.
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "views/ConvertDesk.h"
#include "files/Prefs.h"
#include "platform/Queues.h"
#include "print.h"
#include "common/Wait.h"

namespace {

// Every estimate asked for is done, and the answers it posted are delivered.
void answered() {
  // The drain comes first because the answers are posted while the queue works; turning the event
  // loop before it could miss the last one. A failed drain returns from this helper only, so the
  // calling test goes on to its own checks.
  ASSERT_TRUE(ConvertDesk::queue().drain(30000));
  QCoreApplication::processEvents();
}

// Waits until the line no longer reads `from`, at most a few seconds.
QString settled(ConvertDesk& desk, const QString& from = QStringLiteral("Working out the size…")) {
  // The result of the wait is not checked here: after a time-out the old text is returned, and the
  // caller's comparison is what fails.
  Wait::until([&] { return desk.sizeText() != from; });
  return desk.sizeText();
}

// The stored choices and the encoder paths are shared by the whole process, so each test starts
// from cleared settings and puts the paths back when it ends.
struct DeskTest : ::testing::Test {
  QTemporaryDir dir;
  std::vector<QString> savedPaths = Convert::cwebpPaths();

  void SetUp() override {
    Prefs::store().remove("format");
    Prefs::store().remove("quality");
  }
  void TearDown() override {
    Convert::cwebpPaths() = savedPaths;
    // The temporary folder goes with the fixture, after this step, so estimates still queued are
    // given time to finish while their pictures exist.
    ConvertDesk::queue().drain(10000);
  }
  // Writes a real picture in two colours and returns its item. The ending of `name` decides the
  // file format, and using a name again within one test overwrites the earlier file.
  Item picture(const QString& name, int w = 64, int h = 48) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(40, 120, 200));
    p.fillRect(QRect(0, 0, w / 2, h / 2), QColor(230, 200, 20));
    p.end();
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return *Item::init(path);
  }
  std::vector<QWidget*> shown(ConvertDesk& desk) {
    std::vector<QWidget*> out;
    // isHidden() is asked rather than isVisible(): these desks are never shown, so isVisible()
    // would be false for every row, while isHidden() is true only for rows that were hidden
    // themselves.
    for (QWidget* w : desk.sizeRows())
      if (!w->isHidden()) out.push_back(w);
    return out;
  }
};

}  // namespace

TEST_F(DeskTest, TheLineGivesSizeAndBytesAndNamesTheFirstOfSeveral) {
  ConvertDesk one({picture("cover.png", 64, 48)});
  EXPECT_EQ(one.sizeText(), "Working out the size…");
  const QString single = settled(one);
  EXPECT_TRUE(QRegularExpression("^64 × 48 px, about [0-9.,]+ (bytes?|KB)$").match(single).hasMatch())
      << single.toStdString();

  ConvertDesk three({picture("cover.png"), picture("b.png"), picture("c.png")});
  const QString several = settled(three);
  EXPECT_TRUE(several.startsWith("64 × 48 px, about ")) << several.toStdString();
  EXPECT_TRUE(several.endsWith(" for cover.png, the first of 3")) << several.toStdString();

  // The line for several pictures is long: it takes a second line rather than losing its end.
  one.size()->setFixedWidth(300);
  // The break takes the place of a space, so turning it back into one must give the whole line
  // again; a shortened line would fail the comparison below.
  three.size()->setFixedWidth(300);
  EXPECT_EQ(one.size()->text(), single);
  EXPECT_EQ(three.size()->text().split('\n').size(), 2) << three.size()->text().toStdString();
  EXPECT_EQ(three.size()->text().replace('\n', ' '), several);

  // A size limit shrinks the estimate for the resizable formats.
  one.width()->setText("32");
  // The height follows from the picture's proportions: 48 × 32 / 64 = 24. Waiting for a text other
  // than `single` skips the estimate made before the limit.
  EXPECT_TRUE(settled(one, single).startsWith("32 × 24 px")) << one.sizeText().toStdString();
}

TEST(DeskLine, LongLinesBreakAtASpaceAndShortenOnlyTheirSecondLine) {
  // One unit a character, ten to a line.
  const auto measure = [](const QString& t) { return double(t.size()); };
  struct Case {
    QString text;
    QString shown;
  };
  // With a width of 10, "64 px for" (9) fits and the 15 characters left are cut in the middle to
  // "a-l…me.png": 3 + 1 + 6 = 10. A text of exactly 10 stays whole. With no space, the single line
  // is cut in the same way.
  const Case cases[] = {
      {"64 px", "64 px"},
      {"1234567890", "1234567890"},
      {"64 px, about 3 KB", "64 px,\nabout 3 KB"},
      {"64 px for a-long-name.png", "64 px for\na-l…me.png"},
      {"abcdefghijklmnop", "abc…klmnop"},  // no space to break at
  };
  for (const Case& c : cases) {
    const QString shown = ConvertDesk::fitted(c.text, 10, measure);
    EXPECT_EQ(shown, c.shown) << c.text.toStdString();
    for (const QString& line : shown.split('\n')) EXPECT_LE(line.size(), 10) << shown.toStdString();
  }
}

TEST_F(DeskTest, EachFormatShowsItsOwnControls) {
  ConvertDesk desk({picture("a.png")});
  struct Case {
    const char* format;
    bool rows;
    bool slider;
  };
  // JPEG comes last because the checks after the loop go on from it: they need a format whose
  // slider is enabled.
  for (const Case& c : {Case{"PNG", true, false}, Case{"AVIF", false, true}, Case{"HEIC", false, true},
                        Case{"TIFF", false, false}, Case{"JPEG", true, true}}) {
    desk.pop()->setCurrentText(c.format);
    // The size rows are shown or hidden together: six widgets or none.
    EXPECT_EQ(shown(desk).size(), c.rows ? 6u : 0u) << c.format;
    EXPECT_EQ(desk.slider()->isEnabled(), c.slider) << c.format;
    EXPECT_EQ(desk.amount()->isEnabled(), c.slider) << c.format;
  }
  // The slider's quality shows beside it as it moves.
  EXPECT_EQ(desk.amount()->text(), "85%");
  desk.slider()->setValue(desk.slider()->minimum());
  EXPECT_EQ(desk.amount()->text(), "30%");
  // Without the size rows no limit is given, whatever the fields hold.
  desk.width()->setText("100");
  desk.pop()->setCurrentText("TIFF");
  EXPECT_EQ(desk.maxW(), std::nullopt);
  // The field keeps its text while its row is hidden, so going back to PNG brings the limit of 100
  // back.
  desk.pop()->setCurrentText("PNG");
  EXPECT_EQ(desk.maxW(), 100);
}

TEST_F(DeskTest, StoredChoicesAreTakenWhenTheyAreUsable) {
  // A path where no file exists leaves no encoder to be found, whatever is installed on the
  // machine. TearDown restores the list.
  Convert::cwebpPaths() = {dir.filePath("no-cwebp")};
  struct Case {
    QVariant format;
    QVariant quality;
    QString expectFormat;
    double expectQuality;
  };
  // Each stored value is judged by itself: an unknown format falls back to JPEG, a quality that is
  // not a number to 0.85, and a number below the range is raised to 0.3.
  const Case cases[] = {
      {QVariant(), QVariant(), "JPEG", 0.85},
      {QString("PNG"), 0.5, "PNG", 0.5},
      {QString("WebP"), QString("high"), "JPEG", 0.85},  // no encoder: WebP is not offered
      {QString("Bitmap"), 0.1, "JPEG", 0.3},             // the slider keeps to its range
  };
  for (const Case& c : cases) {
    // An invalid QVariant stands for a missing key. The key is removed, as the value from the case
    // before would otherwise still be stored. The desk reads the store when it is made, so this
    // has to come first.
    c.format.isValid() ? Prefs::store().setValue("format", c.format) : Prefs::store().remove("format");
    c.quality.isValid() ? Prefs::store().setValue("quality", c.quality) : Prefs::store().remove("quality");
    ConvertDesk desk({picture("a.png")});
    EXPECT_EQ(desk.pop()->currentText(), c.expectFormat);
    EXPECT_DOUBLE_EQ(desk.quality(), c.expectQuality);
    EXPECT_EQ(desk.pop()->findText("WebP"), -1);
  }
  ConvertDesk desk({picture("a.png")});
  // Quality is the slider's value divided by its maximum. Without the conversion to double this
  // would be a whole-number division and give 0.
  EXPECT_DOUBLE_EQ(double(desk.slider()->minimum()) / desk.slider()->maximum(), 0.3);
}

TEST_F(DeskTest, SizeFieldsKeepToFiveDigitsAndZeroMeansNoLimit) {
  struct Typed {
    QString text;
    bool accepted;
  };
  // The check on typing looks at the kind of character and the length: digits of other scripts
  // pass here, though number() below reads them as no limit.
  for (const Typed& t : {Typed{"", true}, Typed{"12345", true}, Typed{"123456", false}, Typed{"12a", false},
                         Typed{"-1", false}, Typed{"1 2", false}, Typed{"١٢", true}})
    EXPECT_EQ(Digits::accepts(t.text), t.accepted) << t.text.toStdString();

  struct Read {
    QString text;
    std::optional<int> value;
  };
  // Leading zeros are dropped, so "007" gives 7, and a value of zero counts as no limit, just like
  // an empty field.
  for (const Read& r : {Read{"", std::nullopt}, Read{"0000", std::nullopt}, Read{"007", 7}, Read{"99999", 99999},
                        Read{"١٢", std::nullopt}})
    EXPECT_EQ(ConvertDesk::number(r.text), r.value) << r.text.toStdString();

  // Typing into the field goes through the same check.
  ConvertDesk desk({picture("a.png")});
  desk.width()->setFocus();
  // insert() is used because it validates its result as typing does, while setText() would bypass
  // a validator. The sixth digit would make "123456", which is refused, so the field keeps its
  // five.
  desk.width()->insert("12345");
  desk.width()->insert("6");
  EXPECT_EQ(desk.width()->text(), "12345");
}

TEST_F(DeskTest, ABurstOfChangesAsksOnceForTheLastSettings) {
  const Item item = picture("a.png", 300, 200);
  ConvertDesk desk({item});
  settled(desk);
  EXPECT_EQ(desk.asked(), 1);
  const QString before = desk.sizeText();

  int estimated = 0;
  // Connected only after the first estimate has settled, so the count covers the burst alone.
  QObject::connect(&desk, &ConvertDesk::estimated, [&] { ++estimated; });
  EXPECT_FALSE(desk.estimating());
  // The event loop does not turn between these two changes, so the pause cannot run out after the
  // first: `asked` goes from 1 to 2, not to 3.
  desk.pop()->setCurrentText("PNG");
  desk.pop()->setCurrentText("TIFF");
  // The earlier estimate stays until the new one arrives.
  EXPECT_EQ(desk.sizeText(), before);
  EXPECT_TRUE(desk.estimating());
  ASSERT_TRUE(Wait::until([&] { return desk.asked() == 2; }));
  answered();
  EXPECT_EQ(desk.asked(), 2);
  EXPECT_FALSE(desk.estimating());
  EXPECT_EQ(estimated, 1);
  const Convert::Picture full = Convert::full(item);
  // The expected line is worked out directly for TIFF, the last format chosen, so an answer for
  // the PNG passed over on the way would not match.
  const QString tiff =
      ConvertDesk::line(Convert::estimate(full, Convert::Format::tiff, desk.quality(), {}, {}), {item});
  EXPECT_EQ(desk.sizeText(), tiff);
}

TEST_F(DeskTest, AStoppedDeskShowsNoMoreAnswers) {
  ConvertDesk waiting({picture("a.png")});
  EXPECT_TRUE(waiting.estimating());
  waiting.stop();  // before the quarter second is over
  EXPECT_FALSE(waiting.estimating());
  // The queue is held busy, so the second desk's estimate is queued when it is stopped.
  QSemaphore gate;
  // The job waits on a semaphore that lives in this test, so it has to be released and the queue
  // drained before the test returns; answered() does the draining.
  ConvertDesk::queue().async([&gate] { gate.acquire(); });
  ConvertDesk queued({picture("b.png")});
  // Its pause started after the stopped desk's, so that one's is over too.
  ASSERT_TRUE(Wait::until([&] { return queued.asked() == 1; }));
  // The estimate has been asked for but cannot have run yet. Its answer comes after the stop, so
  // the desk itself has to ignore it.
  queued.stop();
  gate.release();
  answered();
  EXPECT_EQ(waiting.sizeText(), "Working out the size…");
  // Zero shows that stopping during the pause cancels the request itself, not just its answer.
  EXPECT_EQ(waiting.asked(), 0);
  EXPECT_EQ(queued.sizeText(), "Working out the size…");

  // A desk that goes away with an estimate queued is simply not told.
  auto* gone = new ConvertDesk({picture("c.png")});
  ASSERT_TRUE(Wait::until([&] { return gone->asked() == 1; }));
  delete gone;
  answered();
}

TEST_F(DeskTest, AnUnreadablePictureSaysSoAndStaysUsable) {
  QFile broken(dir.filePath("broken.jpg"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture at all");
  broken.close();
  ConvertDesk desk({*Item::init(dir.filePath("broken.jpg"))});
  EXPECT_EQ(settled(desk), "The size cannot be worked out for this picture.");
  EXPECT_FALSE(desk.estimating());
  EXPECT_EQ(desk.format(), Convert::Format::jpeg);
  EXPECT_TRUE(desk.pop()->isEnabled());
}

TEST_F(DeskTest, TheSheetSaysWhatItConvertsAndOffersConvertThenCancel) {
  QWidget window;
  window.resize(700, 500);
  window.show();
  struct Case {
    std::vector<Item> items;
    QString message;
  };
  const Case cases[] = {{{picture("cover.png")}, "Convert cover.png"},
                        {{picture("cover.png"), picture("b.png")}, "Convert 2 pictures"}};
  for (const Case& c : cases) {
    // No handler is given here, so the sheet must also be able to end, by reject() below, with
    // nobody to tell.
    QDialog* sheet = ConvertDesk::sheet(&window, c.items, nullptr);
    auto* message = sheet->findChild<QLabel*>("message");
    auto* informative = sheet->findChild<QLabel*>("informative");
    ASSERT_TRUE(message && informative);
    EXPECT_EQ(message->text(), c.message);
    EXPECT_EQ(informative->text(), "A copy is saved beside the original. The original stays as it is.");
    EXPECT_EQ(sheet->windowTitle(), "");  // a sheet has no title of its own
    QStringList buttons;
    QString fallback;
    for (auto* b : sheet->findChildren<QPushButton*>()) {
      buttons << b->text();
      if (b->isDefault()) fallback = b->text();
    }
    // The list compares order as well as names, and findChildren() follows the order of the child
    // objects, so adding the buttons the other way round fails here.
    EXPECT_EQ(buttons, QStringList({"Convert", "Cancel"}));
    EXPECT_EQ(fallback, "Convert");
    sheet->reject();
  }
}

TEST_F(DeskTest, TheSheetIsWindowModalAndReportsTheAnswer) {
  QWidget window;
  window.resize(700, 500);
  window.show();
  // Left empty until the handler runs, so a handler that is never called can be told from one that
  // reports false.
  std::optional<bool> answer;
  std::optional<Convert::Format> chosen;
  QDialog* sheet = ConvertDesk::sheet(&window, {picture("cover.png", 640, 480), picture("b.png")},
                                      [&](ConvertDesk& desk, bool convert) {
                                        answer = convert;
                                        chosen = desk.format();
                                      });
  // Opened without waiting: we are here while it shows.
  ASSERT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  auto* desk = sheet->findChild<ConvertDesk*>("desk");
  ASSERT_TRUE(desk);
  settled(*desk);
  desk->pop()->setCurrentText("PNG");
  // The text passed is still the JPEG estimate, which stays until the new one arrives, so this
  // waits for the PNG line before the sheet is grabbed.
  settled(*desk, desk->sizeText());
  answered();
  const QString out = QStringLiteral(ZR_BINARY_DIR) + "/grabs";
  QDir().mkpath(out);
  // The picture is for looking at: only the saving is checked, not what it shows.
  EXPECT_TRUE(sheet->grab().save(out + "/convert-sheet.png"));
  const int turn = desk->turn();
  sheet->accept();
  // No events are processed after accept(), so the handler has to be called before accept()
  // returns.
  EXPECT_EQ(answer, true);
  EXPECT_EQ(chosen, Convert::Format::png);
  // The desk is still read after its sheet has ended, so the sheet must not delete it at once on
  // closing.
  EXPECT_GT(desk->turn(), turn);  // stopped when it ended
}
