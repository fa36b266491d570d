// The error a MEX entry raises once everything its call allocated has been
// released: identifier and text kept in fixed storage, which needs no
// destructor when the host's error unwinds the entry.
#pragma once

#include <cstdio>
#include <string>

struct Failure {
    char id[96] = {0};
    char text[512] = {0};
    // Identifier "<module>:<mnemonic>" and message; returns 1.
    int set(const char* module, const char* mnemonic, const char* message)
    {
        std::snprintf(id, sizeof id, "%s:%s", module, mnemonic);
        std::snprintf(text, sizeof text, "%s", message);
        return 1;
    }
    int set(const char* module, const char* mnemonic, const std::string& message)
    {
        return set(module, mnemonic, message.c_str());
    }
    bool raised() const { return id[0] != 0; }
};
