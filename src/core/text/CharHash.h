#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Tovik::CoreUtilities {

// Hash of a zero-terminated key for the framework's hash maps keyed by C strings: the 64-bit
// FNV-1a hash of the key's bytes, terminator excluded. Keys must not be null.
struct CCharHash {
    std::size_t operator()(const char* key) const noexcept {
        std::uint64_t hash = 14695981039346656037ull;
        for (const auto* byte = reinterpret_cast<const unsigned char*>(key); *byte; ++byte) {
            hash ^= *byte;
            hash *= 1099511628211ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

// Byte-wise equality of two zero-terminated keys (letter case matters). Keys must not be null.
struct CCharEquals {
    bool operator()(const char* a, const char* b) const noexcept { return std::strcmp(a, b) == 0; }
};

} // namespace Tovik::CoreUtilities
