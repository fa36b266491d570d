// Seeded neighbourhoods of the baseline for the strategy benchmarks: each
// calibration moves two distinct keys, each to a value drawn uniformly
// within its plausible range.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

struct Calibration {
    std::vector<std::pair<std::string, double>> moves;  // empty: the baseline
};

inline std::vector<Calibration> Neighbourhood(unsigned seed, int count)
{
    struct Range {
        const char* key;
        double lo, hi;
    };
    static const Range kRanges[] = {{"beta", 0.945, 0.962},       {"prob_liqshock", 0.03, 0.08},
                                    {"holding_cost", 0.001, 0.004}, {"r", 0.008, 0.012},
                                    {"reenterprob", 0.03, 0.05},   {"d_yy", 0.22, 0.27},
                                    {"debt_m", 0.04, 0.06},        {"rra", 2, 4}};
    constexpr int kKeys = sizeof kRanges / sizeof kRanges[0];
    std::mt19937_64 gen(seed);
    // Uniform in [0, 1) from the top 53 bits: the same on every library.
    auto uniform = [&gen] { return static_cast<double>(gen() >> 11) * 0x1p-53; };
    std::vector<Calibration> out;
    for (int k = 0; k < count; ++k) {
        const int a = static_cast<int>(gen() % kKeys);
        int b = static_cast<int>(gen() % (kKeys - 1));
        if (b >= a) ++b;
        Calibration c;
        for (int key : {a, b}) {
            const Range& r = kRanges[key];
            // Four significant digits, as a researcher would type them.
            char text[32];
            std::snprintf(text, sizeof text, "%.4g", r.lo + (r.hi - r.lo) * uniform());
            c.moves.emplace_back(r.key, std::strtod(text, nullptr));
        }
        out.push_back(c);
    }
    return out;
}

inline std::string Describe(const Calibration& c)
{
    if (c.moves.empty()) return "baseline";
    std::string s;
    for (const auto& [key, value] : c.moves) {
        char text[64];
        std::snprintf(text, sizeof text, "%s%s %g", s.empty() ? "" : ", ", key.c_str(), value);
        s += text;
    }
    return s;
}
