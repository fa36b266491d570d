// Console backend of the MEX hosts: MATLAB, GNU Octave and the test layer.
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "mex.h"
#include "platform/console.h"

#if defined(LIQ_HOST_OCTAVE)
#include <quit.h>
#endif

namespace console {

void print(const char* format, ...)
{
    // Console lines are short: a stack buffer serves them without allocating,
    // so that even a report of exhausted memory gets through.
    char line[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length >= static_cast<int>(sizeof line)) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        mexPrintf("%s", text.data());
    } else if (length > 0) {
        mexPrintf("%s", line);
    }
    va_end(again);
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
