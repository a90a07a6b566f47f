#pragma once
// libvips's first start sets VIPSHOME in the environment when it is unset. That start runs on a
// worker, and a setenv there races every getenv of the other threads (Qt's font engines read
// the environment while they load): the process crashed now and then on the first folder of
// pictures. Every process that may start libvips sets it while it is still single-threaded, to
// the prefix libvips would pick itself (its pkg-config prefix, given by the build).
#include <cstdlib>

namespace VipsHome {

inline void preset() { ::setenv("VIPSHOME", ZR_VIPS_PREFIX, 0); }

}  // namespace VipsHome
