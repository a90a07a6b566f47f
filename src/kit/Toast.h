#pragma once
// The status pill floating over a pane's gallery: a rounded pill with a text and an optional
// small spinner. It never takes the mouse and announces its text to accessibility.
#include <QString>
#include <QWidget>

#include <optional>

class QTimer;

class Toast : public QWidget {
  Q_OBJECT
public:
  // The small spinner: turns while running, hidden while stopped.
  class Spinner : public QWidget {
  public:
    explicit Spinner(QWidget* parent = nullptr);
    void start();
    void stop();
    bool spinning() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer* timer_;
    int turn_ = 0;
  };

  explicit Toast(QWidget* parent = nullptr);

  Spinner* spin;
  const QString& text() const { return text_; }
  // The width the pill wants; the owner reads it to size and centre the pill.
  double wide = 0;
  // Where the text starts: 16, or 42 with the spinner.
  double lead = 16;

  // Shows the text (hides the pill when empty or none), runs the spinner when busy, works out
  // wide and lead, asks the owner to lay out again and announces the text.
  void show(const std::optional<QString>& text, bool busy = false);

signals:
  // Every announced text, besides the accessibility event (for logs and tests).
  void announced(const QString& text);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QString text_;
};
