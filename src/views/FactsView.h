#pragma once
// The label and value rows of the info panel: labels at the left in the muted colour, values
// ending at the right edge, shortened in the middle when room is short. To accessibility the
// whole view is one static text that reads every row.
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class FactsView : public QWidget {
  Q_OBJECT                                               // accessibility finds the view by its class name
      public : using Row = std::pair<QString, QString>;  // (label, value)

  explicit FactsView(QWidget* parent = nullptr);

  const std::vector<Row>& rows() const { return rows_; }
  // Redraws and retells accessibility.
  void setRows(std::vector<Row> rows);

  // "<label>: <value>" of every row, joined by ", ".
  static QString spoken(const std::vector<Row>& rows);
  // The vertical middle of row i.
  static double midY(int i) { return 29.0 * i + 26.0; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::vector<Row> rows_;
};
