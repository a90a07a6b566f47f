#pragma once
// Real bundles for the update tests: made by scripts/bundle from a small executable (or the
// test-key copy of the application), signed with the test-only key or a key made on the spot.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "common/Print.h"

namespace UpdateFixture {

inline QString sourceDir() { return QStringLiteral(ZR_SOURCE_DIR); }
inline QString testKey() { return sourceDir() + QStringLiteral("/tests/update/keys/test-only-signing.pem"); }
// The application built to trust the test-only key.
inline QString app() { return QStringLiteral(ZR_BINARY_DIR "/tests/update/zaruruz_testkey"); }
inline QString verifier() { return QStringLiteral(ZR_BINARY_DIR "/tests/update/zaruruz-verify_testkey"); }

struct Ran {
  int status = -1;
  bool finished = false;
  QByteArray out;
  QByteArray err;
};

inline Ran run(const QString& program, const QStringList& args, int timeoutMs = 60000,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  Ran r;
  if (!p.waitForStarted(10000)) return r;
  r.finished = p.waitForFinished(timeoutMs);
  if (!r.finished) {
    p.kill();
    p.waitForFinished(5000);
  }
  r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

inline void write(const QString& path, const QByteArray& bytes, bool executable = false) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(bytes);
  f.close();
  if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

inline QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small executable that stands in for the program where only the bundle matters.
inline QString script(const QString& folder, const QByteArray& body = "exit 0\n") {
  const QString path = folder + QStringLiteral("/stand-alone.sh");
  write(path, "#!/bin/sh\n" + body, true);
  return path;
}

// A fresh Ed25519 key that nothing trusts.
inline QString otherKey(const QString& folder) {
  const QString path = folder + QStringLiteral("/other-key.pem");
  const Ran r = run(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                QStringLiteral("ed25519"), QStringLiteral("-out"), path});
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  return path;
}

// Makes "<folder>/Zaruruz!.app" with the given version from `exe`; gives its path.
// `checker` is the checking program it carries.
inline QString bundle(const QString& folder, qint64 version, const QString& exe, const QString& key = testKey(),
                      const QString& resources = QString(), const QString& checker = verifier()) {
  QStringList args{sourceDir() + QStringLiteral("/scripts/bundle"),
                   QStringLiteral("--key"),
                   key,
                   QStringLiteral("--exe"),
                   exe,
                   QStringLiteral("--verifier"),
                   checker,
                   QStringLiteral("--version"),
                   QString::number(version),
                   QStringLiteral("--out"),
                   folder};
  if (!resources.isEmpty()) args << QStringLiteral("--resources") << resources;
  const Ran r = run(QStringLiteral("/bin/bash"), args);
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  return folder + QStringLiteral("/Zaruruz!.app");
}

}  // namespace UpdateFixture
