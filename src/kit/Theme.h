#pragma once
// What every custom-drawn view shares about looks: the palette that follows the light or dark
// appearance, a few fixed colours, the folder colours, the look and tint settings, fonts, a
// cache of tinted symbol images and small drawing helpers. Main thread only.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Hub.h"

class QLineEdit;
class QPainter;
class QWidget;

namespace Theme {

// A palette colour: one value for dark appearances, one for light ones, chosen each time it is
// resolved. Resolve it in the appearance it is drawn for (`in`, `at`), never earlier.
struct Colour {
  QColor dark;
  QColor light;
  QColor at(bool darkAppearance) const { return darkAppearance ? dark : light; }
  QColor in(const QWidget* view) const;  // in the view's effective appearance
  QColor now() const;                    // in the application's current appearance
  friend bool operator==(const Colour&, const Colour&) = default;
};

// Fixed sRGB colour from 0xRRGGBB, alpha 1.
QColor hex(unsigned rgb);
// A palette colour from dark and light 0xRRGGBB values.
Colour pair(unsigned dark, unsigned light);
// A colour that is the same in both appearances.
Colour same(const QColor& c);

// True when the appearance (a palette) is dark.
bool isDark(const QPalette& appearance);
// The view's effective appearance; the application's when there is no view.
bool isDark(const QWidget* view);
// The application's current appearance.
bool isDark();

// The palette.
const Colour& gap();
const Colour& bg();
const Colour& side();
const Colour& rail();
const Colour& line();
const Colour& text();
const Colour& soft();
const Colour& mute();
const Colour& off();
const Colour& mint();
const Colour& grey();
const Colour& field();
const Colour& box();
const Colour& strip();
const Colour& stripOn();
const Colour& stripOnText();
const Colour& countOn();
const Colour& count();
const Colour& search();
const Colour& chevron();
const Colour& track();
const Colour& faint();
const Colour& tagPill();
const Colour& plus();
const Colour& plusHover();
const Colour& dot();
const Colour& dotMark();
const Colour& typing();

// Fixed colours.
QColor lightGround();
QColor darkGround();
// The desktop's accent (selection) colour, read anew on every call.
QColor accent();

// a blended toward b by the fraction (0 gives a, 1 gives b), in each appearance; a itself
// when b is absent.
Colour mix(const Colour& a, const std::optional<Colour>& b, double fraction);
// 30% toward white in dark appearances, 30% toward black in light ones; the colour is taken
// in the appearance current at the call.
Colour bright(const Colour& c);
Colour bright(const QColor& c);
// The colour resolved in the view's effective appearance (for things that do not follow it).
QColor cg(const Colour& c, const QWidget* view);

// The appearance setting.
enum class Look { mac, light, dark };
QString rawValue(Look look);
QString title(Look look);  // "Match the Mac", "Light", "Dark"
std::optional<Look> lookFrom(const QString& raw);
const std::vector<Look>& allLooks();

// The stored look ("look" in Prefs); anything but "light" and "dark" reads as mac.
Look look();
// Stores the look and applies it.
void setLook(Look look);
// Applies the stored look to the application: Fusion style with our light or dark palette;
// mac follows the desktop's colour scheme, else the desktop palette's lightness. Posts
// coloursChanged when the appearance changed.
void applyLook();
// Starts following the desktop's colour-scheme setting (asked without blocking; quietly
// nothing when there is no session bus or portal).
void observe();
// What the desktop's colour scheme says: true dark, false light, nothing when it has no
// preference or was not heard.
std::optional<bool> desktopDark();

// The stored tint switch ("tint" in Prefs, true unless a stored Boolean says otherwise).
bool tints();
// Stores it and always posts coloursChanged.
void setTints(bool on);

// The notification name posted when colours may have changed.
inline constexpr const char* coloursChanged = Hub::colours;

// The ten named folder colours, in menu order.
const std::vector<std::pair<QString, unsigned>>& folderColours();

// Font weights on the platform's scale (regular 0).
namespace Weight {
inline constexpr double ultraLight = -0.8;
inline constexpr double thin = -0.6;
inline constexpr double light = -0.4;
inline constexpr double regular = 0.0;
inline constexpr double medium = 0.23;
inline constexpr double semibold = 0.3;
inline constexpr double bold = 0.4;
inline constexpr double heavy = 0.56;
inline constexpr double black = 0.62;
}  // namespace Weight

// The system font of that size (points are device-independent pixels) and weight.
QFont font(double size = 14.5, double weight = Weight::regular);
// The same with digits of one width.
QFont digits(double size, double weight);

// A symbol image in one colour, cached in icons() by name, size, the resolved colour and
// weight (so a change of look never returns an image of the other look). A name with no
// symbol gives an empty image, cached too.
QPixmap icon(const QString& symbol, double size = 16, const Colour& colour = mute(), double weight = Weight::regular);
QPixmap icon(const QString& symbol, double size, const QColor& colour, double weight = Weight::regular);
// The cache key of icon().
QString iconKey(const QString& symbol, double size, const QColor& colour, double weight);
// The symbol image cache; only grows.
QHash<QString, QPixmap>& icons();
// Reads the icon theme's index and loads the plugin that draws its icons, so that the first
// icon() finds them. Safe on a thread of its own once the application object exists, as long
// as nothing else uses icons meanwhile.
void readIconTheme();
// The freedesktop icon name standing for a symbol name, or "" when there is none.
QString iconName(const QString& symbol);

// Width of the text in the font.
double width(const QString& text, const QFont& font);
// The text shortened in the middle to fit the width in the font.
QString middle(const QString& text, double width, const QFont& font);
// Draws the text starting at x, vertically centred on midY.
void draw(QPainter& p, const QString& text, double x, double midY, const QFont& font, const QColor& colour);
// Draws the image at its own size centred on (midX, midY).
void draw(QPainter& p, const QPixmap& image, double midX, double midY);
// The rectangle draw(image, midX, midY) covers.
QRectF centred(const QSizeF& size, double midX, double midY);
// Fills a rounded rectangle.
void pill(QPainter& p, const QRectF& rect, double radius, const QColor& colour);
// Gives a rename field its look.
void dress(QLineEdit* field);
// A square image of side s points drawn at twice the resolution.
QPixmap fixed(double side, const std::function<void(QPainter&, const QRectF&)>& drawing);
// A round colour swatch.
QPixmap swatch(const QColor& colour, double size = 12);
// A round hue wheel: 36 wedges, red at the top, hues going counter-clockwise.
QPixmap wheel(double size = 14);

}  // namespace Theme
