// Console backend of the MEX hosts: MATLAB, GNU Octave and the test layer.
#include <cstdarg>

#include "mex.h"
#include "platform/console.h"
#include "platform/console_format.h"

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
    mexEvalString("fflush(stdout);");
#else
    // The test layer records the flush; no interpreter is behind it.
    mexEvalString("flush");
#endif
}

}  // namespace console
