#pragma once
// placeholderActionList: the info panel's quick actions drawn as plain rows until the shared
// custom list lands; it keeps the list's shape (rows by id, a click closure, row rectangles,
// the content height) so the panel switches over without change.
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class InfoActionsPlaceholder : public QWidget {
public:
  struct Row {
    QString id;
    QString title;
    double height = 33;
    QPixmap icon;
    bool more = false;
  };

  explicit InfoActionsPlaceholder(QWidget* parent = nullptr);

  double inset = 10;
  std::function<void(const Row&)> click;

  const std::vector<Row>& rows() const { return rows_; }
  void setRows(std::vector<Row> rows);
  double contentHeight() const;
  // The rectangle of the first row with that id, empty when there is none.
  QRectF rect(const QString& id) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::vector<Row> rows_;
};
