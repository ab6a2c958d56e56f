#pragma once

#include <memory>

namespace Tovik::Graphics {

// One buffer's part in the total of device pixels that the buffers of one skin (every tree of
// widgets it shows, its windows' included) keep between paints: a widget's drawn cache, a colour
// map's samples. The total is shared by count between the buffers and the trees' roots; each part
// adds what its buffer holds and takes it off again when the buffer goes, so that a skin's
// buffers together stay near kMaxCachedPixelsPerTree however many widgets keep one.
//
// GUI thread only, like the buffers it counts.
class CCachedPixels {
public:
    CCachedPixels() = default;
    ~CCachedPixels() { Release(); }
    CCachedPixels(const CCachedPixels&) = delete;
    CCachedPixels& operator=(const CCachedPixels&) = delete;

    // Counts the buffer as holding pixels in the total (null: counted nowhere), in place of what
    // was counted before.
    void Keep(std::shared_ptr<long long> total, long long pixels);
    // Takes the buffer's pixels off its total.
    void Release() { Keep(nullptr, 0); }
    // The pixels a buffer counted in the total may hold without passing the bound: what the
    // other buffers leave (never below 0), this part's own share not counted against it.
    double GetRoom(const std::shared_ptr<long long>& total) const;
    // Whether the total this part counts in is past the bound.
    bool IsTotalPastBound() const;

private:
    std::shared_ptr<long long> m_total;
    long long m_pixels = 0;
};

} // namespace Tovik::Graphics
