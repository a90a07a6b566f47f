// The archive module: zip archives written through libarchive.
#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "actions/Archiver.h"

namespace {

// Holds one libarchive handle from construction to destruction. For each entry, add() writes the
// header and the data() calls that follow supply its bytes; finish() closes the archive and tells
// whether its end could be written.
class Zip final : public Archiver::Writer {
public:
  explicit Zip(const QByteArray& path) : a_(archive_write_new()) {
    // The chain stops at the first step that fails, a null handle included, so ok_ is true only
    // when all four succeeded. The format comes before its option, and both before the file is
    // opened.
    ok_ = a_ && archive_write_set_format_zip(a_) == ARCHIVE_OK &&
          archive_write_set_options(a_, "zip:compression=deflate") == ARCHIVE_OK &&
          archive_write_open_filename(a_, path.constData()) == ARCHIVE_OK;
  }
  ~Zip() override {
    // Freeing also closes an archive that finish() never closed, but the result of that is lost
    // here.
    if (a_) archive_write_free(a_);
  }
  bool opened() const { return ok_; }

  bool add(const Archiver::Entry& entry) override {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), archive_entry_free);
    if (!e) return false;
    archive_entry_copy_pathname(e.get(), entry.name.constData());
    // The mask keeps the permission, set-id and sticky bits and drops the file type, which the
    // switch sets from the kind: 0100644 becomes 0644.
    archive_entry_set_perm(e.get(), entry.permissions & 07777);
    archive_entry_set_mtime(e.get(), entry.seconds, long(entry.nanoseconds));
    switch (entry.kind) {
      case Archiver::Entry::Kind::folder:
        archive_entry_set_filetype(e.get(), AE_IFDIR);
        break;
      case Archiver::Entry::Kind::link:
        archive_entry_set_filetype(e.get(), AE_IFLNK);
        archive_entry_set_symlink(e.get(), entry.target.constData());
        break;
      case Archiver::Entry::Kind::file:
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_size(e.get(), entry.size);
        break;
    }
    // libarchive writes the name's bytes unconverted and flags them as UTF-8 exactly when the
    // thread's character set is UTF-8; the thread's locale is switched for the one call so the
    // flag tells the truth for each entry, whatever the process locale is.
    static const locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    static const locale_t plainLocale = newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    const locale_t wanted = entry.utf8 ? utf8Locale : plainLocale;
    // If the wanted locale could not be created, both switches are skipped and the header is
    // written under the thread's current locale.
    const locale_t was = wanted ? uselocale(wanted) : locale_t(0);
    const int result = archive_write_header(a_, e.get());
    if (wanted) uselocale(was);
    // A mere warning from libarchive also counts as failure here.
    return result == ARCHIVE_OK;
  }
  bool data(const char* bytes, std::size_t n) override { return archive_write_data(a_, bytes, n) >= 0; }
  bool finish() override { return archive_write_close(a_) == ARCHIVE_OK; }
  QString error() const override {
    const char* why = a_ ? archive_error_string(a_) : nullptr;
    return why ? QString::fromLocal8Bit(why) : QString::fromLocal8Bit(std::strerror(code()));
  }
  // Without a handle the code is ENOMEM, and error() then falls back to that code's system text.
  int code() const override { return a_ ? archive_errno(a_) : ENOMEM; }

private:
  archive* a_;
  bool ok_ = false;
};

class Library final : public Archiver {
public:
  // The writer is returned even when ok is false, so the caller can still ask it for error() and
  // code().
  std::unique_ptr<Writer> zip(const QByteArray& path, bool& ok) override {
    auto z = std::make_unique<Zip>(path);
    ok = z->opened();
    return z;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int zaruruz_archive_version() { return Archiver::version; }

// The one instance is static and stays owned by this module; the caller must not delete it.
extern "C" __attribute__((visibility("default"))) Archiver* zaruruz_archive() {
  static Library library;
  return &library;
}
