// Why an entry refuses a call, whatever its host: the mnemonic of the
// identifier "<module>:<mnemonic>" it raises and the message. The MEX entries
// raise it with mexErrMsgIdAndTxt, the Python package as LiquidityVfiError;
// the texts live here once, so that both hosts say the same.
#pragma once

#include <string>

struct Refusal {
    std::string mnemonic;  // empty: no refusal
    std::string message;   // one or more sentences, no final newline
    explicit operator bool() const { return !mnemonic.empty(); }
};

// The refusal with `message` up to its last non-newline character: the core's
// readers end the reasons they return in a newline, as they print them.
Refusal RefusalOf(const char* mnemonic, const std::string& message);

// The argument checks of the entries, by the 0-based position of the
// argument; kOnlyInput for an entry that takes one ("Input must be ...").
constexpr int kOnlyInput = -1;
Refusal InputNotStructure(int position);        // InputNotStruc: "Input[k] must be a structure."
Refusal InputNotSingleStructure(int position);  // InputNotStruc: "... a structure with one element."
Refusal InputNotNumber(int position);           // InputNotDouble: "Input[k] must be a number."
Refusal InputNotRealScalar(int position);       // InputNotScalar: "Input[k] must be a real scalar."

// ReadParms: "Error reading parameters." (the reader has printed why).
Refusal ParametersUnreadable();

// What a computation that polls the user's request to stop
// (platform/interrupt.h) reports when it has failed: Interrupted
// ("Interrupted by the user; ...") when the request is open, else `failure`.
// The computations stop silently, and the request stays open, so that a
// caller that runs several of them stops too; the entry that raises the
// refusal closes it.
Refusal FailureOrInterrupt(const Refusal& failure);
