// Writes the stored solutions of the reference calibrations, or compares a
// build's solutions with stored ones and prints the largest deviations.
//
// Usage: reference_tool write DIR [NAME...]
//        reference_tool compare DIR [NAME...]
// Without names, every calibration with a fixed number of passes (the
// converged baseline only by name). compare exits 1 when a deviation exceeds
// 1e-12 or the debt policy differs anywhere.
#include <cstdio>
#include <cstring>
#include <string>

#include "reference_solutions.h"

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "compare") != 0)) {
        std::fprintf(stderr, "usage: %s write|compare DIR [NAME...]\n", argv[0]);
        return 2;
    }
    const bool writing = std::strcmp(argv[1], "write") == 0;
    const std::string dir = argv[2];
    int status = 0;
    for (const reference::Calibration& c : reference::calibrations()) {
        bool wanted = argc == 3 && c.passes > 0;
        for (int i = 3; i < argc; ++i) wanted = wanted || c.name == std::string(argv[i]);
        if (!wanted) continue;
        reference::Solution fresh;
        if (reference::solve(c, fresh)) return 1;
        const std::string path = dir + "/" + c.name + ".bin";
        if (writing) {
            if (reference::write(path, fresh)) return 1;
            std::printf("%-18s %.0f passes, %zu states -> %s\n", c.name, fresh.scalars[0], fresh.idx_bchoice.size(),
                        path.c_str());
            continue;
        }
        reference::Solution stored;
        if (reference::read(path, stored)) return 1;
        const reference::Comparison r = reference::compare(fresh, stored);
        std::printf("%-18s %.0f passes (stored %.0f): largest deviation %.3g at %s; debt policy differs in %zu states\n", c.name,
                    fresh.scalars[0], stored.scalars[0], r.worst, r.worst_where.c_str(), r.policy_differences.size());
        for (size_t k = 0; k < r.worst_per_array.size(); ++k)
            std::printf("    %-10s %.3g\n", reference::kArrayNames[k], r.worst_per_array[k]);
        for (int s : r.policy_differences)
            std::printf("    idx_bchoice[%d]: %d, stored %d\n", s, fresh.idx_bchoice[static_cast<size_t>(s)],
                        stored.idx_bchoice[static_cast<size_t>(s)]);
        if (!(r.worst <= 1e-12) || !r.policy_differences.empty()) status = 1;
    }
    return status;
}
