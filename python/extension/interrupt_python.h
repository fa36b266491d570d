// What the Python interrupt backend adds to platform/interrupt.h: whether the
// calling thread asks Python for a pending Ctrl-C during a solve.
#pragma once

namespace interrupt {

// While it lives, the constructing thread's checks ask Python for signals
// when `checks` is true (the binding passes true on Python's main thread,
// the only one Python runs signal handlers on), and never otherwise.
class PythonSignals {
public:
    explicit PythonSignals(bool checks);
    ~PythonSignals();
    PythonSignals(const PythonSignals&) = delete;
    PythonSignals& operator=(const PythonSignals&) = delete;

private:
    bool previous_;
};

}  // namespace interrupt
