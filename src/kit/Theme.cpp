/*
 * Supplies the colours, fonts, symbol images and small drawing helpers of the interface, and
 * decides whether it is dark or light. Colours come in dark and light pairs, resolved against a
 * widget's or the application's palette. The stored look, what the settings portal reported and
 * the desktop's first palette meet in apply(), which installs a new application palette and posts
 * a message when the darkness changes. Portal answers arrive later and run apply() again where
 * they matter. Symbol images are tinted once and kept in a cache keyed by everything the caller
 * asked for.
 */
#include "kit/Theme.h"

#include "files/Names.h"
#include "files/Prefs.h"
#include "platform/Hub.h"
#include "platform/Words.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <cmath>

namespace Theme {

namespace {

// Takes 0xRRGGBB and gives an opaque colour: 0xF2994A becomes 242, 153, 74. Bits above the low 24
// are dropped.
QColor rgb(unsigned v) { return QColor::fromRgb(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)); }

// The desktop's own palette, taken before our palettes replace the application's.
const QPalette& desktopPalette() {
  // Captured at the first call and kept, so that call has to come before setPalette. Otherwise the
  // accent and the mac look would be derived from our own palette instead of the desktop's.
  static const QPalette p = QGuiApplication::palette();
  return p;
}

// What the settings portal said, once it answered.
std::optional<bool> heardDark;
// Empty until the portal names an accent, and emptied again when it reports one out of range;
// accent() then falls back to the desktop palette.
std::optional<QColor> heardAccent;
// The darkness last installed. Empty means apply() has not got that far yet, which is also how it
// knows to install the style.
std::optional<bool> appliedDark;

// Window has to stay on the right side of the 0.5 lightness that isDark() tests, because the
// darkness is read back from this palette. side() gives about 0.15 in dark and 0.93 in light.
QPalette makePalette(bool dark) {
  auto c = [dark](const Colour& x) { return x.at(dark); };
  QPalette p;
  p.setColor(QPalette::Window, c(side()));
  p.setColor(QPalette::WindowText, c(text()));
  p.setColor(QPalette::Base, c(bg()));
  p.setColor(QPalette::AlternateBase, c(rail()));
  p.setColor(QPalette::ToolTipBase, c(rail()));
  p.setColor(QPalette::ToolTipText, c(text()));
  p.setColor(QPalette::PlaceholderText, c(mute()));
  p.setColor(QPalette::Text, c(text()));
  p.setColor(QPalette::Button, c(field()));
  p.setColor(QPalette::ButtonText, c(text()));
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Light, c(stripOn()));
  p.setColor(QPalette::Midlight, c(strip()));
  p.setColor(QPalette::Mid, c(grey()));
  p.setColor(QPalette::Dark, c(line()));
  p.setColor(QPalette::Shadow, c(gap()));
  const QColor hi = accent();
  p.setColor(QPalette::Highlight, hi);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, hi);
  p.setColor(QPalette::LinkVisited, hi);
  // These come after the calls above because setColor without a group writes the role for all
  // groups, disabled included, and would overwrite them.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, c(off()));
  return p;
}

// A D-Bus variant can come wrapped in further variants (the portal's Read answers v<v<…>>).
QVariant unwrap(QVariant v) {
  // Peels at most four layers, so the loop ends whatever arrives. A value that is not a variant
  // stops it early.
  for (int i = 0; i < 4; ++i) {
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
      v = qvariant_cast<QDBusVariant>(v).variant();
    else if (v.userType() == qMetaTypeId<QDBusArgument>()) {
      const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
      // A D-Bus argument holding something else, such as the accent's structure, is left packed
      // for heard() to read.
      if (arg.currentType() == QDBusArgument::VariantType) {
        QDBusVariant inner;
        arg >> inner;
        v = inner.variant();
      } else {
        break;
      }
    } else {
      break;
    }
  }
  return v;
}

// Declared ahead because hear() calls both, while their definitions come further down.
void heard(const QString& key, const QVariant& raw);
bool apply();

