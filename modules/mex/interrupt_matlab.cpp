// Interrupt backend of MATLAB: the customary, undocumented pair of libut
// (linked by cmake/MatlabMex.cmake). MATLAB's headers do not declare them.
#include "platform/interrupt.h"

extern "C" bool utIsInterruptPending(void);
extern "C" bool utSetInterruptPending(bool pending);

namespace interrupt {

bool pending() { return utIsInterruptPending(); }

void clear() { utSetInterruptPending(false); }

}  // namespace interrupt
