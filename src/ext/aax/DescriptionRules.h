#pragma once

#include "core/CharString.h"

#include <cstdint>
#include <vector>

class AAX_IFeatureInfo;

namespace Tovik::Audio::DSP {
class IIOConfiguration;
class IProcessInfo;
} // namespace Tovik::Audio::DSP

// How the product's description becomes the host's: the effect's names, the stem format of a bus
// under each variant, the category bits, the components' type identifiers and which I/O layouts
// become components. Pure functions over descriptions; any thread that owns the descriptions;
// they allocate (names, layout lists), so not for the audio thread.
namespace TovikExt::AAXPlugin {

// A stem format: (format index << 16) + channel count, the index a signed 16-bit number.
inline constexpr std::int32_t kNoStemFormat = 0x7FFFFFFF;
// Stem-format variants a layout may be described under.
inline constexpr int kStemVariants = 4;

// The stem format of a bus of that many channels under the variant (0 to 3); kNoStemFormat when
// the combination has none.
std::int32_t StemFormatOf(int channels, int variant);
// The format index of a stem format (sign kept).
constexpr int StemFormatIndex(std::int32_t stemFormat) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(stemFormat) >> 16);
}

// The host's category bits of a product category number; 0 for a number it has none for.
std::uint32_t CategoryMaskOf(int category);

// The effect's names, longest first: the product name shortened to 31 characters, then the short
// name shortened to 16, 12, 8 and 4 (stereo, mono and dual marks rewritten first).
std::vector<Tovik::Core::CCharString> BuildEffectNames(const char* productName,
                                                       const char* shortName);

// The type-identifier number of the component of layout L and variant V among configurations
// configurations: V + 10 L, or with raw identifiers L + V × configurations.
int ComponentNumber(int layout, int variant, int configurations, bool rawIdentifiers);

// Whether every bus of the layout that a component declares has a stem format under the variant
// (the default channel counts when the layout has no busses).
bool IsLayoutDescribable(const Tovik::Audio::DSP::IIOConfiguration& layout, int variant);
// Whether a host that did not tell its features (featureInfo null) takes the layout's stem
// formats under the variant: only formats below index 13. A host that told takes all.
bool IsLayoutAcceptedByHost(const Tovik::Audio::DSP::IIOConfiguration& layout,
                            const AAX_IFeatureInfo* featureInfo, int variant);
// The indices of the layouts to describe, one per pair of main input and output channel counts,
// in ascending order of (outputs, inputs); a layout with a side chain, then one with more output
// busses, wins among those of one pair. Without alternatives: the main layout, index 0.
std::vector<int> OrderLayouts(const Tovik::Audio::DSP::IProcessInfo& processInfo);

// The channel counts a component of the layout declares as its main input and output stems:
// those of the first input and output busses, the default counts for a direction without busses.
void GetMainChannelCounts(const Tovik::Audio::DSP::IIOConfiguration& layout, int& inputs,
                          int& outputs);

} // namespace TovikExt::AAXPlugin
