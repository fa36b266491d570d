// Interrupt backend of GNU Octave. Octave's signal handler counts a Ctrl-C in
// octave_interrupt_state (above 0: pending) and flags octave_signal_caught;
// the interpreter acts on them only when it runs code, by throwing
// octave::interrupt_exception. Reading the state asks nothing of the
// interpreter, so a solve sees the request at its next pass, with display on
// or off.
#include <quit.h>

#include "platform/interrupt.h"

namespace interrupt {
namespace {

// Octave's signal handler writes the flag from outside the solver's flow of
// control: every read and write goes to memory.
volatile sig_atomic_t& state() { return octave_interrupt_state; }

}  // namespace

bool pending() { return state() > 0; }

void clear() { state() = 0; }

}  // namespace interrupt
