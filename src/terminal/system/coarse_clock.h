// A cheap reading of the monotonic clock, to a few milliseconds: for looking
// at the signal descriptor now and then outside a wait.
#pragma once

namespace hv::system {

// Nanoseconds of CLOCK_MONOTONIC_COARSE where the system has it, else of CLOCK_MONOTONIC.
long long coarseNowNs();

}  // namespace hv::system
