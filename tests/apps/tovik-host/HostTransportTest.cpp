/*
 * Checks the transport that the host shows to a plug-in: tempo, meter, playing state, and the
 * tick, sample and bar positions at a given frame. The tests build a transport from sample rate,
 * tempo and meter, move it to a frame and query it through the AAX interface, mostly by way of one
 * helper that gathers a whole position.
 */
#include "tovik-host/HostTransport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Tovik::Host::CHostTransport;

struct SPosition {
    std::int64_t ticks = 0;
    std::int64_t samples = 0;
    std::int32_t bar = 0;
    std::int32_t beat = 0;
};

// Moves the host first, then queries. The bar and beat are asked for at the sample location the
// transport has just reported, so they depend on that answer too. A failed query is recorded but
// does not stop the helper.
SPosition Read(CHostTransport& host, std::int64_t frame) {
    host.MoveToFrame(frame);
    const AAX_ITransport& transport = host.Transport();
    SPosition position;
    EXPECT_EQ(transport.QueryTickPosition(position.ticks), AAX_SUCCESS);
    EXPECT_EQ(transport.QuerySampleLocation(position.samples), AAX_SUCCESS);
    std::int64_t offset = 0;
    EXPECT_EQ(transport.QueryBarBeat(position.samples, position.bar, position.beat, offset),
              AAX_SUCCESS);
    return position;
}

TEST(HostTransportTest, PlaysFromZeroAtTheTempoAndMeterGiven) {
    CHostTransport host(48000.0, 90.0, 7, 8);
    const AAX_ITransport& transport = host.Transport();
    double tempo = 0.0;
    std::int32_t numerator = 0, denominator = 0;
    bool playing = false;
    std::uint32_t ticksPerQuarter = 0;
    EXPECT_EQ(transport.QueryTempo(tempo), AAX_SUCCESS);
    EXPECT_EQ(transport.QueryMeter(numerator, denominator), AAX_SUCCESS);
    EXPECT_EQ(transport.QueryPlaying(playing), AAX_SUCCESS);
    // Only the status matters here; the next test reads the resolution and scales its expected
    // ticks by it.
    EXPECT_EQ(transport.QueryTicksPerQuarter(ticksPerQuarter), AAX_SUCCESS);
    EXPECT_EQ(tempo, 90.0);
    EXPECT_EQ(numerator, 7);
    EXPECT_EQ(denominator, 8);
    EXPECT_TRUE(playing);
    const SPosition start = Read(host, 0);
    // Ticks count from 0, but bars and beats count from 1.
    EXPECT_EQ(start.ticks, 0);
    EXPECT_EQ(start.bar, 1);
    EXPECT_EQ(start.beat, 1);
    (void)ticksPerQuarter;
}

// Quarter notes advance at tempo / 60 a second whatever the meter; bars follow the meter.
TEST(HostTransportTest, CountsQuarterNotesAtTheTempoAndBarsByTheMeter) {
    struct SCase {
        int numerator, denominator;
        std::int64_t frame;
        std::int32_t bar, beat;
    };
    // 120 BPM at 48 kHz: a quarter note is 24000 frames, an eighth 12000.
    const SCase cases[] = {
        {4, 4, 96000, 2, 1},  // 4 quarters: bar 2
        {4, 4, 72000, 1, 4},  // 3 quarters
        {6, 8, 72000, 2, 1},  // 6 eighths = 3 quarters: bar 2
        {6, 8, 84000, 2, 2},  // and one eighth
        {7, 8, 84000, 2, 1},  // 7 eighths = 3.5 quarters
        {3, 4, 144000, 3, 1}, // 6 quarters: bar 3
    };
    for (const SCase& c : cases) {
        CHostTransport host(48000.0, 120.0, c.numerator, c.denominator);
        std::uint32_t ticksPerQuarter = 0;
        host.Transport().QueryTicksPerQuarter(ticksPerQuarter);
        const SPosition position = Read(host, c.frame);
        EXPECT_EQ(position.samples, c.frame);
        // Frame 84000 is 3.5 quarters, so 3.5 times the resolution, in 6/8 and 7/8 alike. The same
        // frame is 7 eighths: in 6/8 that is one full bar and one beat more (bar 2, beat 2), in
        // 7/8 exactly one bar (bar 2, beat 1).
        EXPECT_EQ(position.ticks, c.frame / 24000.0 * ticksPerQuarter)
            << c.numerator << "/" << c.denominator;
        EXPECT_EQ(position.bar, c.bar) << c.numerator << "/" << c.denominator << " at " << c.frame;
        EXPECT_EQ(position.beat, c.beat)
            << c.numerator << "/" << c.denominator << " at " << c.frame;
    }
}

TEST(HostTransportTest, APositionFarIntoTheFileKeepsToTheFrame) {
    CHostTransport host(44100.0, 133.0, 4, 4);
    // Ten minutes in: the position is worked out from the frame, not summed block by block.
    const std::int64_t frame = 44100LL * 600 + 17;
    // The frame is 26,460,017, an odd number above 2^24, which single precision would round to an
    // even neighbour.
    EXPECT_EQ(Read(host, frame).samples, frame);
}

} // namespace
