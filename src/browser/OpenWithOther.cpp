/*
 * Shows a filtered list of applications and hands the chosen one to a callback. The full list
 * stays untouched in apps_, and each row carries its index into it, which is how both shown() and
 * accept() get from a row back to an application. Typing rebuilds the rows; the Open button and a
 * double click both end in accept().
 */
#include "browser/OpenWithOther.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

OpenWithOther::OpenWithOther(std::vector<Apps::App> apps, QWidget* parent) : QDialog(parent), apps_(std::move(apps)) {
  setWindowTitle(QStringLiteral("Open with"));
  setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  // The dialog deletes itself after closing, so callers of ask() must not keep the returned
  // pointer beyond that.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  filter_ = new QLineEdit(this);
  filter_->setPlaceholderText(QStringLiteral("Search"));
  filter_->setClearButtonEnabled(true);
  list_ = new QListWidget(this);
  list_->setIconSize(QSize(24, 24));
  list_->setUniformItemSizes(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  openButton_ = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
  openButton_->setDefault(true);
  layout->addWidget(filter_);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(420, 480);
  // accept() is virtual, so this connection reaches the override below and the callback runs.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(filter_, &QLineEdit::textChanged, this, [this] { refilter(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { openButton_->setEnabled(row >= 0); });
  refilter();
}

OpenWithOther* OpenWithOther::ask(QWidget* window, std::function<void(const Apps::App&)> chosen) {
  auto* dialog = new OpenWithOther(Apps::all(), window);
  // The callback is set before the dialog opens, and open() returns without waiting for a choice.
  dialog->chosen = std::move(chosen);
  dialog->open();
  return dialog;
}

std::vector<Apps::App> OpenWithOther::shown() const {
  std::vector<Apps::App> out;
  for (int i = 0; i < list_->count(); ++i) out.push_back(apps_[size_t(list_->item(i)->data(Qt::UserRole).toInt())]);
  return out;
}

void OpenWithOther::refilter() {
  const QString want = filter_->text().trimmed();
  list_->clear();
  for (size_t i = 0; i < apps_.size(); ++i) {
    const Apps::App& app = apps_[i];
    if (!want.isEmpty() && !app.name.contains(want, Qt::CaseInsensitive)) continue;
    auto* row = new QListWidgetItem(Apps::icon(app), app.name, list_);
    // With three applications and a filter that matches only the last, row 0 holds index 2, so the
    // row number alone would pick the wrong one.
    row->setData(Qt::UserRole, int(i));
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
  // Set here as well because an empty list that stays empty, as at construction, changes no
  // current row and so sends no signal.
  openButton_->setEnabled(list_->count() > 0);
}

void OpenWithOther::accept() {
  QListWidgetItem* row = list_->currentItem();
  // Without a current row the dialog stays open.
  if (!row) return;
  const Apps::App app = apps_[size_t(row->data(Qt::UserRole).toInt())];
  // The application and the callback are copied first, so the call after closing needs nothing
  // from the dialog.
  auto done = chosen;
  QDialog::accept();
  if (done) done(app);
}
