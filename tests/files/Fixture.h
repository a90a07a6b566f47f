#pragma once
// Small helpers for tests on real temporary folders.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "common/Print.h"
#include "platform/Fs.h"

namespace fixture {

struct Folder {
  QTemporaryDir dir;
  QString path() const { return dir.path(); }
  QString at(const QString& rel) const { return dir.path() + "/" + rel; }
  QByteArray bytes(const QString& rel) const { return Fs::encodeName(at(rel)); }

  // A file of `size` bytes (parents made as needed); returns its path.
  QString file(const QString& rel, qint64 size = 0) const {
    const QString p = at(rel);
    QDir().mkpath(p.left(p.lastIndexOf('/')));
    int fd = ::open(Fs::encodeName(p).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << p.toStdString();
    if (size > 0) {
      EXPECT_EQ(::ftruncate(fd, size), 0);
    }
    ::close(fd);
    return p;
  }
  // Made with the raw bytes of the name (Qt's own calls would not keep bytes that are not UTF-8).
  QString folder(const QString& rel) const {
    const QString p = at(rel);
    QDir().mkpath(p.left(p.lastIndexOf('/')));
    EXPECT_TRUE(::mkdir(Fs::encodeName(p).constData(), 0755) == 0 || errno == EEXIST) << p.toStdString();
    return p;
  }
  QString link(const QString& target, const QString& rel) const {
    EXPECT_EQ(::symlink(Fs::encodeName(target).constData(), bytes(rel).constData()), 0);
    return at(rel);
  }
  void attr(const QString& rel, const char* name, const QByteArray& value) const {
    EXPECT_EQ(::lsetxattr(bytes(rel).constData(), name, value.constData(), size_t(value.size()), 0), 0)
        << rel.toStdString();
  }
  void online(const QString& rel) const { attr(rel, Fs::datalessAttr, "1"); }
  void hide(const QString& rel) const {
    const QString p = at(rel);
    const QString parent = p.left(p.lastIndexOf('/'));
    QFile f(parent + "/.hidden");
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(Fs::encodeName(p.mid(p.lastIndexOf('/') + 1)) + "\n");
  }
  void touch(const QString& rel, qint64 sec, long nsec = 0) const {
    struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    EXPECT_EQ(::utimensat(AT_FDCWD, bytes(rel).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
};

// Runs one test of this program again in a child process, with extra environment and
// arguments. Returns the child's exit code.
inline int rerun(const QString& test, const QStringList& env, const QStringList& extraArgs = {}) {
  QProcess p;
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("ZR_CHILD", "1");
  for (const QString& kv : env) e.insert(kv.section('=', 0, 0), kv.section('=', 1));
  p.setProcessEnvironment(e);
  p.start(QCoreApplication::applicationFilePath(), QStringList{"--gtest_filter=" + test} + extraArgs);
  p.waitForFinished(60000);
  if (p.exitCode() != 0) {
    ADD_FAILURE() << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Runs body in a forked child that has dropped to the user nobody (when this process is root;
// otherwise as this user) and returns the child's exit code: body's answer, or 100 + the errno
// of a failed privilege drop.
inline int asNobody(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100 + errno);
    }
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool child() { return qEnvironmentVariableIsSet("ZR_CHILD"); }
inline bool root() { return ::geteuid() == 0; }

}  // namespace fixture
