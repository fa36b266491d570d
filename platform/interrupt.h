// The user's request to stop a running call (Ctrl-C), whichever host runs it.
// Each host links one backend, like the console's: modules/mex/interrupt_octave.cpp,
// modules/mex/interrupt_matlab.cpp, and modules/mex/interrupt_test.cpp for the test
// layer, whose C++ tests set the request themselves.
#pragma once

namespace interrupt {

// True when the user has asked to stop and the request is still open. Cheap
// enough to ask once per pass.
bool pending();

// Closes the request once the call has stopped and is about to report it as
// its error, so that the next call runs normally.
void clear();

}  // namespace interrupt
