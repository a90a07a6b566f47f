#pragma once
// The bridge between the one shared colour panel and the folder it colours: each change shows
// at once in every pane (without writing), and the colour is written 0.4 s after the last
// change, to the folder the panel was opened for.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QColorDialog;
class QTimer;

class ColourPick : public QObject {
public:
  static ColourPick& shared();

  // How long after the last change the colour is written.
  static constexpr int pause = 400;

  // The folder the panel colours; none until it is first opened.
  std::optional<QString> path;

  // Shows the panel for the folder, set to its own colour (or the default folder green). A
  // write still pending for another folder is dropped together with its preview.
  void open(const QString& folder);
  // The panel's colour changed (the user picked or dragged).
  void changed(const QColor& colour);

  // The shared panel (made on first use).
  QColorDialog* panel();
  // Whether a write is waiting.
  bool pending() const;

  // Shows a failed write to the user: the title and the sentence. Set by the pane layer (it
  // tells the active pane); nothing is shown while it is unset.
  std::function<void(const QString& title, const QString& text)> tell;

  // The 0xRRGGBB value of a colour in sRGB, each component rounded half away from zero.
  static int value(const QColor& colour);

private:
  ColourPick();
  void write();
  void drop();

  QPointer<QColorDialog> panel_;
  QTimer* later_;
  std::optional<int> colour_;  // the value waiting to be written
  QString for_;                // and the folder it belongs to
};
