// Console backend of the MEX hosts: MATLAB, GNU Octave and the test layer.
#include <cstdarg>

#include "mex.h"
#include "platform/console.h"
#include "platform/console_format.h"

#if defined(LIQ_HOST_OCTAVE)
#include <quit.h>
#endif

namespace console {

void print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    format_line(format, args, [](const char* text) { mexPrintf("%s", text); });
    va_end(args);
}

void flush()
{
#if defined(LIQ_HOST_MATLAB)
    mexEvalString("drawnow;");
#elif defined(LIQ_HOST_OCTAVE)
    // A Ctrl-C that arrives while the interpreter runs this throws Octave's
    // interrupt exception through the solver. It is put back instead, as the
    // signal left it: the solve then stops at its next check, or, once the
    // solve is past its last check, Octave interrupts when the call returns.
    try {
        mexEvalString("fflush(stdout);");
    } catch (const octave::interrupt_exception&) {
        octave_interrupt_state = 1;
        octave_signal_caught = 1;
    }
#else
    // The test layer records the flush; no interpreter is behind it.
    mexEvalString("flush");
#endif
}

}  // namespace console