// What the portal said about one key: a colour-scheme change matters to the mac look only; a
// new accent changes every look's highlight, so it always redraws.
void hear(const QString& key, const QVariant& raw) {
  // Copies from before the update, so that a repeated report of the same value causes no redraw.
  const auto dark = heardDark;
  const auto accent = heardAccent;
  heard(key, raw);
  if (heardAccent != accent) {
    // apply() posts only when the darkness changed. Posting here in the other case gives listeners
    // one message for a new accent, not two and not none.
    if (!apply()) Hub::post(Hub::colours);
  } else if (heardDark != dark && look() == Look::mac) {
    apply();
  }
}

// Only stores what was reported; hear() compares and reacts. An accent that does not arrive as a
// packed D-Bus argument leaves the stored one untouched.
void heard(const QString& key, const QVariant& raw) {
  const QVariant v = unwrap(raw);
  if (key == QLatin1String("color-scheme")) {
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // 1 is dark and 2 is light. Another number, or a value that is not a number, clears heardDark,
    // and the mac look then follows the desktop palette.
    std::optional<bool> now;
    if (ok && scheme == 1) now = true;
    if (ok && scheme == 2) now = false;
    heardDark = now;
  } else if (key == QLatin1String("accent-color") && v.userType() == qMetaTypeId<QDBusArgument>()) {
    // Has to be const: on a non-const QDBusArgument, beginStructure is the overload that writes.
    // The three numbers are read in the order red, green, blue.
    const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
    double r = -1, g = -1, b = -1;
    arg.beginStructure();
    arg >> r >> g >> b;
    arg.endStructure();
    // Out of range means the desktop has no accent.
    if (r >= 0 && r <= 1 && g >= 0 && g <= 1 && b >= 0 && b <= 1)
      heardAccent = QColor::fromRgbF(float(r), float(g), float(b));
    else
      heardAccent.reset();
  }
}

const char* portalService = "org.freedesktop.portal.Desktop";
const char* portalPath = "/org/freedesktop/portal/desktop";
const char* portalInterface = "org.freedesktop.portal.Settings";

}  // namespace

// Receives the portal's answers and change signals on the main thread.
class PortalListener : public QObject {
  Q_OBJECT
public slots:
  // The arguments are namespace, key and value. Signals for other namespaces are dropped here.
  // observe() connects this slot by its text signature, so renaming it or changing its parameter
  // breaks the connection without a compile error.
  void changed(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 3 || args.at(0).toString() != QLatin1String("org.freedesktop.appearance")) return;
    hear(args.at(1).toString(), args.at(2));
  }
};

// --- colours ---

QColor Colour::in(const QWidget* view) const { return at(isDark(view)); }
// Goes by the application's palette, so a widget with a palette of its own needs in() instead.
QColor Colour::now() const { return at(isDark()); }

QColor hex(unsigned v) { return rgb(v); }
Colour pair(unsigned dark, unsigned light) { return {rgb(dark), rgb(light)}; }
Colour same(const QColor& c) { return {c, c}; }

// Judges by the window background alone: lightness below one half is dark.
bool isDark(const QPalette& appearance) { return appearance.color(QPalette::Window).lightnessF() < 0.5; }
bool isDark(const QWidget* view) {
  // A widget takes a new application palette only when its change event arrives; until then
  // the application's palette is the truth, unless the widget or an ancestor set its own.
  for (const QWidget* w = view; w; w = w->parentWidget())
    if (w->testAttribute(Qt::WA_SetPalette)) return isDark(w->palette());
  return isDark();
}
// Without an application there is no palette to ask, and the answer is light.
bool isDark() { return qApp ? isDark(QGuiApplication::palette()) : false; }

// The first value is for dark, the second for light, the same order as pair(). Each function
// builds its colour at the first call and returns a reference that stays valid until the program
// ends, so it does not depend on the order in which static objects are set up.
#define ZR_PALETTE(name, dark, light)          \
  const Colour& name() {                       \
    static const Colour c = pair(dark, light); \
    return c;                                  \
  }
