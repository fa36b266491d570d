// Test-side helpers of the stand-in MEX layer: building inputs, calling a
// module's mexFunction, reading the console and the raised error.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "mex.h"

namespace testmex {

// Raised by mexErrMsgIdAndTxt.
struct MexError : std::runtime_error {
    MexError(std::string id_, std::string text_) : std::runtime_error(id_ + ": " + text_), id(std::move(id_)), text(std::move(text_)) {}
    std::string id;
    std::string text;
};

// Console captured since the last clear, and the offsets of the console text
// at which each flush happened.
std::string console();
std::vector<size_t> flush_offsets();
void clear_console();

// A warning raised by mexWarnMsgIdAndTxt.
struct Warning {
    std::string id;
    std::string text;
};
std::vector<Warning> warnings();

// The user's interrupt request as the solver sees it (platform/interrupt.h):
// interrupt_at_check(k) resets the count of checks and makes the request
// arrive at the k-th check from now (0: never); interrupt_checks() counts the
// checks since, interrupt_pending() tells whether the request is still open.
void interrupt_at_check(long check);
long interrupt_checks();
bool interrupt_pending();

// Number of mxArray objects alive now; a module that leaks shows up here.
long live_arrays();

// Owning handle for arrays a test creates or receives.
class Array {
public:
    Array() = default;
    explicit Array(mxArray* a) : a_(a) {}
    Array(Array&& o) noexcept : a_(o.a_) { o.a_ = nullptr; }
    Array& operator=(Array&& o) noexcept;
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    ~Array();
    mxArray* get() const { return a_; }
    mxArray* release();
    explicit operator bool() const { return a_ != nullptr; }

private:
    mxArray* a_ = nullptr;
};

Array make_double(double v);
Array make_double(std::initializer_list<double> values);  // column vector
Array make_double(const std::vector<double>& values, size_t rows, size_t cols);
Array make_empty_double();
Array make_complex(double re, double im);
// A sparse double array of the given size holding `values` as its nonzeros.
Array make_sparse(size_t rows, size_t cols, const std::vector<double>& values);
Array make_int32(int32_t v);
Array make_logical(bool v);
Array make_string(const std::string& s);
Array make_struct(size_t m = 1, size_t n = 1);

// Sets (replacing) field `name` of element `index` of a structure; the
// structure takes ownership of the value. A null value leaves the field unset.
void set_field(mxArray* s, const char* name, Array value, size_t index = 0);
void remove_field(mxArray* s, const char* name);
Array copy(const mxArray* a);

size_t rows(const mxArray* a);
size_t cols(const mxArray* a);
std::vector<std::string> field_names(const mxArray* s);
std::vector<double> values(const mxArray* a);  // real data, column-major
bool is_logical(const mxArray* a);
std::string text(const mxArray* a);  // a character array's text, '' for anything else

// Result of one mexFunction call.
struct Call {
    std::vector<Array> outputs;  // nlhs slots; unset ones are null
    bool raised = false;
    std::string error_id;
    std::string error_text;
    std::string console;
    std::vector<Warning> warnings;
};

using MexFunction = void (*)(int, mxArray*[], int, const mxArray*[]);

// Clears the console and the warnings, calls `fn` with the inputs and nlhs output slots, and
// captures what it printed and any error it raised.
Call call(MexFunction fn, int nlhs, const std::vector<const mxArray*>& inputs);

}  // namespace testmex
