#pragma once
// A thin owner of one inotify instance: watches by raw path, and decoding of the event
// buffer. Non-blocking; the caller waits for readability itself.
#include <QByteArray>

#include <cstdint>
#include <vector>

class Inotify {
public:
  struct Event {
    int wd = -1;  // -1 for a queue overflow
    std::uint32_t mask = 0;
    std::uint32_t cookie = 0;
    QByteArray name;  // the child's name, empty for the watched entry itself
  };

  Inotify();
  ~Inotify();
  Inotify(const Inotify&) = delete;
  Inotify& operator=(const Inotify&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // The watch descriptor, or -1 with errno set. Adding an inode already watched returns its
  // existing descriptor.
  int add(const QByteArray& path, std::uint32_t mask);
  void remove(int wd);
  // Everything that can be read now (empty when nothing waits).
  std::vector<Event> read();

private:
  int fd_ = -1;
};
