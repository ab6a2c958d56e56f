#pragma once

namespace Tovik::AppEngine {

// The most discrete positions a skin may give a widget, by attribute or through a published
// count: far more than any widget can show, and few enough that the menus and lists built from
// them stay bounded.
inline constexpr int kMaxPositionsCount = 1 << 20;

// The count, at most kMaxPositionsCount (a continuous count, 0 or less, passes unchanged).
int LimitPositionsCount(int count);

} // namespace Tovik::AppEngine
