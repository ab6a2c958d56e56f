#include "aax/PresetFileNotifications.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A preset notification carries exactly one zero-terminated path, its size counting the zero.
TEST(PresetFileNotificationsTest, APathIsOneTextWithItsTerminator) {
    struct SCase {
        std::string bytes;
        std::uint32_t size;
        bool accepted;
    } cases[] = {
        {std::string("a.preset\0", 9), 9, true},
        {std::string("/x/y z.preset\0", 14), 14, true},
        {std::string("a.preset\0", 9), 8, false},     // the terminator left out
        {std::string("a.preset\0", 9), 6, false},     // cut inside the text
        {std::string("a.pre\0set\0", 10), 10, false}, // a zero inside
        {std::string("\0", 1), 1, false},             // no path at all
        {std::string(), 0, false},
    };
    for (const SCase& c : cases) {
        const char* path = PresetFilePathOf(c.bytes.data(), c.size);
        EXPECT_EQ(path != nullptr, c.accepted) << c.bytes.c_str() << " " << c.size;
        if (path) {
            EXPECT_EQ(path, c.bytes.data());
        }
    }
    EXPECT_EQ(PresetFilePathOf(nullptr, 4), nullptr);
}

} // namespace
