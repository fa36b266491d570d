// The project's own small stand-in for the MATLAB MEX and matrix API.
//
// It implements exactly the operations the modules call, plus what tests need
// to build inputs and read outputs (testmex_support.h). Console output goes to
// an in-memory buffer, warnings to a list, and mexErrMsgIdAndTxt throws
// testmex::MexError so a test can read the identifier and the text. Where the
// hosts refuse an input (mxGetScalar of an empty array raises an error in
// Octave), so does this layer, so that the tests see such faults.
#pragma once

#include <cstddef>
#include <cstdint>

typedef size_t mwSize;
typedef size_t mwIndex;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxSTRUCT_CLASS,
    mxCHAR_CLASS,
    mxLOGICAL_CLASS,
    mxDOUBLE_CLASS,
    mxINT32_CLASS
} mxClassID;

struct mxArray_tag;
typedef struct mxArray_tag mxArray;

extern "C" {

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

bool mxIsStruct(const mxArray* a);
bool mxIsDouble(const mxArray* a);
bool mxIsChar(const mxArray* a);
size_t mxGetM(const mxArray* a);
// Copies a character array into `buf` (at most n - 1 characters and a
// terminating zero); 1 when it is no character array or does not fit.
int mxGetString(const mxArray* a, char* buf, mwSize n);
bool mxIsComplex(const mxArray* a);
bool mxIsSparse(const mxArray* a);
const char* mxGetClassName(const mxArray* a);
double mxGetScalar(const mxArray* a);
int mxGetFieldNumber(const mxArray* s, const char* name);
mxArray* mxGetField(const mxArray* s, mwIndex index, const char* name);
int mxGetNumberOfFields(const mxArray* s);
const char* mxGetFieldNameByNumber(const mxArray* s, int n);
mxArray* mxGetFieldByNumber(const mxArray* s, mwIndex index, int n);
size_t mxGetNumberOfElements(const mxArray* a);
double* mxGetPr(const mxArray* a);
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** names);
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID cls, mxComplexity flag);
mxArray* mxCreateLogicalScalar(bool value);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateString(const char* text);
void mxSetField(mxArray* s, mwIndex index, const char* name, mxArray* value);
void mxDestroyArray(mxArray* a);

int mexPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...) __attribute__((noreturn));
void mexWarnMsgIdAndTxt(const char* id, const char* fmt, ...);
int mexEvalString(const char* command);
}
