/*
 * Checks the rules that turn names, categories and channel layouts into what the host is told.
 * Most tests run a table and name the failing row in their message. The layout tests build on the
 * stem format table: a width without a format under some variant makes a layout undescribable
 * there, a host without feature information takes fewer formats, and ordering leaves out a layout
 * whose width has no format.
 */
#include "ext/aax/DescriptionRules.h"

#include "aax/Description.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "ext/aax/DescribeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace TovikExt::AAXPlugin;
using Tovik::Audio::DSP::CProcessInfo;
using Tovik::Testing::Layout;
using Tovik::Testing::SetLayouts;

// Stands for a host with feature information, answering each question with success and level 1.
// Passing nullptr instead stands for a host without it.
class CFeature final : public AAX_IFeatureInfo {
public:
    AAX_Result GetSupportLevel(std::int32_t& level) const override {
        level = 1;
        return AAX_SUCCESS;
    }
};

TEST(DescriptionRules, NamesRewriteTheMarksAndShortenTheShortName) {
    // The first line comes from the name, the other four from the short name, the last two
    // shortened to 8 and 4 characters: "OV Fenno Wah" gives "OVFennWh" and "OVFW". In the last
    // case the 37 characters of the name lose their six later blanks, which leaves 31, and the
    // first blank stays. An empty short name still gives its four lines, all empty.
    struct SCase {
        const char* name;
        const char* shortName;
        std::vector<std::string> expected;
    } cases[] = {
        {"Orvalis's Fenno Wah",
         "OV Fenno Wah",
         {"Orvalis's Fenno Wah", "OV Fenno Wah", "OV Fenno Wah", "OVFennWh", "OVFW"}},
        // " (Mono)" becomes " M" in the name and goes from the short name.
        {"Fenno Wah (Mono)", "Wah (Mono)", {"Fenno Wah M", "Wah", "Wah", "Wah", "Wah"}},
        {"Wah (Stereo)", "Wah(Dual)", {"Wah", "Wah Dual", "Wah Dual", "Wah Dual", "WhDl"}},
        {"A Very Long Product Name For Any Host",
         "",
         {"A VeryLongProductNameForAnyHost", "", "", "", ""}},
    };
    for (const SCase& c : cases) {
        const std::vector<Tovik::Core::CCharString> names = BuildEffectNames(c.name, c.shortName);
        // Stops here on a wrong size, because the loop indexes the five expected texts by the size
        // of names.
        ASSERT_EQ(names.size(), 5u);
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(std::string(names[i]), c.expected[i]) << c.name << " line " << i;
    }
}

TEST(DescriptionRules, StemFormatsFollowTheTableOfChannelsAndVariants) {
    // Where there is a format, the lower 16 bits are the channel count and the upper 16 its index:
    // 0x00150007 is index 21 with 7 channels. 0x7FFFFFFF is the answer for a width without a
    // format (17), a variant the width lacks (2 channels, variant 1) and a variant out of range (4
    // or -1).
    struct SCase {
        int channels, variant;
        std::uint32_t expected;
    } cases[] = {
        {0, 0, 0xFF9C0000u}, {1, 0, 0x00000001u},  {2, 0, 0x00010002u},  {2, 1, 0x7FFFFFFFu},
        {4, 1, 0x00030004u}, {4, 2, 0x000E0004u},  {4, 3, 0x7FFFFFFFu},  {7, 3, 0x00150007u},
        {9, 2, 0x00170009u}, {16, 1, 0x001E0010u}, {64, 0, 0x00220040u}, {17, 0, 0x7FFFFFFFu},
        {2, 4, 0x7FFFFFFFu}, {2, -1, 0x7FFFFFFFu},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(StemFormatOf(c.channels, c.variant)), c.expected)
            << c.channels << " channels, variant " << c.variant;
    // The upper half of 0xFF9C0000 reads as -100 only when taken as a signed 16-bit number.
    EXPECT_EQ(StemFormatIndex(StemFormatOf(0, 0)), -100);
}

TEST(DescriptionRules, CategoriesMapToTheHostsBits) {
    // Several categories may share a mask, as 0 and 6 do; numbers without a mapping, negative ones
    // too, give 0.
    const std::pair<int, std::uint32_t> cases[] = {
        {0, 8192}, {6, 8192}, {1, 2048}, {12, 2048}, {4, 2},  {5, 1},  {7, 64},
        {8, 16},   {9, 8},    {10, 32},  {2, 0},     {13, 0}, {-1, 0},
    };
    for (const auto& [category, mask] : cases)
        EXPECT_EQ(CategoryMaskOf(category), mask) << category;
}

