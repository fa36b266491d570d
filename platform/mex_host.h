// The MEX and matrix API of whichever host the module is built for: MATLAB,
// GNU Octave, or the project's own test layer (platform/testmex). The include
// path chosen by the build decides which "mex.h" this is.
#pragma once

#include "mex.h"

// Makes console output printed so far visible to the user at once, so that
// progress lines appear while a long call runs rather than at its end.
void liq_console_flush();
