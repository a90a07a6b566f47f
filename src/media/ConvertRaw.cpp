// Camera raw files for conversion: a full developed decode through LibRaw (upright, sRGB,
// 8 bits), size-checked before anything is unpacked.
// glib before Qt: its headers use names that Qt defines as keywords.
#include <vips/vips.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libraw/libraw.h>

#include <QFile>

#include <memory>

#include "actions/Convert.h"
#include "platform/Fs.h"
#include "actions/FileActions.h"
#include "media/Library.h"
#include "platform/Words.h"
#include "media/Vips.h"
#include "thumbs/Pictures.h"

namespace Convert {

// Develops a raw file into a picture that conversion can open repeatedly. LibRaw opens the file
// and reports its size, the size is checked, then the sensor data is unpacked and developed into
// one block of 8-bit samples. Those samples are copied into a libvips image, which the returned
// Picture keeps alive through its opener. Every failure leaves as a FileActions::Problem, so a
// caller never receives a null Picture.
Picture rawPicture(const QString& path) {
  const QString cannotRead = Words::local(QStringLiteral("macOS cannot read this picture."));
  {
    struct stat st {};
    // Checked before LibRaw opens the path by name, since opening a FIFO would block until a
    // writer came.
    if (stat(Fs::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
      throw FileActions::Problem(cannotRead);
  }
  auto raw = std::make_unique<LibRaw>();
  if (raw->open_file(Fs::encodeName(path).constData()) != LIBRAW_SUCCESS) throw FileActions::Problem(cannotRead);
  // Widened before multiplying: 60000 by 40000 is 2,400,000,000, more than a 32-bit int holds.
  const qint64 pixels = qint64(raw->imgdata.sizes.width) * raw->imgdata.sizes.height;
  if (pixels < 1) throw FileActions::Problem(cannotRead);
  if (pixels > Pictures::maxPixels) throw FileActions::Problem(QStringLiteral("The picture is too large to convert."));
  raw->imgdata.params.output_bps = 8;
  raw->imgdata.params.output_color = 1;  // sRGB
  // Output settings must be in place by now, because dcraw_process applies them. It runs only if
  // unpack succeeded.
  if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) throw FileActions::Problem(cannotRead);
  int error = 0;
  libraw_processed_image_t* made = raw->dcraw_make_mem_image(&error);
  if (!made) throw FileActions::Problem(cannotRead);
  std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> image(made, &LibRaw::dcraw_clear_mem);
  // The developed image is its own allocation, so the decoder and its sensor buffers can go before
  // libvips makes a second copy of the pixels.
  raw.reset();
  if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (image->colors != 3 && image->colors != 1))
    throw FileActions::Problem(cannotRead);
  Vips::start();
  // Copied because `image` frees its block on return, while the Picture may be opened long after.
  VipsImage* copy = vips_image_new_from_memory_copy(image->data, image->data_size, image->width, image->height,
                                                    image->colors, VIPS_FORMAT_UCHAR);
  if (!copy) throw FileActions::Problem(cannotRead);
  copy->Type = image->colors == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
  std::shared_ptr<VipsImage> held(copy, [](VipsImage* i) { g_object_unref(i); });
  // Each call hands out one new reference for the receiver to drop; the closure's own reference
  // keeps the pixels until its last copy is gone.
  Picture picture = Picture::of([held]() -> VipsImage* {
    g_object_ref(held.get());
    return held.get();
  });
  if (picture.null()) throw FileActions::Problem(cannotRead);
  return picture;
}

}  // namespace Convert
