#pragma once
// A custom-drawn button: a symbol, optionally followed by words, with hover, pressed, on and
// disabled looks, a tooltip, button accessibility and a press closure.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class IconButton : public QWidget {
public:
  IconButton(const QString& symbol, const QString& tip, std::optional<QString> text, std::function<void()> press,
             QWidget* parent = nullptr);

  const QString& symbol() const { return symbol_; }
  void setSymbol(const QString& s);  // redraws
  const std::optional<QString>& text() const { return text_; }
  void setText(std::optional<QString> t);  // redraws
  bool on() const { return on_; }
  void setOn(bool on);  // redraws
  // Hides the words; redraws only when the value changes.
  bool isShort() const { return short_; }
  void setShort(bool s);
  // The button's own enabled state: a disabled button ignores presses and draws dimmed. It
  // stands apart from QWidget's so a disabled button still swallows its clicks.
  bool enabled() const { return enabled_; }
  void setEnabled(bool e);
  // Point size of the symbol.
  double symbolSize() const { return size_; }
  void setSymbolSize(double s) { size_ = s; }
  std::function<void()> press;

  // The width the button asks for: 32 without words, else the words' width plus 34.
  double wanted() const;
  // The same as if the words were always shown.
  double wantedWithWords() const;
  // The words actually shown.
  std::optional<QString> words() const;

  bool hovered() const { return hover_; }
  bool isDown() const { return down_; }
  // An accessibility press: runs press when enabled; answers whether it did.
  bool accessibilityPress();

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  QString symbol_;
  std::optional<QString> text_;
  bool on_ = false;
  bool short_ = false;
  bool enabled_ = true;
  double size_ = 16;
  bool hover_ = false;
  bool down_ = false;
};
