// The formatting every console backend shares.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace console {

// Formats a printf-style line and hands the text to `write` (nothing for an
// empty line). Console lines are short: a stack buffer serves them without
// allocating, so that even a report of exhausted memory gets through; a
// longer line is formatted again into a buffer of its length.
template <class Write>
void format_line(const char* format, va_list args, Write write)
{
    char line[1024];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    if (length >= static_cast<int>(sizeof line)) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        write(text.data());
    } else if (length > 0) {
        write(line);
    }
    va_end(again);
}

}  // namespace console
