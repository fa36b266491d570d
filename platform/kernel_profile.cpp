/*
 * Books wall-clock time per name: a Scope reads the clock when built and, if accounting was on
 * then, adds the elapsed time to a shared list when destroyed.
 */
#include "platform/kernel_profile.h"

#include <chrono>
#include <cstring>

namespace device {
namespace profile {
namespace {

bool g_enabled = false;
std::vector<Entry> g_entries;

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void enable(bool on) { g_enabled = on; }
void reset() { g_entries.clear(); }
std::vector<Entry> entries() { return g_entries; }

// The null name marks a scope built while accounting was off, whatever enable() does later. Only
// the pointer is kept, so the text must outlive the scope.
Scope::Scope(const char* name) : name_(g_enabled ? name : nullptr), start_(g_enabled ? now() : 0.0) {}

Scope::~Scope()
{
    if (!name_) return;
    const double elapsed = now() - start_;
    for (Entry& e : g_entries)
        if (e.name == name_) {
            e.seconds += elapsed;
            ++e.calls;
            return;
        }
    // Appended when a scope ends, so a new inner name precedes its outer one.
    g_entries.push_back({name_, elapsed, 1});
}

}  // namespace profile
}  // namespace device