ZR_PALETTE(gap, 0x0D0D0E, 0xC8C8CD)
ZR_PALETTE(bg, 0x1D1D1F, 0xFFFFFF)
ZR_PALETTE(side, 0x262628, 0xECECEF)
ZR_PALETTE(rail, 0x212123, 0xF5F5F7)
ZR_PALETTE(line, 0x37373A, 0xDADADF)
ZR_PALETTE(text, 0xF1F1F2, 0x1D1D1F)
ZR_PALETTE(soft, 0xD4D4D8, 0x3C3C41)
ZR_PALETTE(mute, 0xB0B0B5, 0x6E6E73)
ZR_PALETTE(off, 0x747479, 0xA5A5AA)
ZR_PALETTE(mint, 0x63DCC0, 0x16A386)
ZR_PALETTE(grey, 0x3E3E42, 0xD2D2D7)
ZR_PALETTE(field, 0x343437, 0xE4E4E8)
ZR_PALETTE(box, 0x2C2C2F, 0xF0F0F2)
ZR_PALETTE(strip, 0x303033, 0xE4E4E8)
ZR_PALETTE(stripOn, 0x55555A, 0xFFFFFF)
ZR_PALETTE(stripOnText, 0xFFFFFF, 0x1D1D1F)
ZR_PALETTE(countOn, 0xE6E6E8, 0x3C3C41)
ZR_PALETTE(count, 0xC0C0C5, 0x6E6E73)
ZR_PALETTE(search, 0x3A3A3E, 0xE4E4E8)
ZR_PALETTE(chevron, 0x7D7D82, 0x9A9AA0)
ZR_PALETTE(track, 0xA9A9AE, 0x8E8E93)
ZR_PALETTE(faint, 0x8E8E93, 0xA5A5AA)
ZR_PALETTE(tagPill, 0x3A3A3D, 0xE4E4E8)
ZR_PALETTE(plus, 0x3E3E42, 0xE4E4E8)
ZR_PALETTE(plusHover, 0x5A5A5F, 0xC8C8CD)
ZR_PALETTE(dot, 0x58585D, 0xC8C8CD)
ZR_PALETTE(dotMark, 0x2A2A2D, 0x6E6E73)
ZR_PALETTE(typing, 0x0F0F10, 0xFFFFFF)
#undef ZR_PALETTE

QColor lightGround() { return QColor(228, 228, 230); }
QColor darkGround() { return QColor(58, 58, 62); }

QColor accent() {
  // The portal's accent wins. The test for qApp comes before desktopPalette() so that its one-time
  // capture cannot happen while there is no application.
  if (heardAccent) return *heardAccent;
  if (!qApp) return QColor(0x0A, 0x84, 0xFF);
  return desktopPalette().color(QPalette::Active, QPalette::Highlight);
}

namespace {
// Moves each channel, alpha included, from a towards b: f 0 gives a, 1 gives b, and 0.3 takes 100
// towards 200 to 130. f has to stay within 0 and 1. Both colours are turned to RGB first, as they
// may be stored in another form.
QColor blend(const QColor& a, const QColor& b, double f) {
  const QColor x = a.toRgb(), y = b.toRgb();
  auto ch = [f](float p, float q) { return float(p + (q - p) * f); };
  return QColor::fromRgbF(ch(x.redF(), y.redF()), ch(x.greenF(), y.greenF()), ch(x.blueF(), y.blueF()),
                          ch(x.alphaF(), y.alphaF()));
}
}  // namespace

// The dark and light halves are mixed separately, so the result still follows the look.
Colour mix(const Colour& a, const std::optional<Colour>& b, double fraction) {
  if (!b) return a;
  return {blend(a.dark, b->dark, fraction), blend(a.light, b->light, fraction)};
}

// Moves away from the background: 30 percent towards white for dark, 30 percent towards black for
// light. A channel of 100 becomes about 146 and 70.
Colour bright(const QColor& c) { return {blend(c, Qt::white, 0.3), blend(c, Qt::black, 0.3)}; }
// Both halves come from the shade in use now, so the result has to be made again after a change of
// look.
Colour bright(const Colour& c) { return bright(c.now()); }

QColor cg(const Colour& c, const QWidget* view) { return c.in(view); }

// --- looks ---

QString rawValue(Look l) {
  // These words are what setLook stores and lookFrom compares. Changing one makes choices saved
  // under the old word read as mac.
  switch (l) {
    case Look::light:
      return QStringLiteral("light");
    case Look::dark:
      return QStringLiteral("dark");
    default:
      return QStringLiteral("mac");
  }
}

