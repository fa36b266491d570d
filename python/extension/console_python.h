// What the Python console backend adds to platform/console.h: a calling
// thread may send its console lines to a stream of its own for a while (the
// sweep keeps each solve's lines with its result).
#pragma once

#include <Python.h>

namespace console {

// While it lives, console lines printed by the constructing thread go to
// `stream` (a Python object with write and flush; None: sys.stdout). The
// thread holds the GIL when it creates and destroys one.
class PythonStream {
public:
    explicit PythonStream(PyObject* stream);
    ~PythonStream();
    PythonStream(const PythonStream&) = delete;
    PythonStream& operator=(const PythonStream&) = delete;

private:
    PyObject* previous_;
};

}  // namespace console
