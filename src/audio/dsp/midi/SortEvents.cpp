#include "audio/dsp/midi/SortEvents.h"

#include "audio/dsp/midi/BlockMergeSort.h"
#include "audio/dsp/midi/MIDIEvent.h"

#include <cmath>

namespace Tovik::Audio::MIDI {

namespace {

// Ordering of the sort: by time; a NaN time counts as later than every number, which keeps the
// ordering strict and weak.
struct SEarlier {
    bool operator()(const CMIDIEvent& a, const CMIDIEvent& b) const {
        const double x = a.GetTime();
        const double y = b.GetTime();
        return x < y || (std::isnan(y) && !std::isnan(x));
    }
};

template <int CacheSize>
void SortWithCache(CMIDIEvent* events, int count) {
    CMIDIEvent cache[CacheSize];
    Detail::BlockMergeSort(events, count, SEarlier(), cache, CacheSize);
}

} // namespace

void SortEvents(CMIDIEvent* events, int count) {
    if (count < 8) {
        // Short lists are sorted by networks alone and need no cache.
        Detail::BlockMergeSort(events, count, SEarlier(), static_cast<CMIDIEvent*>(nullptr), 0);
        return;
    }
    // The cache lives on the stack for one sort; short lists, the usual case within a block,
    // get a small one that is cheap to set up.
    if (count < 64) {
        SortWithCache<64>(events, count);
    } else if (count < 256) {
        SortWithCache<256>(events, count);
    } else {
        SortWithCache<512>(events, count);
    }
}

} // namespace Tovik::Audio::MIDI
