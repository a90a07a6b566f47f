#pragma once
// One cell of the picture gallery: a rounded picture area with the item's thumbnail, a name
// line with tag dots under it, a play badge with a video's length, a cloud badge for
// online-only files, a selection ring, a more button while the pointer is over the picture,
// a scrub bar for sweeping through a video, and an in-place rename field.
//
// A tile is no widget of its own: its host (the gallery's viewport) paints it with `paint`
// among its neighbours and hands it the pointer with `move` and `leave`. Only the parts that
// live take widgets, children of the host: the more button while it shows and the rename
// field while it is open.
//
// The tile's frame (`frame`) is the picture plus its caption in the host's coordinates, as
// the row layout gives it. The ring and the name line reach a few points outside that frame
// (`area` is the frame grown by `margins`). Everything inside is placed in frame coordinates.
#include <QImage>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QGlyphRun>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "files/Item.h"
#include "kit/NameField.h"
#include "thumbs/Probe.h"
#include "thumbs/Scrubber.h"
#include "thumbs/Thumbs.h"
#include "views/Badge.h"
#include "views/MoreButton.h"
#include "views/ScrubBar.h"

class QPainter;
class QWidget;

class TileView : public QObject {
  // Assistive technology finds tiles by their class name.
  Q_OBJECT

public:
  // Heights of the name area under the picture, without and with a folder line.
  static constexpr int caption = 24;
  static constexpr int captionWithFolder = 42;
  // How far the tile reaches beyond its frame (ring 6, name line 8).
  static constexpr QMargins margins{8, 6, 8, 8};

  // The name line under the picture.
  class NameView {
  public:
    QString name;
    std::optional<QString> folder;
    std::vector<QColor> tags;
    bool on = false;
    bool visible = true;
    QRectF frame;  // in the tile's frame coordinates
    // Fits the name to the frame; run after a change of name, tags, look or frame.
    void lay();
    // Paints the line at its frame in the colours of the host's appearance.
    void paint(QPainter& p, const QWidget* host) const;

  private:
    QString shown_;  // the name as it fits
    double width_ = 0;
    // The lines shaped once, so painting only places glyphs.
    QList<QGlyphRun> text_, folderText_;
    // What the lines were laid out for: laying out again with the same is skipped.
    struct For {
      QString name;
      std::optional<QString> folder;
      int dots = 0;
      bool on = false;
      double width = -1;
      bool operator==(const For&) const = default;
    } laid_;
  };

  // Makes the frame source of a scrubbed video; the real one reads the video file.
  using Scrubbers = std::function<std::unique_ptr<Scrubber>(const Item&, double length, double longest)>;
  static std::unique_ptr<Scrubber> videoFrames(const Item& item, double length, double longest);

  // What a tile reads through; the defaults are the real ones.
  struct Services {
    std::function<Thumbs&()> thumbs = &Thumbs::shared;  // the thumbnail engine, asked when first used
    Scrubbers scrubbers = videoFrames;
  };

  // host: the widget that paints the tile and holds its live widgets.
  TileView(QWidget* host, Services services);
  ~TileView() override;

  QWidget* host() const { return host_; }
  // Makes, ahead of need, the thumbnail and the finished picture a tile of this frame showing
  // the item would ask for, so it has them at once when it comes on screen.
  static Thumbs::Op prefetch(Thumbs& thumbs, const QWidget* host, const QRect& frame, const Item& item,
                             const std::optional<MediaInfo>& info, const std::optional<QString>& folder);
  // Sets the tile frame (in the host's coordinates); a new size places and fetches again.
  void setFrame(const QRect& frame);
  QRect frame() const { return frame_; }
  // What the tile paints over: the frame grown by the margins.
  QRect area() const { return frame_.marginsAdded(margins); }
  // Shown tiles are painted by their host; hidden ones wait to be reused.
  bool isVisible() const { return visible_; }
  void setVisible(bool on);
  // Paints the tile at its frame; the painter is in host coordinates.
  void paint(QPainter& p) const;
  // The part of the host that paint() covers with opaque pixels on a screen of dpr pixels per
  // point, so the host need not paint its ground there: the box less its round corners, or
  // nothing.
  QRegion cover(double dpr) const;
  // Asks the host to paint the tile again.
  void update() const;
  // A point of the tile's frame in another widget's, or the screen's, coordinates.
  QPoint mapTo(const QWidget* other, const QPoint& at) const;
  QPoint mapToGlobal(const QPoint& at) const;

