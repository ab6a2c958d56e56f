/*
 * Drives the one shared clipboard instance through its rules on ownership, stored data, format
 * order and registered names. A caller opens the clipboard under an owner address, changes or
 * reads the data as that owner, and closes it for the next one. The instance outlives a single
 * test, so the fixture empties it before each of them.
 */
#include "system/SystemClipboard.h"

#include <gtest/gtest.h>

#include <string>

using Tovik::Platform::CSystemClipboard;

namespace {

class SystemClipboard : public ::testing::Test {
protected:
    // Emptying needs the clipboard open under the same owner, and the close lets a test begin with
    // it free.
    void SetUp() override {
        ASSERT_TRUE(clip.Open(&me));
        ASSERT_TRUE(clip.Empty(&me));
        ASSERT_TRUE(clip.Close(&me));
    }

    CSystemClipboard& clip = CSystemClipboard::Instance();
    // Owners are told apart by address: both numbers are 0, yet they count as two owners.
    int me = 0;
    int other = 0;
};

} // namespace

TEST_F(SystemClipboard, OneOwnerAtATimeAndDataOnlyWhileOpen) {
    ASSERT_TRUE(clip.Open(&me));
    EXPECT_TRUE(clip.Open(&me)); // the owner may open again
    EXPECT_FALSE(clip.Open(&other));
    EXPECT_TRUE(clip.SetData(&me, 13, "hi", 2));
    EXPECT_FALSE(clip.SetData(&other, 13, "no", 2));
    EXPECT_FALSE(clip.Close(&other));
    // One close ends the ownership although the owner opened twice; the opens are not counted.
    ASSERT_TRUE(clip.Close(&me));

    EXPECT_EQ(clip.GetData(&me, 13), nullptr); // not open
    EXPECT_TRUE(clip.IsFormatAvailable(13));   // no opening needed
    ASSERT_TRUE(clip.Open(&other));
    const auto* block = clip.GetData(&other, 13);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block->begin(), block->end()), "hi");
    EXPECT_TRUE(clip.Close(&other));
}

TEST_F(SystemClipboard, SequenceChangesWithEveryChangeOfContent) {
    const auto start = clip.GetSequenceNumber();
    ASSERT_TRUE(clip.Open(&me));
    clip.SetData(&me, 1, "a", 1);
    const auto afterSet = clip.GetSequenceNumber();
    clip.Empty(&me);
    clip.Close(&me);
    // The numbers are compared for being different, not for a step of one.
    EXPECT_NE(afterSet, start);
    EXPECT_NE(clip.GetSequenceNumber(), afterSet);
    EXPECT_FALSE(clip.IsFormatAvailable(1));
}

TEST_F(SystemClipboard, FormatsAreListedInTheOrderStored) {
    ASSERT_TRUE(clip.Open(&me));
    clip.SetData(&me, 15, "x", 1);
    clip.SetData(&me, 13, "y", 1);
    clip.SetData(&me, 15, "z", 1); // replacing keeps the position
    // Asking with 0 gives the first format, asking with a format gives the one after it, and the
    // answer 0 ends the list: 15, 13, 0.
    EXPECT_EQ(clip.EnumFormats(&me, 0), 15u);
    EXPECT_EQ(clip.EnumFormats(&me, 15), 13u);
    EXPECT_EQ(clip.EnumFormats(&me, 13), 0u);
    // Another caller than the owner sees an empty list.
    EXPECT_EQ(clip.EnumFormats(&other, 0), 0u);
    clip.Close(&me);
}

TEST_F(SystemClipboard, RegisteredNamesKeepTheirNumber) {
    const unsigned a = clip.RegisterFormat("_Private_-[a]-b");
    EXPECT_GE(a, CSystemClipboard::kFirstRegisteredFormat);
    EXPECT_EQ(clip.RegisterFormat("_Private_-[a]-b"), a);
    // Names that differ in case alone get numbers of their own.
    EXPECT_NE(clip.RegisterFormat("_Private_-[a]-B"), a);
    EXPECT_EQ(clip.RegisterFormat(""), 0u);

    std::string name;
    EXPECT_TRUE(clip.GetFormatName(a, name));
    EXPECT_EQ(name, "_Private_-[a]-b");
    EXPECT_FALSE(clip.GetFormatName(1, name)); // standard formats have no registered name
    EXPECT_FALSE(clip.GetFormatName(a + 1000, name));
}
