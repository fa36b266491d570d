#include "platform/mex_host.h"

void liq_console_flush()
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
