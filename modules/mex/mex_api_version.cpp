// Declares the MEX API that every module is built against: the release of the
// build and the 64-bit-index matrix API (the _730 entry points).
#include <cstdint>

#if defined(_WIN32)
#define LIQ_MEX_EXPORT __declspec(dllexport)
#else
#define LIQ_MEX_EXPORT __attribute__((visibility("default")))
#endif

extern "C" LIQ_MEX_EXPORT void mexfilerequiredapiversion(uint32_t* built_by_rel, uint32_t* target_api_ver)
{
    *built_by_rel = 0x2020a;
    *target_api_ver = 0x07300000;
}
