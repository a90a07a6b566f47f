/*
 * Getting the archiver hands Module the library name, two symbol names and the expected interface
 * version.
 */
#include "actions/Archiver.h"

#include "platform/Module.h"

Archiver* Archiver::get() {
  return Module::made<Archiver>("archive", "zaruruz-archive.so", "zaruruz_archive_version", version, "zaruruz_archive");
}
