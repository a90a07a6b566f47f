#pragma once
// One cell of the picture gallery: a rounded picture area with the item's thumbnail, a name
// line with tag dots under it, a play badge with a video's length, a cloud badge for
// online-only files, a selection ring, a more button while the pointer is over the picture,
// a scrub bar for sweeping through a video, and an in-place rename field.
//
// The tile's frame (`frame`) is the picture plus its caption, as the row layout gives it.
// The ring and the name line reach a few points outside that frame, so the widget itself is
// the frame grown by `margins`; everything inside is placed in frame coordinates shifted by
// the margins. Mouse presses are not taken here: they go on to the collection view, which
// selects and drags.
#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "files/Item.h"
#include "thumbs/Probe.h"
#include "thumbs/Scrubber.h"
#include "thumbs/Thumbs.h"

class Badge;
class MoreButton;
class NameField;
class ScrubBar;

class TileView : public QWidget {
public:
  // Heights of the name area under the picture, without and with a folder line.
  static constexpr int caption = 24;
  static constexpr int captionWithFolder = 42;
  // How far the widget reaches beyond the tile frame (ring 6, name line 8).
  static constexpr QMargins margins{8, 6, 8, 8};

  // The name line under the picture.
  class NameView : public QWidget {
  public:
    explicit NameView(QWidget* parent);
    QString name;
    std::optional<QString> folder;
    std::vector<QColor> tags;
    bool on = false;
    double alpha = 1;
    // A frame of the same size changes nothing.
    void place(const QRect& frame);

  protected:
    void paintEvent(QPaintEvent* event) override;
  };

  explicit TileView(QWidget* parent = nullptr);
  ~TileView() override;

  // The thumbnail engine tiles read from (Thumbs::shared() unless set, for tests).
  static inline Thumbs* engine = nullptr;
  static Thumbs& thumbs() { return engine ? *engine : Thumbs::shared(); }
  // Makes the frame source of a scrubbed video (the video file unless set, for tests).
  static inline std::function<std::unique_ptr<Scrubber>(const Item&, double length,
                                                        double longest)>
      scrubbers;

  // Sets the tile frame (in the parent's coordinates); a new size places and fetches again.
  void setFrame(const QRect& frame);
  QRect frame() const { return frame_; }
  using QWidget::show;
  // Shows an item; the same file again keeps its picture and its running load.
  void show(const Item& item, const std::optional<MediaInfo>& info,
            const std::optional<QString>& folder);
  // Clears everything about the item, for another one.
  void prepareForReuse();

  bool selected() const { return selected_; }
  void setSelected(bool on);

  // The shown thumbnail's image, or none.
  std::optional<QImage> image() const;
  // The picture's rectangle in tile-frame coordinates.
  QRectF pictureRect() const { return pic_; }
  // Starts renaming in place; done gets the text, or none when cancelled.
  void edit(std::function<void(std::optional<QString>)> done);
  void finishEdit(std::optional<QString> text);
  bool editing() const { return editor_ != nullptr; }
  // Shows the video frame of a fraction (0-1) of its length.
  void scrub(double fraction);
  void endScrub();
  // What the pointer does at a point of the tile frame.
  void move(const QPointF& at);

  MoreButton* more() const { return more_; }
  // Told the shape of a freshly loaded thumbnail when the media facts give none.
  std::function<void(const Item&, double ratio)> gotShape = [](const Item&, double) {};
  // Called when the picture request has ended.
  std::function<void()> drawn = [] {};

  const std::optional<Item>& item() const { return item_; }
  const std::optional<MediaInfo>& info() const { return info_; }
  const std::optional<Thumb>& thumb() const { return thumb_; }
  bool failed() const { return failed_; }
  // The box shows the finished picture of what it holds now.
  bool finished() const { return !wantedKey_.isEmpty() && wantedKey_ == pictureKey_; }
  int step() const { return step_; }
  bool loading() const { return bool(job_); }
  bool scrubbing() const { return bool(scrub_); }
  Scrubber* scrubber() const { return scrub_.get(); }
  ScrubBar* bar() const { return bar_; }
  Badge* badge() const { return badge_; }
  Badge* cloud() const { return cloud_; }
  NameView* names() const { return names_; }
  NameField* editor() const { return editor_; }
  // The picture's contents as drawn now (thumbnail, video frame or type icon).
  const QImage& contents() const { return contents_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void place();
  void fetch();
  void put(const Thumb& thumb);
  void look();
  void setContents(const QImage& image, bool frame = false);
  void showTypeIcon();
  // Cancels the picture work and forgets the finished picture.
  void dropPicture();
  double scale() const;
  // How the picture of the box is finished for the tile as it is now (on a worker).
  Thumbs::Finish finishing() const;
  // Asks for the finished picture of what the box shows, unless it is at hand.
  void request();
  QPoint offset() const { return {margins.left(), margins.top()}; }

  QRect frame_;
  std::optional<Item> item_;
  std::optional<MediaInfo> info_;
  std::optional<QString> folder_;
  std::optional<Thumb> thumb_;
  Thumbs::Op job_;
  int step_ = 0;
  bool failed_ = false;
  std::unique_ptr<Scrubber> scrub_;
  bool selected_ = false;
  double alpha_ = 1;

  QRectF box_;         // the picture area, tile-frame coordinates
  QRectF pic_;         // where the picture is drawn
  QColor boxColour_;
  QImage contents_;    // what the picture shows
  bool framed_ = false; // contents_ is a scrubbed video frame, finished here when drawn
  QImage drawn_;       // the box with its scrubbed frame as drawn, made once per change
  double drawnDpr_ = 0;
  QSizeF drawnBox_;
  QImage picture_;     // the box with its picture, finished on a worker
  QString pictureKey_; // what picture_ was made for
  QString wantedKey_;  // what the box should show now; empty: nothing to finish
  Thumbs::Op finishing_;
  Thumbs::Op icon_;

  Badge* badge_;
  Badge* cloud_;
  ScrubBar* bar_;
  NameView* names_;
  MoreButton* more_;
  NameField* editor_ = nullptr;
  std::function<void(std::optional<QString>)> editDone_;
};