QString title(Look l) {
  switch (l) {
    case Look::light:
      return QStringLiteral("Light");
    case Look::dark:
      return QStringLiteral("Dark");
    default:
      return Words::local(QStringLiteral("Match the Mac"));
  }
}

std::optional<Look> lookFrom(const QString& raw) {
  for (Look l : allLooks())
    if (rawValue(l) == raw) return l;
  return std::nullopt;
}

// lookFrom searches this list, so a look left out of it could be stored but would be read back as
// mac.
const std::vector<Look>& allLooks() {
  static const std::vector<Look> all{Look::mac, Look::light, Look::dark};
  return all;
}

Look look() {
  // Read from the store at each call. A missing value, one that is not a string and an unknown
  // word all give mac.
  const QVariant v = Prefs::store().value(QStringLiteral("look"));
  if (v.typeId() != QMetaType::QString) return Look::mac;
  return lookFrom(v.toString()).value_or(Look::mac);
}

void setLook(Look l) {
  // Stored before applying, because apply() takes the look from the store.
  Prefs::store().setValue(QStringLiteral("look"), rawValue(l));
  applyLook();
}

// Empty when the portal has not answered or reported no preference, which is different from light.
std::optional<bool> desktopDark() { return heardDark; }

void applyLook() { apply(); }

namespace {
// Applies the stored look; answers whether it posted coloursChanged.
// Fusion with the few standard icons that widgets ask for while a window is built (the clear
// button of a search field, a menu bar's overflow) drawn from our symbols. Qt's own come from
// files read through QImageReader, which first loads every image-format plugin to sniff them,
// and that alone was a large share of start-up.
class FusionLook final : public QProxyStyle {
public:
  // The proxy takes ownership of the Fusion style it wraps.
  FusionLook() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  QIcon standardIcon(StandardPixmap sp, const QStyleOption* option, const QWidget* widget) const override {
    const char* symbol = nullptr;
    switch (sp) {
      case SP_LineEditClearButton:
        symbol = "edit-clear-symbolic";
        break;
      case SP_ToolBarHorizontalExtensionButton:
        symbol = "chevron.right";
        break;
      case SP_ToolBarVerticalExtensionButton:
        symbol = "chevron.down";
        break;
      default:
        break;
    }
    if (symbol) {
      // Tinted with the shade in use at the moment of asking; the finished image does not change
      // colour later.
      const QPixmap image = icon(QLatin1String(symbol), 16, mute());
      // An icon theme without this symbol gives a null image, and the base style's icon is used
      // instead.
      if (!image.isNull()) return QIcon(image);
    }
    return QProxyStyle::standardIcon(sp, option, widget);
  }
};

// Safe to repeat in the sense that the style goes in once and the message goes out only on a
// change of darkness; the first successful run counts as a change. Without a QApplication nothing
// happens and the answer is false.
bool apply() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  desktopPalette();  // taken before the first palette of ours replaces it
  // The portal's answers come through the event loop after this run, which therefore works with
  // what is known so far.
  observe();
  bool dark = false;
  switch (look()) {
    case Look::light:
      dark = false;
      break;
    case Look::dark:
      dark = true;
      break;
    case Look::mac:
      // The portal's word comes first, then the lightness of the palette captured above. The
      // current palette would not do, since after the first run it is ours.
      dark = heardDark.value_or(isDark(desktopPalette()));
      break;
  }
  if (!appliedDark) {
    QApplication::setStyle(new FusionLook);
  }
  // Installed even when the darkness is the same, because the accent in it may be new.
  QApplication::setPalette(makePalette(dark));
  const bool changed = !appliedDark || *appliedDark != dark;
  // Recorded before posting, so a listener that applies the look again finds nothing changed and
  // does not post in a loop.
  appliedDark = dark;
  if (changed) Hub::post(Hub::colours);
  return changed;
}
}  // namespace

