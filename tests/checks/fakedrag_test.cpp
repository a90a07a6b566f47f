// The harness's drag: what a drop receives from it.
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include "checks/FakeDrag.h"
#include "platform/Fs.h"

// Each drag is built from plain URLs and read back through info(), so the URL filter and the
// default fields are checked without a real pointer drag.
TEST(FakeDrag, CarriesExactlyItsFileUrlsAndAllowsEveryOperation) {
  QWidget window;
  QObject source;
  // A name that is not UTF-8 travels by its own bytes.
  const QString odd = Fs::decodeName(QByteArray("/tmp/fx/caf\xe9.jpg"));
  // QList equality compares order too, so `carried` must list the surviving URLs in the order they
  // were given.
  struct Case {
    QList<QUrl> urls;
    QList<QUrl> carried;
  };
  const Case cases[] = {
      {{}, {}},
      {{QUrl::fromLocalFile("/tmp/fx/a b.jpg"), QUrl::fromLocalFile("/tmp/fx/c#1.png")},
       {QUrl::fromLocalFile("/tmp/fx/a b.jpg"), QUrl::fromLocalFile("/tmp/fx/c#1.png")}},
      // Only file URLs are files.
      {{QUrl("https://example.com/x.jpg"), QUrl::fromLocalFile("/tmp/fx/d.mov")},
       {QUrl::fromLocalFile("/tmp/fx/d.mov")}},
  };
  for (const Case& c : cases) {
    const FakeDrag drag(c.urls, &window, &source);
    EXPECT_EQ(drag.info().urls, c.carried);
    EXPECT_TRUE(drag.info().promises.empty());
    EXPECT_EQ(drag.info().allowed, unsigned(DragInfo::every));
    EXPECT_EQ(drag.info().position, QPointF(0, 0));
    EXPECT_EQ(drag.info().source, &source);
    EXPECT_EQ(drag.window(), &window);
  }
  const FakeDrag oddDrag({QUrl::fromLocalFile(odd)}, &window);
  // Stops the test here on an empty list, since front() below needs an element.
  ASSERT_EQ(oddDrag.info().urls.size(), 1);
  // Compared as bytes: a lone 0xE9 before ".jpg" is invalid UTF-8, so a lossy step between URL and
  // path would change it.
  EXPECT_EQ(Fs::encodeName(oddDrag.info().urls.front().toLocalFile()), QByteArray("/tmp/fx/caf\xe9.jpg"));
  EXPECT_EQ(oddDrag.info().source, nullptr);
}

TEST(FakeDrag, ANewDragReplacesTheUrlsOfTheLast) {
  // Stays alive while `second` is built, so the static data() must switch to the newer drag's
  // URLs.
  const FakeDrag first({QUrl::fromLocalFile("/tmp/one.jpg")}, nullptr);
  const FakeDrag second({QUrl::fromLocalFile("/tmp/two.jpg")}, nullptr);
  EXPECT_EQ(DragInfo::fileUrls(FakeDrag::data().data("text/uri-list")),
            QList<QUrl>{QUrl::fromLocalFile("/tmp/two.jpg")});
  // An empty drag must clear the shared data: two.jpg may not linger, nor an empty URL list
  // format.
  const FakeDrag none({}, nullptr);
  EXPECT_TRUE(FakeDrag::data().formats().isEmpty());
}