TEST(DescriptionRules, ComponentNumbersCountVariantsWithinLayouts) {
    EXPECT_EQ(ComponentNumber(0, 3, 5, false), 3);
    EXPECT_EQ(ComponentNumber(2, 1, 5, false), 21);
    EXPECT_EQ(ComponentNumber(2, 1, 5, true), 7);
    EXPECT_EQ(ComponentNumber(2, 1, 0, true), 3);
}

TEST(DescriptionRules, LayoutsAreDescribableWhereTheirBussesHaveFormats) {
    // Main input and main output must both have a format under the variant: 4 channels have one
    // under 0 to 2, but "2 in, 4 out" is left with 0 because 2 channels have none under 1. The
    // plain host takes 4 channels at index 3 (variant 1) and refuses them at index 14 (variant 2).
    struct SCase {
        const char* what;
        Tovik::Audio::DSP::CIOConfiguration layout;
        std::vector<int> describable; // variants
        std::vector<int> plainHost;   // variants a host without feature information takes
    } cases[] = {
        {"4 in, 4 out", Layout({4}, {4}), {0, 1, 2}, {0, 1}},
        {"5 in, 5 out", Layout({5}, {5}), {0}, {0}},
        {"2 in, 4 out", Layout({2}, {4}), {0}, {0}},
        {"9 in, 9 out", Layout({9}, {9}), {0, 1, 2}, {}},
        {"a side chain of 3 channels counts not", Layout({2, 3}, {2}), {0}, {0}},
        {"an odd output bus fails every variant", Layout({4}, {4, 17}), {}, {}},
        {"no busses: the default counts", Layout({}, {}, 6, 0), {0, 1}, {0, 1}},
        {"no inputs at all", Layout({}, {1}), {0}, {0}},
    };
    const CFeature feature;
    for (const SCase& c : cases) {
        std::vector<int> describable, plain, told;
        for (int v = 0; v < kStemVariants; ++v) {
            // Acceptance is asked for describable variants alone, so told must equal describable
            // when the feature object supports whatever it is asked about.
            if (!IsLayoutDescribable(c.layout, v))
                continue;
            describable.push_back(v);
            if (IsLayoutAcceptedByHost(c.layout, nullptr, v))
                plain.push_back(v);
            if (IsLayoutAcceptedByHost(c.layout, &feature, v))
                told.push_back(v);
        }
        EXPECT_EQ(describable, c.describable) << c.what;
        EXPECT_EQ(plain, c.plainHost) << c.what;
        EXPECT_EQ(told, c.describable) << c.what;
    }
}

TEST(DescriptionRules, AnAuxiliaryBusOfAnotherWidthIsJudgedUnderTheFirstVariant) {
    // Output busses 4 and 9: the 9-channel bus is taken at index 20 whatever the variant, which a
    // host without feature information refuses.
    const auto layout = Layout({4}, {4, 9});
    EXPECT_TRUE(IsLayoutDescribable(layout, 1));
    EXPECT_FALSE(IsLayoutAcceptedByHost(layout, nullptr, 1));
    // A second bus of 2 channels is accepted, so the refusal above comes from the width 9 and not
    // from there being a second bus. Two channels have no format under variant 1, which shows that
    // this bus is not judged under the variant asked for.
    EXPECT_TRUE(IsLayoutAcceptedByHost(Layout({4}, {4, 2}), nullptr, 1));
}

TEST(DescriptionRules, LayoutsAreOrderedByChannelsAndOnePerPairOfCounts) {
    CProcessInfo info;
    // An info as constructed gives index 0, not an empty list.
    EXPECT_EQ(OrderLayouts(info), std::vector<int>{0});

    // The results are positions in this list. Layouts compete by the widths of their first busses:
    // the one at 2 has three input channels in all, yet it stands against 0 and 5 as 2 in, 2 out.
    SetLayouts(info, {Layout({2}, {2}), Layout({1}, {1}), Layout({2, 1}, {2}), Layout({1}, {2}),
                      Layout({17}, {17}), Layout({2}, {2, 2})});
    // 1/1, then 1 in 2 out, then 2/2 (the side-chain layout wins over the plain one and over the
    // one with more output busses); 17 channels have no format.
    EXPECT_EQ(OrderLayouts(info), (std::vector<int>{1, 3, 2}));

    // With no side chain in play, more output busses win over the plain layout; the later layout
    // with just as many does not displace the earlier one.
    SetLayouts(info, {Layout({2}, {2}), Layout({2}, {2, 2}), Layout({2}, {2, 1})});
    EXPECT_EQ(OrderLayouts(info), std::vector<int>{1});
}

} // namespace
