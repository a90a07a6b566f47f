#pragma once
// Our own preview window, shared by every pane: pictures at screen size, PDFs a page at a
// time (Page Up and Page Down, or the wheel), videos playing with sound (a still frame when
// they cannot be played), the beginning of a text file. The pane that takes control is
// its data source (how many items, the item at an index) and its delegate (keys, the zoom
// origin, the transition picture), given as closures; the window asks again whenever it is
// told to reload. Rendering runs on a background queue; a late picture for an item no longer
// shown is dropped. Online-only items are shown from a thumbnail already in memory and never
// read.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "files/Item.h"

class QKeyEvent;
class QLabel;
class Player;
class QPlainTextEdit;
class QPropertyAnimation;
class Thumbs;

class QuickLook : public QWidget {
public:
  // One previewed item.
  struct Look {
    Item item;
    std::optional<QString> previewItemURL;  // the path to show: the item's own, none when online only
    QString previewItemTitle;
    std::optional<QImage> picture;  // an online-only item's small preview, from memory

    // The preview of the item; an online-only one takes the largest thumbnail the engine
    // holds in memory (reading nothing).
    static Look make(const Item& item);
    static Look make(const Item& item, const Thumbs& thumbs);
  };

  // What the window shows for a path: a picture or a text.
  struct Preview {
    std::optional<QImage> picture;
    std::optional<QString> text;
    int pages = 0;          // a document's pages; 0 for anything else
    bool playable = false;  // a video in a regular file that is on this disk: the player may open it
  };

  // The controlling pane's answers.
  struct Control {
    QPointer<QObject> owner;  // control ends when it is destroyed
    std::function<int()> numberOfPreviewItems;
    std::function<std::optional<Look>(int index)> previewItemAt;
    std::function<bool(QKeyEvent*)> handle;                 // true when the pane used the key
    std::function<QRect(const Look&)> sourceFrameOnScreen;  // empty: no zoom
    std::function<std::optional<QImage>(const Look&)> transitionImage;
    std::function<void()> loaded;  // what loading() counted has ended
  };

  // The shared window, made on first use.
  static QuickLook* shared();
  // The shared window when it has been made.
  static QuickLook* existing();

  // The pane's beginPreviewPanelControl.
  void setControl(Control control);
  QObject* controller() const { return control_.owner.data(); }
  // Asks the controller again and shows the item at the current index.
  void reloadData();
  int currentIndex() const { return index_; }
  void setCurrentIndex(int index);
  // Shown and brought to the front, keyboard to it.
  void makeKeyAndOrderFront();
  void orderOut();

  const std::optional<Look>& current() const { return look_; }
  QString shownTitle() const;
  QImage shownPicture() const { return picture_; }
  std::optional<QString> shownText() const { return text_; }
  // The document page shown (0-based) and how many it has (0: no document).
  int shownPage() const { return page_; }
  int shownPages() const { return pages_; }
  // A video is playing in place of its still.
  bool playing() const;
  // Shown, and still zooming in or making the preview of what it shows.
  bool loading() const;
  // Runs whenever a rendered picture (not a stand-in) has been painted.
  std::function<void()> painted;

  // What the window shows for a path, the picture fitted into longest × longest pixels; of a
  // document, the page given (0-based, kept within its pages). Any thread; reads with
  // downloading switched off.
  static Preview render(const QString& path, int longest, int page = 0);
  // The longest side a preview is made for: the screen's, in pixels.
  int screenLongest() const;
  static QString onlineSuffix() { return QStringLiteral(" (online only, small preview)"); }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  explicit QuickLook(QWidget* parent = nullptr);
  ~QuickLook() override;
  void showLook(std::optional<Look> look);
  // Renders the current look's page in the background; the latest turn's result is shown.
  void renderShown();
  void turnPage(int by);
  void playShown();
  void stopPlaying();
  QRect content() const;
  void layOut();
  void place(const QRect& from);
  // What loading() counts has ended: the controller hears of it.
  void loaded();

  Control control_;
  int index_ = 0;
  std::optional<Look> look_;
  QImage picture_;
  bool stand_ = false;  // the picture is a stand-in until the real one arrives
  bool reportPaint_ = false;
  std::optional<QString> text_;
  QPlainTextEdit* textView_;
  std::uint64_t turn_ = 0;
  bool rendering_ = false;  // the preview of this turn is being made
  QPointer<QPropertyAnimation> zoom_;
  int page_ = 0, pages_ = 0;
  int wheel_ = 0;                   // wheel turns not yet a whole page
  std::unique_ptr<Player> player_;  // made when a video is first shown
  bool playable_ = false;           // the video shown may be played
  bool stopped_ = false;            // it was stopped before the video shown had ended
};
