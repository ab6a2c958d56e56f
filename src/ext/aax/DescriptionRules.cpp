/*
 * Turns a plug-in's I/O layouts, names and category into values for an AAX description, and
 * decides which layouts can be described. The channel table is the base: StemFormatOf looks up a
 * channel count and variant in it, and both layout checks judge a layout by the formats it
 * returns. OrderLayouts builds on the first check to choose one layout per pair of main channel
 * counts. Nothing here keeps state between calls.
 */
#include "ext/aax/DescriptionRules.h"

#include "audio/dsp/HostGlue.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "core/text/TextShaping.h"

#include <array>
#include <map>
#include <utility>

namespace TovikExt::AAXPlugin {

using Tovik::Audio::DSP::IBusInfo;
using Tovik::Audio::DSP::IIOConfiguration;
using Tovik::Audio::DSP::IProcessInfo;

namespace {

// Format indices of the channel counts that have stem formats, one per variant; a missing
// variant is kNone.
constexpr int kNone = 0x7FFF;
struct SStemRow {
    int channels;
    std::array<int, kStemVariants> indices;
};
// One row per channel count, since the lookup stops at the first match. Missing variants must be
// written out as kNone: an omitted entry would become 0, which is the index of the one-channel
// format. Each row has a format for variant 0, and OrderLayouts relies on that.
constexpr SStemRow kStemRows[] = {
    {0, {-100, kNone, kNone, kNone}}, {1, {0, kNone, kNone, kNone}},
    {2, {1, kNone, kNone, kNone}},    {3, {2, kNone, kNone, kNone}},
    {4, {4, 3, 14, kNone}},           {5, {5, kNone, kNone, kNone}},
    {6, {6, 7, kNone, kNone}},        {7, {8, 9, 11, 21}},
    {8, {10, 12, 22, kNone}},         {9, {20, 18, 23, kNone}},
    {10, {13, 24, kNone, kNone}},     {11, {25, kNone, kNone, kNone}},
    {12, {26, kNone, kNone, kNone}},  {13, {35, 27, kNone, kNone}},
    {14, {36, 28, kNone, kNone}},     {15, {29, kNone, kNone, kNone}},
    {16, {19, 30, kNone, kNone}},     {25, {31, kNone, kNone, kNone}},
    {36, {32, kNone, kNone, kNone}},  {49, {33, kNone, kNone, kNone}},
    {64, {34, kNone, kNone, kNone}},
};

// The highest format index a host that does not tell its features takes.
constexpr int kMaxPlainFormatIndex = 12;

bool HasStemFormat(int channels, int variant) {
    return StemFormatOf(channels, variant) != kNoStemFormat;
}

bool IsPlainFormat(std::int32_t stemFormat) {
    return StemFormatIndex(stemFormat) <= kMaxPlainFormatIndex;
}

// The index must name an existing bus; callers test the count first.
int BusChannels(const Tovik::Containers::IConstVector<IBusInfo>& busses, int index) {
    return busses.GetItem(index)->GetChannelsCount();
}

// The variant an output bus is described under: the layout's for busses as wide as the first.
int OutputBusVariant(const IIOConfiguration& layout, int bus, int variant) {
    // With output busses of 8, 2 and 8 channels under variant 1, the first and third keep variant
    // 1 and the second takes variant 0, the only one the 2-channel row has.
    const auto& busses = layout.GetOutputBusses();
    return BusChannels(busses, bus) == BusChannels(busses, 0) ? variant : 0;
}

// Every text occurrence replaced, in order.
Tovik::Core::CCharString
Rewritten(const char* text, std::initializer_list<std::pair<const char*, const char*>> rules) {
    // Each rule works on the result of the rules before it, so the order of the list matters.
    Tovik::Core::CCharString result(text);
    for (const auto& [pattern, replacement] : rules)
        result.Replace(pattern, replacement);
    return result;
}

int InputBussesCount(const IIOConfiguration& layout) {
    return layout.GetInputBusses().GetCount();
}

} // namespace

std::int32_t StemFormatOf(int channels, int variant) {
    if (variant < 0 || variant >= kStemVariants)
        return kNoStemFormat;
    for (const SStemRow& row : kStemRows) {
        if (row.channels != channels)
            continue;
        const int index = row.indices[static_cast<std::size_t>(variant)];
        if (index == kNone)
            return kNoStemFormat;
        // The index goes in the upper 16 bits and the channel count in the lower: 2 channels in
        // variant 0 give (1 << 16) + 2 = 65538. The shift is done unsigned because the
        // zero-channel row has the negative index -100, which gives -6553600.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(index) << 16) + channels;
    }
    return kNoStemFormat;
}

// Each nonzero result is a single bit. Categories 2, 3 and 11, and numbers outside 0 to 12, give
// 0.
std::uint32_t CategoryMaskOf(int category) {
    switch (category) {
    case 0:
    case 6:
        return 8192;
    case 1:
    case 12:
        return 2048;
    case 4:
        return 2;
    case 5:
        return 1;
    case 7:
        return 64;
    case 8:
        return 16;
    case 9:
        return 8;
    case 10:
        return 32;
    default:
        return 0;
    }
}

std::vector<Tovik::Core::CCharString> BuildEffectNames(const char* productName,
                                                       const char* shortName) {
    // The patterns with a leading space come first so that the space goes with the bracket: "Gain
    // (Mono)" becomes "Gain M". If "(Mono)" were replaced first, two spaces would remain before
    // the M.
    const Tovik::Core::CCharString name = Rewritten(productName, {{" (Stereo)", ""},
                                                                  {" (Mono)", " M"},
                                                                  {" (Dual)", " Dual"},
                                                                  {"(Stereo)", ""},
                                                                  {"(Mono)", " M"},
                                                                  {"(Dual)", " Dual"}});
    // Unlike the full name, the short one loses its mono mark altogether: "Gain (Mono)" becomes
    // "Gain".
    const Tovik::Core::CCharString shortened = Rewritten(shortName, {{" (Stereo)", ""},
                                                                     {" (Mono)", ""},
                                                                     {" (Dual)", " Dual"},
                                                                     {"(Stereo)", ""},
                                                                     {"(Mono)", ""},
                                                                     {"(Dual)", " Dual"}});
    std::vector<Tovik::Core::CCharString> names;
    names.push_back(Tovik::Core::AbbreviateString(name, 31, true));
    // The result has five entries in order of falling limit: the full name at 31, then the short
    // name at 16, 12, 8 and 4.
    for (const int limit : {16, 12, 8, 4})
        names.push_back(Tovik::Core::AbbreviateString(shortened, limit, true));
    return names;
}

int ComponentNumber(int layout, int variant, int configurations, bool rawIdentifiers) {
    if (!rawIdentifiers)
        return variant + 10 * layout;
    // Layout 2 in variant 1 of 5 configurations gives 2 + 1 * 5 = 7, where the form above gives 1
    // + 10 * 2 = 21. Raw numbers stay distinct while layout is below configurations. With no
    // configurations the factor is 1, so the variants of layout 0 still get different numbers.
    return layout + variant * (configurations < 1 ? 1 : configurations);
}

void GetMainChannelCounts(const IIOConfiguration& layout, int& inputs, int& outputs) {
    // This call has to come first, as it sets both counts; the first bus then overrides the count
    // of a side that has busses.
    Tovik::Audio::DSP::GetChannelCounts(layout, inputs, outputs);
    if (layout.GetInputBusses().GetCount() > 0)
        inputs = BusChannels(layout.GetInputBusses(), 0);
    if (layout.GetOutputBusses().GetCount() > 0)
        outputs = BusChannels(layout.GetOutputBusses(), 0);
}

bool IsLayoutDescribable(const IIOConfiguration& layout, int variant) {
    const auto& inputBusses = layout.GetInputBusses();
    const auto& outputBusses = layout.GetOutputBusses();
    if (inputBusses.GetCount() == 0 && outputBusses.GetCount() == 0) {
        int inputs = 0, outputs = 0;
        Tovik::Audio::DSP::GetChannelCounts(layout, inputs, outputs);
        // Zero channels have a format in variant 0 only, so a layout with an empty side fails here
        // under the other variants.
        return HasStemFormat(inputs, variant) && HasStemFormat(outputs, variant);
    }
    // Only the first input bus is tested; further ones, such as a side chain, don't affect the
    // answer.
    if (inputBusses.GetCount() > 0 && !HasStemFormat(BusChannels(inputBusses, 0), variant))
        return false;
    // All output busses need a format in this same variant: widths of 8 and 2 pass under variant 0
    // and fail under variant 1.
    for (int i = 0; i < outputBusses.GetCount(); ++i) {
        if (!HasStemFormat(BusChannels(outputBusses, i), variant))
            return false;
    }
    return true;
}

bool IsLayoutAcceptedByHost(const IIOConfiguration& layout, const AAX_IFeatureInfo* featureInfo,
                            int variant) {
    // Only the presence of the feature interface counts; it is not queried here. Without it, each
    // format tested below must have an index of at most 12, so 8 channels pass in variants 0 and 1
    // (indices 10 and 12) but not in variant 2 (index 22).
    if (featureInfo)
        return true;
    const auto& inputBusses = layout.GetInputBusses();
    if (inputBusses.GetCount() > 0) {
        if (!IsPlainFormat(StemFormatOf(BusChannels(inputBusses, 0), variant)))
            return false;
    } else if (const int inputs = layout.GetInputs().GetCount(); inputs != 0) {
        // A side with neither busses nor channels skips the test and can't cause a refusal.
        if (!IsPlainFormat(StemFormatOf(inputs, variant)))
            return false;
    }
    const auto& outputBusses = layout.GetOutputBusses();
    if (outputBusses.GetCount() > 0) {
        for (int i = 0; i < outputBusses.GetCount(); ++i) {
            // A bus of another width than the first is judged in variant 0, as the layout's
            // variant may not exist for it.
            const int busVariant = OutputBusVariant(layout, i, variant);
            if (!IsPlainFormat(StemFormatOf(BusChannels(outputBusses, i), busVariant)))
                return false;
        }
    } else if (const int outputs = layout.GetOutputs().GetCount(); outputs != 0) {
        if (!IsPlainFormat(StemFormatOf(outputs, variant)))
            return false;
    }
    return true;
}

// Returns indices into the plug-in's configurations, sorted by main output count and then main
// input count. Without configurations the result is the single index 0; when there are some but
// none is describable, it is empty.
std::vector<int> OrderLayouts(const IProcessInfo& processInfo) {
    const auto& configurations = processInfo.GetIOConfigurations();
    if (configurations.GetCount() == 0)
        return {0};
    std::map<std::uint64_t, int> kept;
    for (int i = 0; i < configurations.GetCount(); ++i) {
        const IIOConfiguration& layout = *configurations.GetItem(i);
        // Testing variant 0 is enough: each channel count in the table has it, so a layout that
        // fails here fails in the other variants too.
        if (!IsLayoutDescribable(layout, 0))
            continue;
        const int inputs = InputBussesCount(layout) > 0 ? BusChannels(layout.GetInputBusses(), 0)
                                                        : layout.GetInputs().GetCount();
        const int outputs = layout.GetOutputBusses().GetCount() > 0
                                ? BusChannels(layout.GetOutputBusses(), 0)
                                : layout.GetOutputs().GetCount();
        // Outputs fill the upper half of the key and so decide the map's order first: 2 in and 2
        // out comes before 1 in and 6 out.
        const std::uint64_t key =
            (static_cast<std::uint64_t>(outputs) << 32) + static_cast<std::uint32_t>(inputs);
        // emplace leaves an existing entry as it is, so on a repeated key found points to the
        // layout held so far.
        const auto [found, added] = kept.emplace(key, i);
        if (added)
            continue;
        const IIOConfiguration& held = *configurations.GetItem(found->second);
        const bool heldSideChain = InputBussesCount(held) > 1;
        const bool sideChain = InputBussesCount(layout) > 1;
        // A layout with a side chain (more than one input bus) beats one without, however many
        // output busses either has. When both or neither have one, more output busses win, and a
        // tie keeps the earlier layout.
        if ((!heldSideChain && sideChain) ||
            (heldSideChain == sideChain &&
             held.GetOutputBusses().GetCount() < layout.GetOutputBusses().GetCount()))
            found->second = i;
    }
    std::vector<int> order;
    order.reserve(kept.size());
    for (const auto& entry : kept)
        order.push_back(entry.second);
    return order;
}

} // namespace TovikExt::AAXPlugin