void observe() {
  // Started once a bus is there; until then every look applied looks again (cheaply).
  static bool started = false;
  if (started || !qApp) return;
  // Without a session bus address libdbus would try to start one; stay quiet instead.
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
  // Either the address or the socket in the runtime directory is enough to go on.
  if (address.isEmpty() && (runtime.isEmpty() || !QFileInfo::exists(runtime + "/bus"))) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // Set only after a connection succeeded, so an earlier return leaves the next call free to try
  // again.
  started = true;
  static PortalListener* listener = new PortalListener;
  // Subscribed before asking for the current values, so a change between the two is not missed.
  bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), listener,
              SLOT(changed(QDBusMessage)));
  for (const char* key : {"color-scheme", "accent-color"}) {
    QDBusMessage ask =
        QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, QStringLiteral("Read"));
    ask << QStringLiteral("org.freedesktop.appearance") << QString::fromLatin1(key);
    // Asked without waiting: start-up goes on with the palette's lightness until it answers.
    auto* watch = new QDBusPendingCallWatcher(bus.asyncCall(ask, 1500), listener);
    const QString k = QString::fromLatin1(key);
    // The key is copied into the closure because the reply carries only the value.
    QObject::connect(watch, &QDBusPendingCallWatcher::finished, listener, [k](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      const QDBusMessage reply = w->reply();
      // An error or a timeout leaves the values heard so far as they are.
      if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
      hear(k, reply.arguments().first());
    });
  }
}

bool tints() {
  const QVariant v = Prefs::store().value(QStringLiteral("tint"));
  // On unless a real boolean says otherwise; a missing value or one of another type counts as on.
  return v.typeId() == QMetaType::Bool ? v.toBool() : true;
}

void setTints(bool on) {
  Prefs::store().setValue(QStringLiteral("tint"), on);
  // Tinting is not part of the palette, so a message is enough and apply() is not needed. It goes
  // out even if the value is the same.
  Hub::post(Hub::colours);
}

const std::vector<std::pair<QString, unsigned>>& folderColours() {
  static const std::vector<std::pair<QString, unsigned>> all{
      {"Red", 0xE5484D},  {"Orange", 0xF2994A}, {"Yellow", 0xF2C94C}, {"Green", 0x46A758}, {"Mint", 0x63DCC0},
      {"Blue", 0x3E7BFA}, {"Purple", 0x8E4EC6}, {"Pink", 0xE93D82},   {"Brown", 0xA07553}, {"Grey", 0x8B8D98}};
  return all;
}

// --- fonts ---

namespace {
// Picks the table row nearest to w, so values between the named weights work too. On a tie the
// earlier row stays, because only a smaller distance replaces it.
QFont::Weight qtWeight(double w) {
  static const std::pair<double, QFont::Weight> table[] = {
      {Weight::ultraLight, QFont::Thin}, {Weight::thin, QFont::ExtraLight}, {Weight::light, QFont::Light},
      {Weight::regular, QFont::Normal},  {Weight::medium, QFont::Medium},   {Weight::semibold, QFont::DemiBold},
      {Weight::bold, QFont::Bold},       {Weight::heavy, QFont::ExtraBold}, {Weight::black, QFont::Black}};
  QFont::Weight best = QFont::Normal;
  double distance = 1e9;
  for (const auto& [value, qt] : table)
    if (std::abs(value - w) < distance) {
      distance = std::abs(value - w);
      best = qt;
    }
  return best;
}

// Without an application or a screen, 96 is assumed, so font() still has something to divide by.
double logicalDpi() {
  const QScreen* s = qApp ? QGuiApplication::primaryScreen() : nullptr;
  return s ? s->logicalDotsPerInchY() : 96.0;
}
}  // namespace

QFont font(double size, double weight) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  // Sizes are in device-independent pixels; Qt's point sizes go through the logical DPI.
  f.setPointSizeF(size * 72.0 / logicalDpi());
  f.setWeight(qtWeight(weight));
  return f;
}

QFont digits(double size, double weight) {
  QFont f = font(size, weight);
  // The desktop fonts Debian ships (DejaVu, Cantarell) draw digits of one width already;
  // tabular figures as a font feature need a newer Qt.
  f.setStyleHint(QFont::SansSerif);
  return f;
}

// --- symbol images ---

