// The page has no process signals: the console's question for a recorded
// signal always has the answer none. Stands in for console/signals.cpp,
// whose POSIX handlers the browser build leaves out.
#include "console/signals.h"

namespace hv {

int pendingSignal() { return 0; }

}  // namespace hv
