#pragma once
// The chooser behind "Open with › Other…": every installed application, filtered as the user
// types, with Open and Cancel. It is window-modal but never blocks: the choice arrives through
// the callback, and cancelling calls nothing.
#include <QDialog>

#include <functional>
#include <vector>

#include "platform/Apps.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class OpenWithOther : public QDialog {
public:
  OpenWithOther(std::vector<Apps::App> apps, QWidget* parent = nullptr);

  std::function<void(const Apps::App&)> chosen;

  // Opens the chooser over the window (none: on its own) with the installed applications.
  static OpenWithOther* ask(QWidget* window, std::function<void(const Apps::App&)> chosen);

  QLineEdit* filterField() const { return filter_; }
  QListWidget* listView() const { return list_; }
  // The applications shown now.
  std::vector<Apps::App> shown() const;

  // Hands back the application of the chosen row and closes.
  void accept() override;

private:
  void refilter();

  std::vector<Apps::App> apps_;
  QLineEdit* filter_;
  QListWidget* list_;
  QPushButton* openButton_;
};
