// Console backend of the Python extension: the library's lines go to Python's
// sys.stdout, so that they appear in a terminal, a notebook or a test's
// capture like any print, or to the stream a thread has chosen. A solve runs
// with the GIL released, so every line takes the GIL back while it writes.
#include "python/extension/console_python.h"

#include <cstdarg>

#include "platform/console.h"
#include "platform/console_format.h"

namespace console {

namespace {

// The stream of the calling thread's lines; null: sys.stdout.
thread_local PyObject* t_stream = nullptr;

// stream.<method>(text), or without an argument when text is null. A missing
// stdout takes nothing; an exception the stream raises is reported as
// unraisable rather than left pending while the solver goes on.
void call_stream(const char* method, const char* text)
{
    const PyGILState_STATE gil = PyGILState_Ensure();
    PyObject* out = t_stream ? t_stream : PySys_GetObject("stdout");  // borrowed
    if (out && out != Py_None) {
        PyObject* result = text ? PyObject_CallMethod(out, method, "s", text) : PyObject_CallMethod(out, method, nullptr);
        if (result)
            Py_DECREF(result);
        else
            PyErr_WriteUnraisable(out);
    }
    PyGILState_Release(gil);
}

}  // namespace

PythonStream::PythonStream(PyObject* stream) : previous_(t_stream)
{
    t_stream = stream == Py_None ? nullptr : stream;
    Py_XINCREF(t_stream);
}

PythonStream::~PythonStream()
{
    Py_XDECREF(t_stream);
    t_stream = previous_;
}

void print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    format_line(format, args, [](const char* text) { call_stream("write", text); });
    va_end(args);
}

void flush() { call_stream("flush", nullptr); }

}  // namespace console
