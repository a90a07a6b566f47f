// Error sentences of the file actions.
#include <cerrno>
#include <cstring>

#include "actions/ActionPaths.h"
#include "actions/FileActions.h"
#include "files/Names.h"
#include "files/Tags.h"
#include "platform/Words.h"

#include <system_error>

namespace FileActions {

namespace {

QString posixSentence(int code) {
  switch (code) {
    case EPERM:
    case EACCES:
      return Words::local(QStringLiteral("macOS does not allow this app to change it."));
    case ENOENT:
      return QStringLiteral("It is no longer there.");
    case EEXIST:
      return QStringLiteral("Something already has that name.");
    case ENOSPC:
      return QStringLiteral("The disk is full.");
    case EROFS:
      return QStringLiteral("The disk cannot be written to.");
    default:
      // strerror answers in the locale's encoding, hence fromLocal8Bit rather than fromUtf8.
      return QString::fromLocal8Bit(std::strerror(code));
  }
}

}  // namespace

// A code of zero or below names no error, so it is stored as EIO. The message and code() use the
// same replacement and therefore agree.
PosixError::PosixError(int code)
    : std::runtime_error(std::strerror(code > 0 ? code : EIO)), code_(code > 0 ? code : EIO) {}

QString plain(const std::exception& error) {
  if (auto* problem = dynamic_cast<const Problem*>(&error)) return problem->text;
  if (auto* posix = dynamic_cast<const PosixError*>(&error)) return posixSentence(posix->code());
  if (auto* system = dynamic_cast<const SystemError*>(&error)) return system->description;
  // The tag attribute is written with setxattr: its failures are errors of a C file function.
  if (auto* tags = dynamic_cast<const Tags::Error*>(&error); tags && tags->code() != 0)
    return posixSentence(tags->code());
  // Only these two categories hold errno values here. A number from another category could match
  // an errno by chance and get the wrong sentence, so such errors keep their own message below.
  if (auto* sys = dynamic_cast<const std::system_error*>(&error);
      sys && (sys->code().category() == std::generic_category() || sys->code().category() == std::system_category()))
    return posixSentence(sys->code().value());
  return QString::fromUtf8(error.what());
}

// An exception_ptr cannot be inspected directly, so it is thrown again to recover its type. A null
// pointer throws nothing and, like an exception not derived from std::exception, ends at the
// general sentence.
QString plain(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return plain(e);
  } catch (...) {
  }
  return QStringLiteral("It did not work.");
}

QString line(const QUrl& url, const std::exception_ptr& error) {
  // The path's last component: a folder URL ends in "/", and its name comes before that.
  return Names::shown(paths::lastName(paths::of(url))) + QStringLiteral(": ") + plain(error);
}

}  // namespace FileActions
