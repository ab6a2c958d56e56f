#pragma once

#include "core/EnumValues.h"

namespace Tovik::Core::Align {

// Alignments as the skins and the layout cells store them: plain ints, so that a value outside
// the named ones can be stored (layouts then apply no alignment rule on that axis).
enum EHAlign : int { kLeft = 0, kHCenter = 1, kRight = 2 };
enum EVAlign : int { kTop = 0, kVCenter = 1, kBottom = 2 };

} // namespace Tovik::Core::Align

// The alignments a model value may name (a published alignment written by a formula, a link or a
// script).
template <>
struct Tovik::Core::TEnumValues<Tovik::Core::Align::EHAlign> {
    static constexpr Tovik::Core::Align::EHAlign Values[] = {
        Tovik::Core::Align::kLeft, Tovik::Core::Align::kHCenter, Tovik::Core::Align::kRight};
};
template <>
struct Tovik::Core::TEnumValues<Tovik::Core::Align::EVAlign> {
    static constexpr Tovik::Core::Align::EVAlign Values[] = {
        Tovik::Core::Align::kTop, Tovik::Core::Align::kVCenter, Tovik::Core::Align::kBottom};
};