QString iconName(const QString& symbol) {
  // Several symbols may share one icon. A symbol that is neither listed nor ends in "-symbolic"
  // gives an empty name, for which icon() returns a null pixmap.
  static const QHash<QString, QString> names{
      {"folder", "folder-symbolic"},
      {"folder.fill", "folder-symbolic"},
      {"chevron.right", "pan-end-symbolic"},
      {"chevron.left", "pan-start-symbolic"},
      {"chevron.down", "pan-down-symbolic"},
      {"chevron.up", "pan-up-symbolic"},
      {"plus", "list-add-symbolic"},
      {"minus", "list-remove-symbolic"},
      {"xmark", "window-close-symbolic"},
      {"sidebar.left", "sidebar-show-symbolic"},
      {"sidebar.right", "sidebar-show-right-symbolic"},
      {"sidebar.squares.left", "view-dual-symbolic"},
      {"square.grid.2x2", "view-grid-symbolic"},
      {"rectangle.split.2x1", "view-dual-symbolic"},
      {"rectangle.on.rectangle", "window-restore-symbolic"},
      {"plus.square.on.square", "window-new-symbolic"},
      {"menubar.dock.rectangle", "video-display-symbolic"},
      {"photo", "image-x-generic-symbolic"},
      {"play.fill", "media-playback-start-symbolic"},
      {"cloud", "weather-overcast-symbolic"},
      {"icloud.and.arrow.down", "folder-download-symbolic"},
      {"arrow.down.circle", "folder-download-symbolic"},
      {"arrow.triangle.2.circlepath", "view-refresh-symbolic"},
      {"arrow.up.arrow.down", "view-sort-descending-symbolic"},
      {"arrow.up.right", "go-jump-symbolic"},
      {"arrow.up", "go-up-symbolic"},
      {"arrow.up.forward.app", "document-open-symbolic"},
      {"arrow.up.forward.square", "document-open-symbolic"},
      {"square.and.arrow.up", "send-to-symbolic"},
      {"arrow.right.doc.on.clipboard", "edit-paste-symbolic"},
      {"hand.raised", "list-drag-handle-symbolic"},
      {"circle.fill", "media-record-symbolic"},
      {"ellipsis", "view-more-horizontal-symbolic"},
      {"doc", "text-x-generic-symbolic"},
      {"doc.text", "text-x-generic-symbolic"},
      {"doc.on.doc", "edit-copy-symbolic"},
      {"doc.zipper", "package-x-generic-symbolic"},
      {"chevron.left.forwardslash.chevron.right", "text-x-generic-symbolic"},
      {"clock", "document-open-recent-symbolic"},
      {"house", "user-home-symbolic"},
      {"trash", "user-trash-symbolic"},
      {"desktopcomputer", "user-desktop-symbolic"},
      {"externaldrive", "drive-harddisk-symbolic"},
      {"tag", "user-bookmarks-symbolic"},
      {"magnifyingglass", "system-search-symbolic"},
      {"eject", "media-eject-symbolic"},
      {"info.circle", "dialog-information-symbolic"},
      {"gearshape", "emblem-system-symbolic"},
      {"film", "camera-video-symbolic"},
      {"network", "network-workgroup-symbolic"},
      {"arrow.down.doc", "folder-download-symbolic"},
      {"archivebox", "package-x-generic-symbolic"},
      {"waveform", "audio-x-generic-symbolic"},
      {"textformat", "font-x-generic-symbolic"},
      {"tablecells", "x-office-spreadsheet-symbolic"},
      {"hammer", "applications-engineering-symbolic"},
      {"eye", "view-reveal-symbolic"},
      {"link", "insert-link-symbolic"},
      {"pencil", "document-edit-symbolic"},
      {"macwindow", "system-file-manager-symbolic"},
  };
  const auto it = names.constFind(symbol);
  if (it != names.constEnd()) return it.value();
  // A freedesktop name given directly is used as it stands.
  return symbol.endsWith(QLatin1String("-symbolic")) ? symbol : QString();
}

// Handed out by reference, so a caller can change or clear it. icon() adds entries and removes
// none. It holds pixmaps, which belong to the main thread.
QHash<QString, QPixmap>& icons() {
  static QHash<QString, QPixmap> cache;
  return cache;
}

