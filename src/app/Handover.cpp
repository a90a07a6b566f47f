#include "app/Handover.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/Fs.h"
#include "platform/LocalSocket.h"
#include "platform/Session.h"

namespace {

constexpr qint64 maxRequest = 1 << 20;

// A folder only this user can enter: made when missing, refused when it is anything else
// (another user's, a link, open to others).
bool ownFolder(const QString& path) {
  const QByteArray bytes = Fs::encodeName(path);
  ::mkdir(bytes.constData(), 0700);
  struct stat st {};
  return ::lstat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

QString Handover::name(const QStringList& arguments) {
  return name(arguments, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString Handover::name(const QStringList& arguments, const QString& config) {
  QString base = QStringLiteral("com.rediza.zaruruz");
  if (Session::test(arguments)) {
    base += QStringLiteral(".tests-") +
            QString::fromLatin1(
                QCryptographicHash::hash(Fs::encodeName(config), QCryptographicHash::Sha1).toHex().left(12));
  }
  const QString file = base + QStringLiteral(".sock");
  // A socket's path must fit its address (107 bytes): a folder whose path is too long is
  // passed over for the next one, so that every launch still finds the same running copy.
  auto fits = [&](const QString& folder) {
    return size_t(Fs::encodeName(QDir(folder).filePath(file)).size()) < sizeof(sockaddr_un{}.sun_path);
  };
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QFileInfo dir(runtime);
  if (!runtime.isEmpty() && dir.isDir() && dir.ownerId() == getuid() && fits(runtime))
    return QDir(runtime).filePath(file);
  // The temporary folder is everybody's: a socket name there could be taken first by another
  // user, and every later launch would then start a copy of its own. A folder of our own
  // there cannot; when even that name is taken, the cache folder in the home is ours.
  const QString own = QStringLiteral("com.rediza.zaruruz-") + QString::number(getuid());
  QStringList temporary{QDir::tempPath()};
  if (QDir::cleanPath(QDir::tempPath()) != QLatin1String("/tmp")) temporary << QStringLiteral("/tmp");
  for (const QString& t : temporary) {
    const QString folder = QDir(t).filePath(own);
    if (fits(folder) && ownFolder(folder)) return QDir(folder).filePath(file);
  }
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  const QString home = QDir(cache).filePath(QStringLiteral("com.rediza.zaruruz-sockets"));
  if (!fits(home))
    std::fprintf(stderr, "Zaruruz!: no folder of this user's has a path short enough for the single-copy socket; "
                         "every launch opens a copy of its own.\n");
  QDir().mkpath(cache);
  ownFolder(home);
  return QDir(home).filePath(file);
}

QByteArray Handover::encode(const QStringList& paths) {
  QJsonObject o;
  o.insert(QStringLiteral("open"), QJsonArray::fromStringList(paths));
  return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QStringList> Handover::decode(const QByteArray& line) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonValue open = doc.object().value(QStringLiteral("open"));
  if (!open.isArray()) return std::nullopt;
  QStringList paths;
  for (const QJsonValue& v : open.toArray()) {
    // Only absolute paths: a relative one would be read against the running copy's folder.
    if (!v.isString() || !QDir::isAbsolutePath(v.toString())) return std::nullopt;
    paths << v.toString();
  }
  return paths;
}

bool Handover::send(const QString& name, const QStringList& paths, int msecs) {
  const int fd = LocalSocket::connect(name, msecs);
  if (fd < 0) return false;
  // The running copy must be our own user's.
  const auto uid = LocalSocket::peer(fd);
  const bool taken = uid && *uid == getuid() && LocalSocket::writeAll(fd, encode(paths), msecs) &&
                     LocalSocket::readLine(fd, msecs, 64).value_or(QByteArray()).trimmed() == "ok";
  ::close(fd);
  return taken;
}

Handover::Handover(QObject* parent) : QObject(parent) {
  resume_ = new QTimer(this);
  resume_->setSingleShot(true);
  resume_->setInterval(100);
  connect(resume_, &QTimer::timeout, this, [this] {
    if (notifier_) notifier_->setEnabled(true);
    take();
  });
}

Handover::~Handover() {
  close();
  if (spare_ >= 0) ::close(spare_);
}

bool Handover::listen(const QString& name) {
  close();
  // A live copy is asked first rather than replaced.
  if (const int probe = LocalSocket::connect(name, 500); probe >= 0) {
    ::close(probe);
    return false;
  }

  const QByteArray path = Fs::encodeName(name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  // Nobody answers: the file, if any, is left from a copy that ended without closing it.
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(path.constData());

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.constData(), 0600) != 0 || ::listen(fd, 64) != 0 || ::lstat(path.constData(), &st) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  name_ = name;
  if (spare_ < 0) spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  notifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { take(); });
  return true;
}

void Handover::close() {
  if (fd_ < 0) return;
  delete notifier_;
  notifier_ = nullptr;
  resume_->stop();
  ::close(fd_);
  fd_ = -1;
  // Removed only while it is still the file this copy made.
  const QByteArray path = Fs::encodeName(name_);
  struct stat st {};
  if (::lstat(path.constData(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(path.constData());
}

int Handover::clients() const { return clients_; }

void Handover::take() {
  while (fd_ >= 0) {
    const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c >= 0) {
      if (clients() >= maxClients)
        ::close(c);
      else
        serve(c);
      continue;
    }
    const int e = errno;
    if (e == EINTR || e == ECONNABORTED) continue;
    if ((e == EMFILE || e == ENFILE) && spare_ >= 0) {
      // No descriptor left: the spare one lets the waiting client be taken and dropped, so
      // the queue moves and the socket stays.
      ::close(spare_);
      const int dropped = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (dropped >= 0) ::close(dropped);
      spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (dropped >= 0 && spare_ >= 0) continue;
    }
    if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) {
      // Try again shortly, without spinning on a socket that stays readable.
      if (notifier_) notifier_->setEnabled(false);
      resume_->start();
    }
    return;  // EAGAIN: nothing more waits
  }
}

namespace {

// One connected client: what it sent so far, until a whole line, an end or the idle time.
class Client : public QObject {
public:
  Client(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(qintptr(fd), QSocketNotifier::Read) {}
  ~Client() override {
    notifier_.setEnabled(false);
    ::close(fd_);
  }
  QSocketNotifier& notifier() { return notifier_; }
  // More of the request: `line` once it is whole (then in `request`), `failed` when the
  // client ended, failed or sent too much.
  LocalSocket::Reading read() { return LocalSocket::readSome(fd_, line_, maxRequest); }
  const QByteArray& request() const { return line_; }
  // Answers and is done: the answer is a few bytes, which an empty socket always takes.
  void answer(const QByteArray& text) { LocalSocket::writeAll(fd_, text, 0); }

private:
  int fd_;
  QSocketNotifier notifier_;
  QByteArray line_;
};

}  // namespace

void Handover::serve(int fd) {
  const auto uid = LocalSocket::peer(fd);
  if (!uid || *uid != getuid()) {
    ::close(fd);
    return;
  }
  auto* client = new Client(fd, this);
  ++clients_;
  connect(client, &QObject::destroyed, this, [this] { --clients_; });
  // A client that sends nothing, or too slowly, is dropped.
  QTimer::singleShot(idleMs, client, [client] { client->deleteLater(); });
  connect(&client->notifier(), &QSocketNotifier::activated, client, [this, client] {
    const LocalSocket::Reading read = client->read();
    if (read == LocalSocket::Reading::more) return;
    client->notifier().setEnabled(false);
    if (read == LocalSocket::Reading::failed) {
      client->deleteLater();
      return;
    }
    const auto paths = decode(client->request());
    client->answer(paths ? QByteArrayLiteral("ok\n") : QByteArrayLiteral("refused\n"));
    client->deleteLater();
    if (paths && received) received(*paths);
  });
}
