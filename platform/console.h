// Console output of the library, whichever host it runs in: the MATLAB or
// Octave command window, the test layer's buffer, or Python's stdout. Each
// host links one backend (modules/mex/console_mex.cpp for the MEX hosts).
#pragma once

namespace console {

// printf-style formatting (%d, %g, %s, %zu) to the host's console.
void print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Makes what was printed so far visible at once, so that progress lines
// appear while a long call runs rather than at its end.
void flush();

}  // namespace console
