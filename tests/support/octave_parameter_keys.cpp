// Writes the Octave function liq_parameter_keys.m, the keys of the parameter
// table in reading order, so that the Octave tests cover exactly the keys the
// reader reads.
#include <cstdio>
#include <string>

#include "model/liquidity_risk_averse_mex_defs.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.m\n", argv[0]);
        return 2;
    }
    std::string names;
    for (const char* key : KeyNames(ParameterTable<Parms>()))
        names += (names.empty() ? "'" : "; '") + std::string(key) + "'";
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "function names = liq_parameter_keys()\n"
                 "%% The keys of the parameter table (model/liquidity_risk_averse_mex_defs.h), in reading order.\n"
                 "  names = {%s};\n"
                 "end\n",
                 names.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}
