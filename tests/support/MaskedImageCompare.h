#pragma once

// Comparing a rendered window with a kept reference image where some areas cannot match
// pixel for pixel across machines (text, the edges of shapes at a scale that is not whole):
// those areas are left out of the pixel comparison, and the text in them is compared through a
// record of laid-out boxes and strings instead.

#include "support/CairoImage.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A PNG file read with cairo's reader (opaque files come back opaque); empty when it cannot be
// read.
inline std::optional<Tovik::Platform::Win::CImage> ReadPngImage(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    std::optional<Tovik::Platform::Win::CImage> image;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
        image = ImageOfCairoSurface(surface);
        if (opaque)
            for (int y = 0; y < image->Height(); ++y)
                for (int x = 0; x < image->Width(); ++x)
                    image->Row(y)[x] |= 0xFF000000u;
    }
    cairo_surface_destroy(surface);
    return image;
}

// A rectangle in device pixels, right and bottom exclusive.
struct SMaskedImageBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const SMaskedImageBox&) const = default;
};

// The pixels of an image left out of a comparison.
class CImageMask {
public:
    CImageMask(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_out(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0), 0) {}

    // The box grown by margin on every side, clipped to the image.
    void LeaveOut(const SMaskedImageBox& box, int margin = 0) {
        for (int y = std::max(box.top - margin, 0); y < std::min(box.bottom + margin, m_height);
             ++y)
            for (int x = std::max(box.left - margin, 0); x < std::min(box.right + margin, m_width);
                 ++x)
                m_out[static_cast<std::size_t>(y) * m_width + x] = 1;
    }
    // A band of that many pixels on each side of each of the box's four edges.
    void LeaveOutEdges(const SMaskedImageBox& box, int band) {
        LeaveOut({box.left, box.top, box.right, box.top}, band);
        LeaveOut({box.left, box.bottom, box.right, box.bottom}, band);
        LeaveOut({box.left, box.top, box.left, box.bottom}, band);
        LeaveOut({box.right, box.top, box.right, box.bottom}, band);
    }
    bool IsLeftOut(int x, int y) const {
        return m_out[static_cast<std::size_t>(y) * m_width + x] != 0;
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    int m_width;
    int m_height;
    std::vector<unsigned char> m_out;
};

// The outcome of comparing the pixels a mask keeps: how many were compared, how many differ in
// a colour channel by more than the small tolerance and by more than the large one.
struct SMaskedImageDifference {
    bool sameSize = true;
    long long compared = 0;
    long long overSmall = 0;
    long long overLarge = 0;
    int largest = 0;

