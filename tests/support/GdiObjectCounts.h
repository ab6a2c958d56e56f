#pragma once

// The window system's live GDI objects per kind. A test that opens and closes a whole scene
// runs it once (the process-wide caches of fonts, brushes, pens and bitmaps fill), takes the
// counts, runs it again and expects the same counts: no sanitizer sees a leaked region, bitmap,
// brush, pen, font or device context, which all stay reachable from the window system's handle
// table.

#include "win/Bitmaps.h"
#include "win/Driver.h"

#include <array>
#include <cstddef>
#include <ostream>

struct SGdiObjectCounts {
    static constexpr std::array<Tovik::Platform::Win::UINT, 7> kKinds{
        Tovik::Platform::Win::OBJ_BRUSH,  Tovik::Platform::Win::OBJ_PEN,
        Tovik::Platform::Win::OBJ_FONT,   Tovik::Platform::Win::OBJ_BITMAP,
        Tovik::Platform::Win::OBJ_REGION, Tovik::Platform::Win::OBJ_DC,
        Tovik::Platform::Win::OBJ_MEMDC};
    static constexpr const char* kNames[] = {"brushes", "pens", "fonts",     "bitmaps",
                                             "regions", "DCs",  "memory DCs"};

    static SGdiObjectCounts Take(const Tovik::Platform::Win::CTestDriver& driver) {
        SGdiObjectCounts taken;
        for (std::size_t i = 0; i < kKinds.size(); ++i)
            taken.counts[i] = driver.GetGdiObjectCount(kKinds[i]);
        return taken;
    }

    bool operator==(const SGdiObjectCounts&) const = default;

    friend std::ostream& operator<<(std::ostream& out, const SGdiObjectCounts& each) {
        for (std::size_t i = 0; i < kKinds.size(); ++i)
            out << (i ? ", " : "") << kNames[i] << " " << each.counts[i];
        return out;
    }

    std::array<std::size_t, kKinds.size()> counts{};
};
