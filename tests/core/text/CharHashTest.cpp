/*
 * Checks the hash and equality for C string keys: the hash against fixed 64-bit results, the
 * equality by content and case.
 */
#include "core/text/CharHash.h"

#include <gtest/gtest.h>

#include <cstdint>

using Tovik::CoreUtilities::CCharEquals;
using Tovik::CoreUtilities::CCharHash;

TEST(CharHash, IsThePublished64BitFnv1a) {
    struct Case {
        const char* key;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"", 0xcbf29ce484222325ull},
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
        {"\xE9", 0xaf64644c8602d3a4ull}, // a byte above 0x7F is taken unsigned
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCharHash()(c.key), c.hash) << c.key;
}

TEST(CharHash, EqualityIsByteWise) {
    // An array of its own, so its address differs from that of the literal and comparing pointers
    // would not pass.
    const char stored[] = "Gain";
    EXPECT_TRUE(CCharEquals()(stored, "Gain"));
    EXPECT_FALSE(CCharEquals()(stored, "gain"));
    EXPECT_FALSE(CCharEquals()(stored, "Gain "));
}
