#include "app/Handover.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include "platform/Fs.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>

namespace {

constexpr qint64 maxRequest = 1 << 20;

// The user id at the other end of a connected local socket; none when it cannot be read.
std::optional<uid_t> peer(QLocalSocket* socket) {
  struct ucred cred{};
  socklen_t len = sizeof cred;
  const auto fd = socket->socketDescriptor();
  if (fd < 0 || getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
  return cred.uid;
}

}  // namespace

QString Handover::name(const QStringList& arguments) {
  return name(arguments, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString Handover::name(const QStringList& arguments, const QString& config) {
  QString base = QStringLiteral("com.rediza.zaruruz");
  if (arguments.contains(QStringLiteral("--test"))) {
    base += QStringLiteral(".tests-") +
            QString::fromLatin1(QCryptographicHash::hash(Fs::encodeName(config), QCryptographicHash::Sha1).toHex().left(12));
  }
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QFileInfo dir(runtime);
  if (!runtime.isEmpty() && dir.isDir() && dir.ownerId() == getuid())
    return QDir(runtime).filePath(base + QStringLiteral(".sock"));
  return QDir(QDir::tempPath()).filePath(base + QStringLiteral("-") + QString::number(getuid()) + QStringLiteral(".sock"));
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
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(msecs)) return false;
  // The running copy must be our own user's.
  const auto uid = peer(&socket);
  if (!uid || *uid != getuid()) return false;
  socket.write(encode(paths));
  if (!socket.waitForBytesWritten(msecs)) return false;
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(msecs)) return false;
  return socket.readLine().trimmed() == "ok";
}

Handover::Handover(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &Handover::take);
}

Handover::~Handover() { server_.close(); }

bool Handover::listen(const QString& name) {
  // With user-only access Qt moves a fresh socket into place over any file of that name, so a
  // live copy is asked first rather than replaced.
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.waitForConnected(500)) return false;
  // Nobody answers: the file, if any, is left from a copy that ended without closing it.
  QLocalServer::removeServer(name);
  return server_.listen(name);
}

void Handover::take() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto uid = peer(socket);
    if (!uid || *uid != getuid()) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    QPointer<QLocalSocket> s(socket);
    connect(socket, &QLocalSocket::readyRead, this, [this, s] {
      if (!s) return;
      if (!s->canReadLine()) {
        if (s->bytesAvailable() > maxRequest) s->abort();
        return;
      }
      const auto paths = decode(s->readLine(maxRequest));
      if (!paths) {
        s->write("refused\n");
        s->disconnectFromServer();
        return;
      }
      s->write("ok\n");
      s->flush();
      s->disconnectFromServer();
      if (received) received(*paths);
    });
  }
}
