#pragma once
// The field that renames an item in place in the list and in a tile. Its one line of text is
// inset 2 points from each side and centred vertically in whatever height it is given.
#include <QLineEdit>
#include <QRectF>

class NameField : public QLineEdit {
public:
  explicit NameField(const QString& name, QWidget* parent = nullptr);

  struct Cell {
    // The rectangle the text is drawn and edited in, for the field's bounds, the base
    // drawing rectangle within them and the natural height of one line.
    static QRectF drawingRect(const QRectF& bounds, const QRectF& base, double lineHeight);
  };

  // The text rectangle in the field as it is now.
  QRectF textRect() const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void place();
};
