#pragma once
// What compressing asks of libarchive, which lives in zaruruz-archive.so beside the executable
// and is loaded the first time something is compressed, so that starting the app loads none
// of it. The walk over the items, and its errors, stay with the caller.
#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <memory>

class Archiver {
public:
  // Raised whenever this interface changes, so that a module of another build is refused.
  static constexpr int version = 1;

  struct Entry {
    enum class Kind { folder, link, file };
    QByteArray name;   // the name's own bytes
    bool utf8 = true;  // whether those bytes are UTF-8, as the entry then says
    Kind kind = Kind::file;
    mode_t permissions = 0644;
    std::int64_t seconds = 0, nanoseconds = 0;  // the time it was modified
    std::int64_t size = 0;                      // of a file, whose bytes follow through data()
    QByteArray target;                          // of a link
  };

  // A zip archive being written. After a false answer, error() and code() say why.
  class Writer {
  public:
    virtual ~Writer() = default;
    virtual bool add(const Entry& entry) = 0;
    virtual bool data(const char* bytes, std::size_t n) = 0;
    virtual bool finish() = 0;
    virtual QString error() const = 0;
    virtual int code() const = 0;
  };

  virtual ~Archiver() = default;
  // A zip archive at the path's bytes, its files deflated; `ok` goes false when it cannot be
  // made (the writer's error() says why).
  virtual std::unique_ptr<Writer> zip(const QByteArray& path, bool& ok) = 0;

  // The module, loaded on the first call from any thread; null when it is missing or belongs
  // to another build.
  static Archiver* get();
};
