#pragma once

#include "vst/vst3/Base.h"

#include <string>

namespace Steinberg {

// A class identifier held by value: 16 bytes, equal when all bytes are equal. Its text form is
// 32 upper-case hexadecimal digits, the fields in the order of a Windows GUID (the 32-bit field,
// the two 16-bit fields, then the 8 single bytes), without braces or dashes.
class FUID {
public:
    FUID() noexcept = default;
    explicit FUID(const TUID uid) noexcept { std::memcpy(m_data, uid, sizeof m_data); }
    // The identifier whose text form is the four words in order.
    FUID(uint32 w1, uint32 w2, uint32 w3, uint32 w4) noexcept;

    bool isValid() const noexcept; // not all zero
    const TUID& toTUID() const noexcept { return m_data; }
    void toTUID(TUID result) const noexcept { std::memcpy(result, m_data, sizeof m_data); }

    std::string toString() const;
    // Takes exactly 32 hexadecimal digits, either case; anything else leaves the identifier
    // unchanged and answers false.
    bool fromString(const char8* text) noexcept;

    friend bool operator==(const FUID& a, const FUID& b) noexcept {
        return UidEquals(a.m_data, b.m_data);
    }
    friend bool operator!=(const FUID& a, const FUID& b) noexcept { return !(a == b); }

private:
    TUID m_data = {};
};
static_assert(sizeof(FUID) == 16);

} // namespace Steinberg
