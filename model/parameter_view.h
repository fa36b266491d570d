// A caller's parameter structure as the reader sees it, whatever the host:
// the fields of its first element, each with the values the reader may take.
// A host binding (modules/mex/mex_parameters.cpp for MATLAB and Octave) builds
// the view; it points into the host's arrays and lives only while they do.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ParmField {
    std::string name;
    // The value holds a full real double array (not complex, not sparse, not
    // another class), so its `count` numbers can be read at `data`. Anything
    // else a reader refuses.
    bool numeric = false;
    size_t count = 0;
    const double* data = nullptr;
    // What a value that is not numeric holds, in the host's words ("int32",
    // "logical", "char", "complex double", "None"), for the reader's
    // message; empty when the host cannot tell.
    std::string kind;
};

struct ParmView {
    // False for a structure array without an element 1.
    bool has_element = false;
    std::vector<ParmField> fields;

    // The field of that exact (case-sensitive) name, or null.
    const ParmField* find(const char* name) const;
};
