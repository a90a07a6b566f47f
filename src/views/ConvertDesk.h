#pragma once
// The controls of the sheet that converts pictures: type, quality, an optional maximum size
// and one line estimating the result for the first picture. The estimate is worked out in the
// background a quarter of a second after the last change; answers for older settings are
// dropped.
#include <QObject>
#include <QPointer>
#include <QValidator>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "actions/Convert.h"
#include "files/Item.h"

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

namespace Queues {
class Serial;
}

// Keeps a size field to at most five number characters; the empty text is accepted.
class Digits : public QValidator {
public:
  using QValidator::QValidator;
  static bool accepts(const QString& text);
  State validate(QString& input, int& pos) const override;
};

class ConvertDesk : public QObject {
  Q_OBJECT
public:
  // items: the pictures to convert, one or more.
  explicit ConvertDesk(std::vector<Item> items, QObject* parent = nullptr);
  ~ConvertDesk() override;
  ConvertDesk() = delete;

  // The view to show, 300 × 170.
  QWidget* box() const { return box_; }
  QComboBox* pop() const { return pop_; }
  QSlider* slider() const { return slider_; }
  QLineEdit* width() const { return width_; }
  QLineEdit* height() const { return height_; }
  const std::vector<QWidget*>& sizeRows() const { return sizeRows_; }
  QLabel* size() const { return size_; }
  // The quality as a number beside the slider.
  QLabel* amount() const { return amount_; }
  // The whole estimate line (the label shortens it in the middle when it is too long).
  QString sizeText() const { return sizeText_; }
  const std::vector<Item>& items() const;
  int turn() const { return state_->turn.load(); }
  // How many estimates this desk has queued.
  int asked() const { return asked_; }
  // The estimate for the settings shown is still to come (estimated() follows it).
  bool estimating() const { return wanted_ && *wanted_ == state_->turn.load(); }

  std::optional<Convert::Format> format() const;
  double quality() const;
  std::optional<int> maxW() const;
  std::optional<int> maxH() const;

  // No pending or running estimate is shown any more.
  void stop();
  // The type, quality or a size changed.
  void changed();
  void controlTextDidChange();

  // The positive integer the digits of a size field make; none for none or zero.
  static std::optional<int> number(const QString& text);

  // The queue every sheet's estimates run on.
  static Queues::Serial& queue();
  // How long after the last change the estimate starts, in milliseconds.
  static constexpr int settle = 250;

  // The estimate line for a result.
  static QString line(const Convert::Estimate& e, const std::vector<Item>& items);
  // The text as the estimate line shows it in `width`: whole on one line, else broken at a
  // space into two, the second shortened in the middle when it is still too long.
  static QString fitted(const QString& text, double width, const std::function<double(const QString&)>& measure);
  // The sheet's message: "Convert <name>" for one picture, "Convert <n> pictures" for more.
  static QString message(const std::vector<Item>& items);

  // A window-modal sheet on the window: the message, a line on what converting does, the
  // desk's box, and Convert and Cancel;
  // opened without waiting. When it ends the desk is stopped and `done` runs with the desk
  // and whether Convert was chosen; the sheet and the desk go away afterwards.
  static QDialog* sheet(QWidget* window, std::vector<Item> items,
                        std::function<void(ConvertDesk& desk, bool convert)> done);

signals:
  // The estimate line shows the estimate for the settings shown.
  void estimated();

private:
  struct State {
    std::atomic<int> turn{0};
    std::vector<Item> items;
    std::optional<Convert::Picture> source;  // read and written on the queue only
  };
  void show(int turn, const QString& text);
  void estimate(int turn, Convert::Format f, double quality, std::optional<int> w, std::optional<int> h);

  std::shared_ptr<State> state_;
  QWidget* box_;
  QComboBox* pop_;
  QSlider* slider_;
  QLabel* amount_;
  QLineEdit* width_;
  QLineEdit* height_;
  std::vector<QWidget*> sizeRows_;
  QLabel* size_;
  QString sizeText_;
  int asked_ = 0;
  std::optional<int> wanted_;  // the turn whose estimate is to be shown
};
