#pragma once
// Mounted volumes (the places removable disks and network shares appear), news of them
// coming and going, and ejecting them. Main thread only, but for mounted().
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace Volumes {

struct Volume {
  QString path;  // where it is mounted
  QString name;  // the last component of path
  bool operator==(const Volume&) const = default;
};

// The folders volumes are mounted in: /media/<user>, /run/media/<user> and /mnt.
QStringList roots();
// True when the path is a volume's mount point or lies inside one (strictly below a root).
bool isVolume(const QString& path);
// The mount point of the volume holding the path, or none.
std::optional<QString> volumeOf(const QString& path);
// The mounted volumes below the roots, in the system's order; hidden ones (dot names) left out.
// Reads the system's mount table: any thread, never the main one.
std::vector<Volume> mounted();

// The volumes as last read; none before the first read has come back.
const std::vector<Volume>& known();
// Reads the volumes again on a worker. When the latest read comes back and differs from the
// known ones, they become known and Hub::volumes is posted; an earlier read arriving after a
// later one is dropped.
void refresh();

// Starts listening to the desktop's volume monitor (once) and reads the volumes; every mount
// or unmount reads them again.
void watch();

// Unmounts the volume mounted at the path and ejects its drive when it can be ejected. done
// runs on the main thread with none on success, else the system's description of the error.
void eject(const QString& path, std::function<void(std::optional<QString>)> done);

// For tests: where mounted() takes its list from (none: the system). It is called on a worker.
void setSourceForTests(std::function<std::vector<Volume>()> source);

}  // namespace Volumes
