#pragma once
// One running copy per user: a later launch hands its paths (or, with none, a request to
// reopen) to the running copy over a local socket that only this user can reach, and quits.
#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class Handover : public QObject {
  Q_OBJECT
public:
  // The socket for these arguments: in the user's runtime folder (else the temporary folder,
  // with a name carrying the user id); under "--test" a name of its own for each settings
  // folder, so test runs never reach a real running copy nor each other.
  static QString name(const QStringList& arguments);
  // The same for a process whose settings folder is `config`.
  static QString name(const QStringList& arguments, const QString& config);

  // Hands the paths to the copy listening on `name` and waits for its answer; true when it
  // took them. An empty list asks it to reopen.
  static bool send(const QString& name, const QStringList& paths, int msecs = 3000);

  explicit Handover(QObject* parent = nullptr);
  ~Handover() override;
  // Starts listening; false when another live copy holds the name.
  bool listen(const QString& name);
  // Stops listening, so that another copy can take the name.
  void close() { server_.close(); }
  QString serverName() const { return server_.fullServerName(); }

  // Called on the main thread with each request taken (an empty list: reopen).
  std::function<void(const QStringList& paths)> received;

  // The request on the wire, and its reader (none for anything malformed).
  static QByteArray encode(const QStringList& paths);
  static std::optional<QStringList> decode(const QByteArray& line);

private:
  void take();
  QLocalServer server_;
};
