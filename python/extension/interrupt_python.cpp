// Interrupt backend of the Python extension. Python's C-level SIGINT handler
// only notes the signal; the Python-level handler (KeyboardInterrupt by
// default, or the program's own) runs when the main thread next checks for
// signals holding the GIL. A solve runs with the GIL released, so on the
// main thread each check takes the GIL for a moment and lets Python run its
// handlers: a handler that raises is the request to stop. Solves on other
// threads (a Dask worker's) never take the GIL for this: Python would not
// run a handler there anyway.
#include "python/extension/interrupt_python.h"

#include <Python.h>

#include "platform/interrupt.h"

namespace interrupt {

namespace {

thread_local bool t_checks = false;
thread_local bool t_requested = false;

}  // namespace

PythonSignals::PythonSignals(bool checks) : previous_(t_checks) { t_checks = checks; }

PythonSignals::~PythonSignals() { t_checks = previous_; }

bool pending()
{
    if (t_requested || !t_checks) return t_requested;
    const PyGILState_STATE gil = PyGILState_Ensure();
    if (PyErr_CheckSignals() != 0) {
        // The handler's exception (KeyboardInterrupt) stands for the request;
        // the package raises its own once the solve has released everything.
        PyErr_Clear();
        t_requested = true;
    }
    PyGILState_Release(gil);
    return t_requested;
}

void clear() { t_requested = false; }

}  // namespace interrupt
