/*
 * Has malloc_trim return free heap pages, with 0 leaving no padding at the top.
 */
#include "terminal/system/memory_trim.h"

#include "terminal/system/features.h"

#if HIDDENVERSE_HAVE_MALLOC_TRIM
#include <malloc.h>
#endif

namespace hv::system {

void releaseFreedMemory() {
#if HIDDENVERSE_HAVE_MALLOC_TRIM
  malloc_trim(0);
#endif
}

}  // namespace hv::system
