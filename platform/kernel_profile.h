// Optional wall-clock accounting per kernel name, for the benchmark. Off by
// default; when off a Scope costs one flag test.
#pragma once

#include <string>
#include <vector>

namespace device {
namespace profile {

void enable(bool on);
bool enabled();
void reset();

// Seconds on a steady clock, and booking time measured elsewhere (one call).
double now();
void add(const char* name, double seconds);

struct Entry {
    std::string name;
    double seconds;
    long calls;
};
// Totals per name since the last reset, in order of first use.
std::vector<Entry> entries();

// Adds the time from construction to destruction to `name`'s total.
class Scope {
public:
    explicit Scope(const char* name);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    const char* name_;
    double start_;
};

}  // namespace profile
}  // namespace device
