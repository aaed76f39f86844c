// Handing freed memory back to the system.
#pragma once

namespace hv::system {

// Gives the pages malloc keeps of what was freed back to the system where
// the C library can (glibc's malloc_trim); nothing elsewhere.
void releaseFreedMemory();

}  // namespace hv::system
