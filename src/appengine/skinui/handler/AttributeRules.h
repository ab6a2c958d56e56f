#pragma once

#include "core/text/NamedAttributes.h"

// The reading rules of skin attribute texts that the attribute bag's own readers do not cover.
// Like those readers, they never fail loudly: a text that fits no rule gives the default (or
// leaves the target alone), with no message. Pure functions; any thread.
namespace Tovik::AppEngine {

// "left" 0, "right" 2, anything else (a missing attribute too) 1: keywords are case-sensitive.
int ReadHAlign(const Containers::IConstNamedAttributes& attributes, const char* name);
// "top" 0, "bottom" 2, anything else 1.
int ReadVAlign(const Containers::IConstNamedAttributes& attributes, const char* name);
// The arrangement of a group from "layout_type": "row" 0, "layer_stack" 2, anything else 1 (a
// column).
int ReadLayoutType(const Containers::IConstNamedAttributes& attributes);
// The margins and spacing of a group: "margin" (0 by default) is the default of "h_margin" and
// "v_margin"; "spacing" 0 by default.
struct SMargins {
    int h;
    int v;
    int spacing;
};
SMargins ReadMargins(const Containers::IConstNamedAttributes& attributes);
// A length attribute in whole pixels (GetIntAttribute), kept within the lengths a skin can give
// (ScaleSkinLength at scale 1), so that the layout's sums of lengths stay within the integers.
int ReadSkinLength(const Containers::IConstNamedAttributes& attributes, const char* name,
                   int defaultValue);
// The leading decimal integer of the text, else the default.
int ReadLeadingInt(const char* text, int defaultValue);
// A percentage: a text that starts with a finite number and ends with "%" gives that number
// times 0.01 in ratio and true; anything else (null too) leaves ratio and gives false.
bool ReadPercentage(const char* text, double& ratio);
// "opacity" of a widget or a window: with "%" its number (default 100) times 0.01, otherwise its
// number (default 1), limited to 0..1 (NaN gives 0). False, opacity untouched, when the
// attribute is missing or empty.
bool ReadOpacity(const Containers::IConstNamedAttributes& attributes, double& opacity);

} // namespace Tovik::AppEngine