    // Passes when no compared pixel is over the large tolerance and at most the given share of
    // them is over the small one. Images of different sizes never pass.
    bool Passes(double shareOverSmall) const {
        return sameSize && overLarge == 0 &&
               static_cast<double>(overSmall) <= shareOverSmall * static_cast<double>(compared);
    }
};

inline SMaskedImageDifference CompareMaskedImages(const Tovik::Platform::Win::CImage& rendered,
                                                  const Tovik::Platform::Win::CImage& reference,
                                                  const CImageMask& mask, int smallTolerance,
                                                  int largeTolerance) {
    SMaskedImageDifference result;
    if (rendered.Width() != reference.Width() || rendered.Height() != reference.Height() ||
        mask.Width() != rendered.Width() || mask.Height() != rendered.Height()) {
        result.sameSize = false;
        return result;
    }
    for (int y = 0; y < rendered.Height(); ++y)
        for (int x = 0; x < rendered.Width(); ++x) {
            if (mask.IsLeftOut(x, y))
                continue;
            ++result.compared;
            const int difference =
                LargestChannelDifference(rendered.Row(y)[x], reference.Row(y)[x]);
            result.largest = std::max(result.largest, difference);
            result.overSmall += difference > smallTolerance;
            result.overLarge += difference > largeTolerance;
        }
    return result;
}

// The rendered image for a person to read: pixels over the small tolerance in red, the
// left-out areas shaded blue, the rest faded toward white. Images of different sizes give the
// rendered one faded, every pixel of it marked where the reference has none.
inline Tovik::Platform::Win::CImage
MaskedDifferenceImage(const Tovik::Platform::Win::CImage& rendered,
                      const Tovik::Platform::Win::CImage& reference, const CImageMask& mask,
                      int smallTolerance) {
    Tovik::Platform::Win::CImage image(rendered.Width(), rendered.Height());
    const auto channel = [](std::uint32_t pixel, int shift) {
        return static_cast<std::uint32_t>((pixel >> shift) & 0xFF);
    };
    for (int y = 0; y < rendered.Height(); ++y)
        for (int x = 0; x < rendered.Width(); ++x) {
            const std::uint32_t pixel = rendered.Row(y)[x];
            const bool inReference = x < reference.Width() && y < reference.Height();
            const bool leftOut = x < mask.Width() && y < mask.Height() && mask.IsLeftOut(x, y);
            std::uint32_t out = 0xFF000000u;
            if (!inReference || (!leftOut && LargestChannelDifference(pixel, reference.Row(y)[x]) >
                                                 smallTolerance)) {
                out |= 0xFF0000u;
            } else {
                for (int shift = 0; shift < 24; shift += 8) {
                    std::uint32_t value = (channel(pixel, shift) + 2 * 255) / 3;
                    if (leftOut)
                        value = shift == 0 ? (value + 255) / 2 : value * 2 / 3;
                    out |= value << shift;
                }
            }
            image.Row(y)[x] = out;
        }
    return image;
}

// Whether the box of the image holds ink: some pixel differs from the box's most common colour
// by more than a faint step (a text drawn there shows; a blank box does not).
inline bool BoxHoldsInk(const Tovik::Platform::Win::CImage& image, const SMaskedImageBox& box) {
    std::map<std::uint32_t, int> colours;
    const int left = std::max(box.left, 0);
    const int top = std::max(box.top, 0);
    const int right = std::min(box.right, image.Width());
    const int bottom = std::min(box.bottom, image.Height());
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            ++colours[image.Row(y)[x] | 0xFF000000u];
    if (colours.empty())
        return false;
    const std::uint32_t background =
        std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    for (const auto& [colour, count] : colours)
        if (LargestChannelDifference(colour, background) > 48)
            return true;
    return false;
}

// A text as laid out: its box in device pixels and the string it shows.
struct SLaidOutText {
    SMaskedImageBox box;
    std::string text;
};

// One line per text: left, top, right and bottom, then the string (line breaks written as
// "\n"), in the order given.
inline std::string FormatLaidOutTexts(const std::vector<SLaidOutText>& texts) {
    std::string record;
    for (const SLaidOutText& each : texts) {
        record += std::to_string(each.box.left) + ' ' + std::to_string(each.box.top) + ' ' +
                  std::to_string(each.box.right) + ' ' + std::to_string(each.box.bottom) + ' ';
        for (char c : each.text) {
            if (c == '\n')
                record += "\\n";
            else if (c == '\\')
                record += "\\\\";
            else
                record += c;
        }
        record += '\n';
    }
    return record;
}

// The texts of a record as FormatLaidOutTexts writes it; empty when the file cannot be read, a
// malformed line is left out.
inline std::optional<std::vector<SLaidOutText>> ReadLaidOutTexts(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        return std::nullopt;
    std::vector<SLaidOutText> texts;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        SLaidOutText each;
        if (!(fields >> each.box.left >> each.box.top >> each.box.right >> each.box.bottom))
            continue;
        if (fields.peek() == ' ')
            fields.get();
        std::string rest;
        std::getline(fields, rest);
        for (std::size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '\\' && i + 1 < rest.size()) {
                each.text += rest[i + 1] == 'n' ? '\n' : rest[i + 1];
                ++i;
            } else {
                each.text += rest[i];
            }
        }
        texts.push_back(std::move(each));
    }
    return texts;
}

// What differs between the laid-out texts and the reference's: each text of either without a
// text of the other showing the same string in the same box (every edge within the slack), one
// line each; empty when they match.
inline std::vector<std::string> LaidOutTextMismatches(const std::vector<SLaidOutText>& rendered,
                                                      const std::vector<SLaidOutText>& reference,
                                                      int slack) {
    const auto near = [slack](const SMaskedImageBox& a, const SMaskedImageBox& b) {
        return std::abs(a.left - b.left) <= slack && std::abs(a.top - b.top) <= slack &&
               std::abs(a.right - b.right) <= slack && std::abs(a.bottom - b.bottom) <= slack;
    };
    std::vector<bool> matched(rendered.size(), false);
    std::vector<std::string> mismatches;
    for (const SLaidOutText& expected : reference) {
        bool found = false;
        for (std::size_t i = 0; i < rendered.size() && !found; ++i)
            if (!matched[i] && rendered[i].text == expected.text &&
                near(rendered[i].box, expected.box))
                matched[i] = found = true;
        if (!found)
            mismatches.push_back("missing: " + FormatLaidOutTexts({expected}));
    }
    for (std::size_t i = 0; i < rendered.size(); ++i)
        if (!matched[i])
            mismatches.push_back("unexpected: " + FormatLaidOutTexts({rendered[i]}));
    return mismatches;
}
