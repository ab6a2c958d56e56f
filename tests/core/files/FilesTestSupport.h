#pragma once

#include <memory>
#include <string>

namespace Tovik::Tests {

// Takes a new[] result over, so the checks read naturally and nothing leaks.
inline std::string TakeText(char* text) {
    std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("<null>");
}

} // namespace Tovik::Tests