// Colour goes in with its alpha, so translucent and opaque tints do not share an image. "folder"
// at 16 in the light soft() colour starts "folder|16.0|#ff3c3c41|", followed by the weight.
QString iconKey(const QString& symbol, double size, const QColor& colour, double weight) {
  auto decimal = [](double v) {
    QString s = QString::number(v, 'g', 15);
    // Gives whole numbers a decimal part, 16 becoming "16.0"; exponents, infinities and NaN stay
    // as they are.
    if (!s.contains('.') && !s.contains('e') && !s.contains("inf") && !s.contains("nan")) s += ".0";
    return s;
  };
  return symbol + '|' + decimal(size) + '|' + colour.name(QColor::HexArgb) + '|' + decimal(weight);
}

namespace {

// Offscreen and bare sessions name no theme (or only hicolor); Adwaita's symbolic icons are
// the ones the symbol names map to.
void useIconTheme() {
  // The static runs the folder search once; the theme names below are checked at each call.
  // Folders found are added after Qt's own, which keep their precedence.
  static const bool searched = [] {
    // Platforms without a desktop theme plugin (offscreen, bare X) search only Qt's
    // resources; the freedesktop folders hold the themes.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                        QStandardPaths::LocateDirectory))
      if (!paths.contains(dir)) paths << dir;
    QIcon::setThemeSearchPaths(paths);
    return true;
  }();
  (void)searched;
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
    QIcon::setThemeName(QStringLiteral("Adwaita"));
  if (QIcon::fallbackThemeName().isEmpty()) QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

}  // namespace

void readIconTheme() {
  if (!qApp) return;
  // Has to come before the lookup below, which would otherwise search without the added folders
  // and theme names.
  useIconTheme();
  // Finding one icon reads the theme's index and those it inherits from; an SVG file's icon
  // loads the plugin that draws them. Both stay for every icon after.
  const QList<QSize> sizes = QIcon::fromTheme(iconName(QStringLiteral("photo"))).availableSizes();
  const QIcon drawn(QStringLiteral(":/kit/blank.svg"));
  (void)sizes;
}

// The shade is chosen now. After a change of look the same call makes a different key and so gets
// a new image.
QPixmap icon(const QString& symbol, double size, const Colour& colour, double weight) {
  return icon(symbol, size, colour.now(), weight);
}

QPixmap icon(const QString& symbol, double size, const QColor& colour, double weight) {
  const QString key = iconKey(symbol, size, colour, weight);
  auto& cache = icons();
  const auto hit = cache.constFind(key);
  if (hit != cache.constEnd()) return hit.value();

  QPixmap out;
  const QString name = iconName(symbol);
  if (!name.isEmpty() && size > 0 && qApp) {
    useIconTheme();
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull()) {
      // Rounded up to whole units: a size of 14.5 asks for 15, which at a ratio of 2 is 30 pixels.
      const int side = int(std::ceil(size));
      // At least twice the points, more on screens that need it.
      QPixmap shape = themed.pixmap(QSize(side, side), std::max<qreal>(2.0, qApp->devicePixelRatio()));
      if (!shape.isNull()) {
        QImage img = shape.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // With the ratio set, the painter below works in device-independent units, and the fill
        // covers the image exactly.
        img.setDevicePixelRatio(shape.devicePixelRatio());
        {
          // One colour over the icon's own coverage.
          QPainter p(&img);
          // SourceIn keeps the fill only as far as the icon's own alpha allows, so the shape and
          // its soft edges survive while its colours are replaced. The image needs an alpha
          // channel for this, hence the format above.
          p.setCompositionMode(QPainter::CompositionMode_SourceIn);
          p.fillRect(QRectF(QPointF(0, 0), img.deviceIndependentSize()), colour);
        }
        // The painter's scope has closed by now, so drawing on the image is finished before it is
        // copied.
        out = QPixmap::fromImage(img);
      }
    }
  }
  // A null result is stored as well, so a symbol without an icon is not searched for again.
  cache.insert(key, out);
  return out;
}

// --- drawing ---

double width(const QString& text, const QFont& f) { return QFontMetricsF(f).horizontalAdvance(text); }

