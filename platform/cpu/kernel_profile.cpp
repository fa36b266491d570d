/*
 * Adds up wall time and call counts per kernel name in one shared list, fed by Scope objects as
 * they end or by direct add() calls.
 */
#include "platform/kernel_profile.h"

#include <chrono>
#include <cstring>

namespace device {
namespace profile {
namespace {

bool g_enabled = false;
std::vector<Entry> g_entries;

}  // namespace

double now()
{
    // The epoch is arbitrary, so only differences between two calls mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void add(const char* name, double seconds)
{
    for (Entry& e : g_entries)
        if (e.name == name) {
            e.seconds += seconds;
            ++e.calls;
            return;
        }
    g_entries.push_back({name, seconds, 1});
}

void enable(bool on) { g_enabled = on; }
bool enabled() { return g_enabled; }
void reset() { g_entries.clear(); }
std::vector<Entry> entries() { return g_entries; }

// A null name_ marks a scope opened while profiling was off; it books nothing, even if profiling
// is enabled before it ends.
Scope::Scope(const char* name) : name_(g_enabled ? name : nullptr), start_(g_enabled ? now() : 0.0) {}

Scope::~Scope()
{
    if (name_) add(name_, now() - start_);
}

}  // namespace profile
}  // namespace device
