#pragma once
// How hard the machine is pressed for memory: the kernel's stall account of memory
// (/proc/pressure/memory) and the soft limit of this process's control group (memory.high
// beside memory.current, unified hierarchy only). Readings are of kernel files, never of disk.
#include <QByteArray>

#include <cstdint>
#include <optional>

namespace Pressure {

struct Reading {
  // Microseconds in which some task waited for memory, counted since boot.
  std::optional<std::uint64_t> stalled;
  // The control group's memory in use and its soft limit in bytes; no limit: none.
  std::optional<std::int64_t> used, high;
};

// The "total=" of the "some" line of a pressure file.
std::optional<std::uint64_t> parseStalled(const QByteArray& text);
// A control group's memory.high or memory.current: a number of bytes, or "max" (none).
std::optional<std::int64_t> parseBytes(const QByteArray& text);
// The unified hierarchy's path of the group from /proc/self/cgroup ("0::/path"); none on v1.
std::optional<QByteArray> parseGroup(const QByteArray& text);

// The machine now.
Reading read();
// Bytes of physical memory; 0 when unknown.
std::int64_t physical();

}  // namespace Pressure