QString middle(const QString& text, double w, const QFont& f) {
  const QFontMetricsF m(f);
  // The lambda borrows the metrics by reference and is valid only during this call.
  return Names::middle(text, w, [&m](const QString& s) { return m.horizontalAdvance(s); });
}

// x is the left edge and midY the middle of the line, while Qt wants the baseline. With height 20,
// ascent 15 and midY 16, the top is 6 and the baseline 21. Painter state is restored afterwards.
void draw(QPainter& p, const QString& text, double x, double midY, const QFont& f, const QColor& colour) {
  const QFontMetricsF m(f);
  const double top = midY - m.height() * 0.5;
  p.save();
  p.setFont(f);
  p.setPen(colour);
  p.drawText(QPointF(x, top + m.ascent()), text);
  p.restore();
}

QRectF centred(const QSizeF& size, double midX, double midY) {
  return QRectF(midX - size.width() / 2, midY - size.height() / 2, size.width(), size.height());
}

// The target is in device-independent units and the source in pixels: an image of 32 pixels at
// ratio 2 fills a square of 16. Opacity is set to 1, so the caller's own opacity has no effect
// here.
void draw(QPainter& p, const QPixmap& image, double midX, double midY) {
  if (image.isNull()) return;
  const QSizeF size = image.deviceIndependentSize();
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setOpacity(1);
  p.drawPixmap(centred(size, midX, midY), image, QRectF(QPointF(0, 0), QSizeF(image.size())));
  p.restore();
}

void pill(QPainter& p, const QRectF& rect, double radius, const QColor& colour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(rect, radius, radius);
  p.restore();
}

// Colours are written into the style sheet as fixed values, so a field that outlives a change of
// look or accent has to be dressed again. A field without a parent follows the application's look.
void dress(QLineEdit* field) {
  if (!field) return;
  field->setFrame(false);
  field->setAttribute(Qt::WA_MacShowFocusRect, false);
  // The field's own palette is the style sheet's once dressed: take the look around it.
  const bool dark = isDark(field->parentWidget());
  const QColor ground = typing().at(dark), ink = text().at(dark), ring = accent();
  field->setStyleSheet(
      QStringLiteral("QLineEdit { background: %1; color: %2; border: 2px solid %3; border-radius: 4px; }")
          .arg(ground.name(), ink.name(), ring.name()));
}

// Draws at two pixels per unit whatever the screen, with the callback working in a square of side
// s. A size below half a unit, or no application, gives a null pixmap without calling it.
QPixmap fixed(double s, const std::function<void(QPainter&, const QRectF&)>& drawing) {
  const int px = int(s * 2);
  if (px <= 0 || !qApp) return QPixmap();
  QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return QPixmap();
  img.fill(Qt::transparent);
  img.setDevicePixelRatio(2.0);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawing(p, QRectF(0, 0, s, s));
  }
  return QPixmap::fromImage(img);
}

QPixmap swatch(const QColor& colour, double size) {
  return fixed(size, [&](QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Inset by half a unit on each side so the smoothed edge is not cut off: size 12 gives a
    // circle 11 wide.
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
  });
}

QPixmap wheel(double size) {
  return fixed(size, [](QPainter& p, const QRectF& r) {
    const QPointF c = r.center();
    const double radius = r.width() * 0.5 - 0.5;
    const QRectF round(c.x() - radius, c.y() - radius, radius * 2, radius * 2);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 36; ++i) {
      // Qt's angles turn counter-clockwise on screen from three o'clock, so 90 is the top.
      const double from = i * 360.0 / 36 + 90;
      // Each wedge spans 10 degrees plus 0.6 of overlap, so no background shows through the
      // smoothed seams. The first runs from 90 to 100.6.
      const double to = (i + 1) * 360.0 / 36 + 90.6;
      QPainterPath wedge(c);
      wedge.arcTo(round, from, to - from);
      wedge.closeSubpath();
      // Hue goes once round with the wedges: the first, at the top, is red at hue 0, and the
      // tenth, starting at the left, has hue 0.25.
      p.setBrush(QColor::fromHsvF(float(i / 36.0), 0.85f, 0.95f));
      p.drawPath(wedge);
    }
  });
}

}  // namespace Theme

#include "Theme.moc"
