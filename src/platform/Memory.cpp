/*
 * Fixes the mmap threshold at 1 MiB, which also stops glibc adjusting it, and caps the arenas.
 */
#include "platform/Memory.h"

#include <malloc.h>

namespace Memory {

void tune() {
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_ARENA_MAX, 2);
}

}  // namespace Memory
