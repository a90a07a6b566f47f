// The mac look follows the desktop's colour scheme from the settings portal, here a stand-in
// portal on a private session bus.
#include "kit/Theme.h"
#include "platform/Hub.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

#include "common/ScopedEnv.h"
#include "common/Wait.h"

// The portal's accent colour, three doubles in a structure.
struct Rgb {
  double r = 0, g = 0, b = 0;
};
// QVariant::fromValue needs the type declared here; D-Bus also needs the two operators below and
// the qDBusRegisterMetaType call in the test.
Q_DECLARE_METATYPE(Rgb)
QDBusArgument& operator<<(QDBusArgument& arg, const Rgb& c) {
  arg.beginStructure();
  arg << c.r << c.g << c.b;
  arg.endStructure();
  return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, Rgb& c) {
  // Fields must be read in the order they were written, as the structure carries no names.
  arg.beginStructure();
  arg >> c.r >> c.g >> c.b;
  arg.endStructure();
  return arg;
}

namespace {

// Qt exports the slots under the interface named in Q_CLASSINFO and under their C++ names, so Read
// must keep its spelling. QDBusContext gives Read access to the call it is answering, which
// sendErrorReply needs.
class FakePortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
  // 1 prefers dark, 2 prefers light and 0 has no preference. This is the answer to Read only:
  // changeScheme sends a signal and leaves it as it is.
  uint scheme = 1;
  int reads = 0;
public slots:
  QDBusVariant Read(const QString& space, const QString& key) {
    ++reads;
    if (space == "org.freedesktop.appearance" && key == "color-scheme")
      return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme))));  // v<v<u>>, as the portal answers
    if (space == "org.freedesktop.appearance" && key == "accent-color")
      return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(Rgb{0.2, 0.4, 0.6}))));
    // The error takes the place of the normal reply, so the empty value returned next is not sent.
    sendErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found");
    return {};
  }
};

bool waitFor(const std::function<bool()>& done, int ms = 10000) { return Wait::until(done, ms); }

// Path and interface are those the portal is registered with. The signal wraps its value in one
// variant, where Read answers with two, so a listener has to unwrap both forms.
void change(QDBusConnection& bus, const QString& key, const QVariant& value) {
  QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                   "SettingChanged");
  signal << QString("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(value));
  bus.send(signal);
}

void changeScheme(QDBusConnection& bus, uint scheme) { change(bus, "color-scheme", QVariant(scheme)); }

}  // namespace

TEST(ThemePortal, MacLookFollowsTheDesktopColourScheme) {
  if (!QFile::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "no dbus-daemon to run a private bus";
  // A failed ASSERT returns from the test at once; the destructor stops the daemon on that way out
  // too.
  struct Daemon : QProcess {
    ~Daemon() {
      kill();
      waitForFinished(2000);
    }
  } daemon;
  // Without forking the daemon stays the child that kill() reaches. It prints its address on
  // standard output, from where the first line is read below.
  daemon.start("/usr/bin/dbus-daemon", {"--session", "--nofork", "--print-address=1"});
  ASSERT_TRUE(daemon.waitForReadyRead(30000));
  const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());
  // Has to come before the first accent is sent, or Qt cannot put an Rgb into a message.
  qDBusRegisterMetaType<Rgb>();
  {
    QDBusConnection portalBus = QDBusConnection::connectToBus(address, "kit-fake-portal");
    ASSERT_TRUE(portalBus.isConnected());
    FakePortal portal;
    // The object is in place before the service name is claimed, so whoever sees the name finds
    // something to ask.
    ASSERT_TRUE(portalBus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));

    int posts = 0;
    // Declared after posts and so destroyed before it, which cuts the connection while the counter
    // it refers to still exists.
    QObject context;
    QObject::connect(&Hub::shared(), &Hub::coloursChanged, &context, [&] { ++posts; });

    Theme::setLook(Theme::Look::light);
    posts = 0;
    // Must be set before the mac look is applied, since applying that look is what asks the
    // portal.
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    Theme::setLook(Theme::Look::mac);
    // Asked without waiting: the palette's lightness holds until the portal answers.
    EXPECT_FALSE(Theme::isDark());
    // The portal object lives in this thread, so it can answer only while the thread handles
    // events; a blocking call from here would hold up its own reply.
    ASSERT_TRUE(waitFor([] { return Theme::desktopDark().has_value(); })) << "the portal was asked";
    EXPECT_EQ(Theme::desktopDark(), true);
    EXPECT_TRUE(Theme::isDark());
    ASSERT_TRUE(waitFor([] { return Theme::accent() == QColor::fromRgbF(0.2f, 0.4f, 0.6f); }))
        << "the desktop's accent";
    EXPECT_EQ(portal.reads, 2);
    // Going from light to mac posts nothing itself, because the appearance stays light until the
    // answer arrives.
    EXPECT_EQ(posts, 2) << "one for the dark scheme, one for the accent";

    changeScheme(portalBus, 2);
    ASSERT_TRUE(waitFor([] { return !Theme::isDark(); })) << "prefers light";
    EXPECT_EQ(posts, 3);

    // A chosen look is not overruled by the desktop: the scheme is heard, the look stays.
    Theme::setLook(Theme::Look::dark);
    changeScheme(portalBus, 1);
    ASSERT_TRUE(waitFor([] { return Theme::desktopDark() == true; }));
    // Only a preference for light can show that the chosen look wins; with dark, desktop and look
    // agree.
    changeScheme(portalBus, 2);
    ASSERT_TRUE(waitFor([] { return Theme::desktopDark() == false; }));
    EXPECT_TRUE(Theme::isDark());

    // No preference: back to the palette's lightness.
    Theme::setLook(Theme::Look::mac);
    changeScheme(portalBus, 0);
    ASSERT_TRUE(waitFor([] { return !Theme::desktopDark().has_value(); }));
    EXPECT_FALSE(Theme::isDark());
    // An accent out of range means the desktop has none: the palette's highlight again.
    const int before = posts;
    change(portalBus, "accent-color", QVariant::fromValue(Rgb{-1, -1, -1}));
    ASSERT_TRUE(waitFor([] { return Theme::accent() != QColor::fromRgbF(0.2f, 0.4f, 0.6f); }));
    EXPECT_EQ(posts, before + 1) << "a new accent redraws";
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), Theme::accent());
    portalBus.unregisterService("org.freedesktop.portal.Desktop");
  }
  // Done after the block, when the connection object and the portal registered on it are gone.
  QDBusConnection::disconnectFromBus("kit-fake-portal");
  Theme::setLook(Theme::Look::light);
}

#include "portal_test.moc"
