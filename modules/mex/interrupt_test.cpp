// Interrupt backend of the test layer: a request a C++ test arms to arrive at
// a chosen check (testmex_support.h), so that it can stop a solve at a chosen
// pass.
#include <atomic>

#include "platform/interrupt.h"
#include "testmex_support.h"

namespace {

std::atomic<long> g_checks{0};
std::atomic<long> g_arrives_at{0};  // 0: never
std::atomic<bool> g_pending{false};

}  // namespace

namespace interrupt {

bool pending()
{
    const long check = ++g_checks;
    if (check == g_arrives_at) g_pending = true;
    return g_pending;
}

void clear() { g_pending = false; }

}  // namespace interrupt

namespace testmex {

void interrupt_at_check(long check)
{
    g_checks = 0;
    g_arrives_at = check;
    g_pending = false;
}

long interrupt_checks() { return g_checks; }

bool interrupt_pending() { return g_pending; }

}  // namespace testmex
