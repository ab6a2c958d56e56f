#pragma once

namespace Tovik::Core::Align {

// Alignments as the skins and the layout cells store them: plain ints, so that a value outside
// the named ones can be stored (layouts then apply no alignment rule on that axis).
enum EHAlign : int { kLeft = 0, kHCenter = 1, kRight = 2 };
enum EVAlign : int { kTop = 0, kVCenter = 1, kBottom = 2 };

} // namespace Tovik::Core::Align
