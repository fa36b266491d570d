// The error a MEX entry raises once everything its call allocated has been
// released: identifier and text kept in fixed storage, which needs no
// destructor when the host's error unwinds the entry.
#pragma once

#include <cstdio>
#include <string>

#include "model/refusal.h"
#include "platform/interrupt.h"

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
    // The core's refusal, its message ending in a newline as the entries
    // raise it. Raising Interrupted closes the user's request, so that the
    // next call runs normally.
    int set(const char* module, const Refusal& refusal)
    {
        if (refusal.mnemonic == "Interrupted") interrupt::clear();
        return set(module, refusal.mnemonic.c_str(), refusal.message + "\n");
    }
    bool raised() const { return id[0] != 0; }
};
