#pragma once
// One running copy per user: a later launch hands its paths (or, with none, a request to
// reopen) to the running copy over a local socket that only this user can reach, and quits.
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

class Handover : public QObject {
  Q_OBJECT
public:
  // A client must send its whole request within this time, and at most this many are served
  // at once; more, idle or slow ones are dropped, so no number of them can use up the
  // descriptors or keep later launches out.
  static constexpr int idleMs = 2000;
  static constexpr int maxClients = 32;

  // The socket for these arguments: in the user's runtime folder, else in a folder of the
  // user's own in the temporary folder (nobody else can put a socket there first), else in
  // the user's cache folder; under "--test" a name of its own for each settings folder, so
  // test runs never reach a real running copy nor each other.
  static QString name(const QStringList& arguments);
  // The same for a process whose settings folder is `config`.
  static QString name(const QStringList& arguments, const QString& config);

  // Hands the paths to the copy listening on `name` and waits for its answer; true when it
  // took them. An empty list asks it to reopen.
  static bool send(const QString& name, const QStringList& paths, int msecs = 3000);

  explicit Handover(QObject* parent = nullptr);
  ~Handover() override;
  // Starts listening; false when another live copy holds the name or it cannot be made.
  bool listen(const QString& name);
  // Stops listening and removes the socket file, so that another copy can take the name.
  void close();
  QString serverName() const { return listening() ? name_ : QString(); }
  bool listening() const { return fd_ >= 0; }
  // Clients connected now.
  int clients() const;

  // Called on the main thread with each request taken (an empty list: reopen).
  std::function<void(const QStringList& paths)> received;

  // The request on the wire, and its reader (none for anything malformed).
  static QByteArray encode(const QStringList& paths);
  static std::optional<QStringList> decode(const QByteArray& line);

private:
  void take();
  void serve(int fd);

  int fd_ = -1;
  int spare_ = -1;  // held back so that a client can still be taken, and dropped, when none is left
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  QString name_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* resume_ = nullptr;
  int clients_ = 0;
};