  // Shows an item; the same file again keeps its picture and its running load.
  void show(const Item& item, const std::optional<MediaInfo>& info, const std::optional<QString>& folder);
  // Clears everything about the item, for another one.
  void prepareForReuse();

  bool selected() const { return selected_; }
  void setSelected(bool on);
  // The appearance changed: colours are resolved again.
  void restyle();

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
  // The pointer moved to a point of the tile frame; it left the tile.
  void move(const QPointF& at);
  void leave();

  MoreButton* more() const { return more_; }
  // Told the shape of a freshly loaded thumbnail when the media facts give none.
  std::function<void(const Item&, double ratio)> gotShape = [](const Item&, double) {};
  // Called when the picture request has ended.
  std::function<void()> drawn = [] {};
  // Called when a piece of the work busy() counts has ended, whatever it gave.
  std::function<void()> ended = [] {};
  // What an assistive technology's press does (the gallery selects the tile).
  std::function<void()> press = [] {};
  // Asks for a part of the host to be painted again (the host's update unless set; the
  // gallery repaints its whole viewport at once while it lays tiles out).
  std::function<void(const QRect&)> repaint;

  const std::optional<Item>& item() const { return item_; }
  const std::optional<MediaInfo>& info() const { return info_; }
  const std::optional<Thumb>& thumb() const { return thumb_; }
  bool failed() const { return failed_; }
  // The box shows the finished picture of what it holds now.
  bool finished() const { return !wantedKey_.isEmpty() && wantedKey_ == pictureKey_; }
  int step() const { return step_; }
  bool loading() const { return bool(job_); }
  // Work for what the tile shows is on its way: the thumbnail, the type icon in its place,
  // the finished picture of the box, or a scrubbed frame.
  bool busy() const;
  bool scrubbing() const { return bool(scrub_); }
  Scrubber* scrubber() const { return scrub_.get(); }
  const ScrubBar* bar() const { return &bar_; }
  const Badge* badge() const { return &badge_; }
  const Badge* cloud() const { return &cloud_; }
  const NameView* names() const { return &names_; }
  NameField* editor() const { return editor_; }
  double alpha() const { return alpha_; }
  QString accessibleName() const { return label_; }
  QString toolTip() const { return item_ ? item_->name : QString(); }
  // The picture's contents as drawn now (thumbnail, video frame or type icon).
  const QImage& contents() const { return contents_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void place();
  void placeWidgets();
  // Whether the box as paint() draws it hides everything under it but its round corners.
  bool opaque() const;
  void fetch();
  void put(const Thumb& thumb);
  void look();
  void setContents(const QImage& image, bool frame = false);
  void showTypeIcon();
  // Cancels the picture work and forgets the finished picture.
  void dropPicture();
  double scale() const;
  // The thumbnail bucket a tile of a frame asks for.
  static int stepFor(const QSize& frame, double dpr);
  double pictureHeight() const;
  // How the picture of the box is finished for the tile as it is now (on a worker).
  Thumbs::Finish finishing() const;
  // Asks for the finished picture of what the box shows, unless it is at hand.
  void request();

  QWidget* host_;
  QRect frame_;
  bool visible_ = false;
  std::optional<Item> item_;
  std::optional<MediaInfo> info_;
  std::optional<QString> folder_;
  std::optional<Thumb> thumb_;
  Thumbs::Op job_;
  int step_ = 0;
  bool failed_ = false;
  Services services_;
  std::unique_ptr<Scrubber> scrub_;
  bool selected_ = false;
  double alpha_ = 1;
  QString label_;

  QRectF box_;  // the picture area, tile-frame coordinates
  QRectF pic_;  // where the picture is drawn
  QColor boxColour_;
  QColor ring_;           // the accent, resolved when the look changes
  QImage contents_;       // what the picture shows
  bool framed_ = false;   // contents_ is a scrubbed video frame, finished here when drawn
  mutable QImage drawn_;  // the box with its scrubbed frame as drawn, made once per frame
  mutable double drawnDpr_ = 0;
  QImage picture_;      // the box with its picture, finished on a worker
  QString pictureKey_;  // what picture_ was made for
  QString wantedKey_;   // what the box should show now; empty: nothing to finish
  Thumbs::Op finishing_;
  Thumbs::Op icon_;

  Badge badge_;
  Badge cloud_;
  ScrubBar bar_;
  NameView names_;
  QPointer<MoreButton> more_;
  QPointer<NameField> editor_;
  std::function<void(std::optional<QString>)> editDone_;
};
