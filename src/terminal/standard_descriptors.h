// The three standard descriptors, made valid before the program opens
// anything: a closed one would be taken by the first file opened (the signal
// descriptor, say) and then replaced or written to as if it were a stream.
#pragma once

namespace hv {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed.
void openStandardDescriptors();

}  // namespace hv
