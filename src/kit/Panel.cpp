/*
 * Fills its area with one theme colour, draws edge lines over it and, while movesWindow is set,
 * turns left clicks into window actions. A press hands the drag to the window system; a double
 * click reads the desktop setting, maps its word to an Action and performs that on the top-level
 * window. Other clicks go on to QWidget.
 */
#include "kit/Panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

// GLib names a struct member "signals", which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

Panel::Panel(const Theme::Colour& colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

void Panel::setColour(const Theme::Colour& c) {
  colour_ = c;
  update();
}

void Panel::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(event->rect(), colour_.in(this));
  const QColor edge = Theme::line().in(this);
  const QRectF b = rect();
  // QRectF's right() is the true edge, so in a panel 200 wide the line covers 199 to 200.
  if (lineRight) p.fillRect(QRectF(b.right() - 1, 0, 1, b.height()), edge);
  if (lineLeft) p.fillRect(QRectF(0, 0, 1, b.height()), edge);
  if (lineBottom) p.fillRect(QRectF(0, b.bottom() - 1, b.width(), 1), edge);
}

void Panel::mousePressEvent(QMouseEvent* event) {
  QWidget* top = window();
  // A panel that is itself the window is left out, and its clicks go to QWidget.
  if (movesWindow && top && top != this && event->button() == Qt::LeftButton) {
    if (QWindow* handle = top->windowHandle()) handle->startSystemMove();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void Panel::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget* top = window();
  if (movesWindow && top && top != this && event->button() == Qt::LeftButton) {
    doubleClick(top);
    event->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

Panel::Action Panel::action(const QString& setting) {
  if (setting == QLatin1String("Minimize")) return Action::minimise;
  if (setting == QLatin1String("None")) return Action::nothing;
  return Action::zoom;
}

QString Panel::setting() {
  // The desktop's own title-bar setting, where the window manager keeps one.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return QString();
  // Looked up first because GSettings ends the program when asked for a schema or key that is not
  // installed; TRUE searches the parent sources too. The schema is ours to unref, the default
  // source is not.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.wm.preferences", TRUE);
  if (!schema) return QString();
  QString out;
  if (g_settings_schema_has_key(schema, "action-double-click-titlebar")) {
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    gchar* value = g_settings_get_string(settings, "action-double-click-titlebar");
    const QString v = QString::fromUtf8(value);
    g_free(value);
    g_object_unref(settings);
    // The desktop's words become the ones action() knows; another word passes through unchanged
    // and ends as zoom.
    if (v == QLatin1String("minimize"))
      out = QStringLiteral("Minimize");
    else if (v == QLatin1String("none"))
      out = QStringLiteral("None");
    else if (v == QLatin1String("toggle-maximize"))
      out = QStringLiteral("Maximize");
    else
      out = v;
  }
  g_settings_schema_unref(schema);
  return out;
}

void Panel::perform(QWidget* w, Action a) {
  if (!w) return;
  switch (a) {
    case Action::minimise:
      w->showMinimized();
      break;
    case Action::nothing:
      break;
    case Action::zoom:
      if (w->isMaximized())
        w->showNormal();
      else
        w->showMaximized();
      break;
  }
}

void Panel::doubleClick(QWidget* window) { perform(window, action(setting())); }
