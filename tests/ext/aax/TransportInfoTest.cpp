/*
 * Tests the adapter that answers the audio code's transport questions from the host's transport
 * interface. A recording transport plays the host: tests set its tempo, position, meter and loop,
 * make single queries fail through the shared call log, and count how often a query was made.
 * Tempo, meter and position are asked from the host at each call, while bar start, cycle and time
 * code are fetched once per adapter object. An adapter therefore serves one block or slice, and
 * tests build a new one when they need fresh answers.
 */
#include "ext/aax/TransportInfo.h"

#include "aax/RecordingTransport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Tovik::Platform::AAXHost::CCallLog;
using Tovik::Platform::AAXHost::CRecordingTransport;
using TovikExt::AAXPlugin::CAAXTransportInfo;

constexpr double kRate = 48000.0;

class TransportInfoTest : public ::testing::Test {
protected:
    TransportInfoTest() { transport.SetSampleRate(kRate); }

    // Declared before the transport, which is constructed with it.
    CCallLog log;
    CRecordingTransport transport{log};
};

TEST_F(TransportInfoTest, StoppedPositionConvertsQuarterNotesAtTheTempo) {
    transport.SetTempo(120.0);
    transport.SetPositionInQuarterNotes(8.0);
    transport.SetSampleLocation(777); // only read while playing
    CAAXTransportInfo info(&transport, kRate);
    EXPECT_DOUBLE_EQ(info.GetPositionInQuarterNotes(), 8.0);
    // 8 quarter notes at 120 bpm last 4 seconds, which is 192,000 samples at 48 kHz.
    EXPECT_EQ(info.GetPositionInSamples(), 192000);
    EXPECT_DOUBLE_EQ(info.GetPositionInSeconds(), 4.0);
    EXPECT_EQ(log.Count("QuerySampleLocation"), 0u);
}

TEST_F(TransportInfoTest, PlayingPositionIsTheHostsSampleLocation) {
    transport.SetPlaying(true);
    transport.SetPositionInQuarterNotes(8.0);
    transport.SetSampleLocation(1234);
    CAAXTransportInfo info(&transport, kRate);
    EXPECT_TRUE(info.IsPlaying());
    EXPECT_EQ(info.GetPositionInSamples(), 1234);

    // From here the sample query fails, and the same object must fall back to converting quarter
    // notes. The result also shows that the earlier 1234 was not kept.
    log.FailOn("QuerySampleLocation", AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ(info.GetPositionInSamples(), 192000);
}

TEST_F(TransportInfoTest, AHostWithoutTempoConvertsWithTempoOne) {
    transport.SetTickPosition(8 * 960000);
    transport.SetTempo(0.0);
    CAAXTransportInfo info(&transport, kRate);
    EXPECT_EQ(info.GetTempo(), 0.0);
    // Tempo 1 makes a quarter note 60 seconds long, so 8 of them are 23,040,000 samples. GetTempo
    // still reports 0: the replacement serves the conversion alone and avoids a division by zero.
    EXPECT_EQ(info.GetPositionInSamples(), 8LL * 60 * 48000);

    log.FailOn("QueryTempo", AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ(info.GetTempo(), 0.0);
    EXPECT_EQ(info.GetPositionInSamples(), 8LL * 60 * 48000);
}

TEST_F(TransportInfoTest, PositionsBeforeTheOriginRoundToTheNearestSample) {
    // -1/3 quarter note at 100 bpm and 44100 Hz is -8820 samples; -1/96 is -275.625.
    transport.SetTempo(100.0);
    transport.SetTickPosition(-10000); // -1/96 quarter note
    CAAXTransportInfo info(&transport, 44100.0);
    // Truncating would give -275, and so would adding a half before truncating, which is right for
    // positive positions only.
    EXPECT_EQ(info.GetPositionInSamples(), -276);
}

TEST_F(TransportInfoTest, AHugePositionAtATinyTempoSaturates) {
    // One quarter note becomes about 2.9e306 samples: finite as a double but far outside 64 bits.
    // Converting such a value to an integer is undefined in C++, so it has to be limited first.
    transport.SetTempo(1e-300);
    transport.SetTickPosition(960000);
    CAAXTransportInfo info(&transport, kRate);
    EXPECT_EQ(info.GetPositionInSamples(), std::numeric_limits<std::int64_t>::max());
}

TEST_F(TransportInfoTest, TicksPerQuarterComeFromTheHostOrDefault) {
    transport.SetTicksPerQuarter(480);
    // 960 ticks at 480 per quarter note are 2 quarter notes.
    transport.SetTickPosition(960);
    EXPECT_DOUBLE_EQ(CAAXTransportInfo(&transport, kRate).GetPositionInQuarterNotes(), 2.0);

    transport.SetTicksPerQuarter(0); // would divide by zero
    EXPECT_DOUBLE_EQ(CAAXTransportInfo(&transport, kRate).GetTicksPerQuarter(), 960000.0);
    // The host's value is usable again, so the default below can come from nothing but the failed
    // query.
    transport.SetTicksPerQuarter(480);
    log.FailOn("QueryTicksPerQuarter", AAX_ERROR_UNIMPLEMENTED);
    EXPECT_DOUBLE_EQ(CAAXTransportInfo(&transport, kRate).GetTicksPerQuarter(), 960000.0);
}

TEST_F(TransportInfoTest, WithoutTransportEverythingIsZeroButTheRecordingFlag) {
    // The recording flag is handed to the constructor and does not come from the transport, so it
    // holds without one. Left out, it is false.
    CAAXTransportInfo info(nullptr, kRate, true);
    EXPECT_EQ(info.GetTempo(), 0.0);
    EXPECT_EQ(info.GetTimeSigNumerator(), 0);
    EXPECT_EQ(info.GetTimeSigDenominator(), 0);
    EXPECT_FALSE(info.IsPlaying());
    EXPECT_FALSE(info.IsCycleActive());
    EXPECT_TRUE(info.IsRecording());
    EXPECT_EQ(info.GetPositionInSamples(), 0);
    EXPECT_EQ(info.GetPositionInSeconds(), 0.0);
    EXPECT_EQ(info.GetPositionInQuarterNotes(), 0.0);
    EXPECT_EQ(info.GetBarStartInQuarterNotes(), 0.0);
    EXPECT_EQ(info.GetCycleStartInQuarterNotes(), 0.0);
    EXPECT_EQ(info.GetCycleEndInQuarterNotes(), 0.0);
    EXPECT_EQ(info.GetSMPTEFrameRate(), 0);
    EXPECT_EQ(info.GetSMPTEOffset(), 0.0);
    EXPECT_FALSE(CAAXTransportInfo(nullptr, kRate).IsRecording());
}

TEST_F(TransportInfoTest, MeterAnswersAndFailures) {
    transport.SetMeter(7, 8);
    CAAXTransportInfo info(&transport, kRate);
    EXPECT_EQ(info.GetTimeSigNumerator(), 7);
    EXPECT_EQ(info.GetTimeSigDenominator(), 8);
    // The same object goes from 7/8 to 0/0, so the meter is asked again at each call and a failure
    // is not covered by an older answer.
    log.FailOn("QueryMeter", AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ(info.GetTimeSigNumerator(), 0);
    EXPECT_EQ(info.GetTimeSigDenominator(), 0);
}

// The host counts quarter notes whatever the meter; a bar lasts numerator x 4 / denominator
// quarter notes and the bar start is the last multiple of that at or before the position. The
// tempi put bar lines on whole samples: the host reads bars and beats at a sample position.
TEST_F(TransportInfoTest, BarStartFollowsTheMeter) {
    struct Case {
        int numerator, denominator;
        double tempo, position, barStart;
    };
    // A 7/8 bar lasts 3.5 quarter notes, so position 10.75 lies in the bar starting at 10.5. A
    // 5/16 bar lasts 1.25, and 6.3 belongs to the one at 6.25. The 6/8 cases at 2.999 and 3.0 test
    // just before a bar line and exactly on it.
    const Case cases[] = {
        {4, 4, 120.0, 0.0, 0.0},    {4, 4, 120.0, 9.5, 8.0},   {3, 4, 90.0, 7.25, 6.0},
        {6, 8, 120.0, 7.25, 6.0},   {6, 8, 120.0, 2.999, 0.0}, {6, 8, 150.0, 3.0, 3.0},
        {7, 8, 120.0, 10.75, 10.5}, {7, 8, 120.0, 3.4, 0.0},   {7, 8, 96.0, 3.5, 3.5},
        {5, 16, 120.0, 6.3, 6.25},  {2, 2, 60.0, 13.0, 12.0},
    };
    for (const Case& c : cases) {
        for (const bool playing : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator << " at "
                                            << c.position << (playing ? " playing" : " stopped"));
            transport.SetMeter(c.numerator, c.denominator);
            transport.SetTempo(c.tempo);
            transport.SetPlaying(playing);
            transport.SetPositionInQuarterNotes(c.position);
            CAAXTransportInfo info(&transport, kRate);
            // The tolerance is less than one sample at all these tempi (at 60 bpm a sample is
            // about 2.1e-5 quarter notes), so a bar start off by a single sample fails.
            EXPECT_NEAR(info.GetBarStartInQuarterNotes(), c.barStart, 1e-5);
        }
    }
}

// A slice of a long host block reports what the host would for a block starting where the
// slice does: positions moved on by the offset at the tempo, and the bar it lies in.
TEST_F(TransportInfoTest, ASliceReportsItsOwnPosition) {
    transport.SetMeter(4, 4);
    transport.SetTempo(120.0); // a quarter note is 24,000 samples
    for (const bool playing : {false, true}) {
        // The block starts at 7.5. Offsets 0 and 1024 stay in the bar that starts at 4, while
        // 24000 (8.5) and 36000 (9.0) fall into the next one at 8, so a slice must not take over
        // the block's bar start.
        for (const int offset : {0, 1024, 24000, 36000}) {
            SCOPED_TRACE(testing::Message() << offset << (playing ? " playing" : " stopped"));
            transport.SetPlaying(playing);
            transport.SetPositionInQuarterNotes(7.5);
            CAAXTransportInfo slice(&transport, kRate, false, offset);
            // All three answers have to be read before the transport is moved below, since the
            // adapter asks the host when it is called.
            const double quarters = slice.GetPositionInQuarterNotes();
            const std::int64_t samples = slice.GetPositionInSamples();
            const double barStart = slice.GetBarStartInQuarterNotes();

            transport.SetPositionInQuarterNotes(7.5 + offset / 24000.0);
            CAAXTransportInfo there(&transport, kRate);
            EXPECT_DOUBLE_EQ(quarters, there.GetPositionInQuarterNotes());
            EXPECT_EQ(samples, there.GetPositionInSamples());
            EXPECT_DOUBLE_EQ(barStart, there.GetBarStartInQuarterNotes());
        }
    }
}

TEST_F(TransportInfoTest, BarStartIsFetchedOncePerBlockAndFailuresStayInvalid) {
    transport.SetPositionInQuarterNotes(9.5);
    {
        CAAXTransportInfo info(&transport, kRate);
        EXPECT_DOUBLE_EQ(info.GetBarStartInQuarterNotes(), 8.0);
        // A new query would now give 12, so the second 8 can only be the kept answer.
        transport.SetPositionInQuarterNotes(13.0); // the block's answer stays
        EXPECT_DOUBLE_EQ(info.GetBarStartInQuarterNotes(), 8.0);
        EXPECT_EQ(log.Count("QueryBarBeat"), 1u);
    }
    // Drops the query counted above, so that the final count covers the failing object alone.
    log.Clear();
    log.FailOn("QueryBarBeat", AAX_ERROR_UNIMPLEMENTED);
    CAAXTransportInfo failed(&transport, kRate);
    EXPECT_EQ(failed.GetBarStartInQuarterNotes(), 0.0);
    // The failure is remembered like an answer: the second call returns 0 without asking the host
    // again.
    EXPECT_EQ(failed.GetBarStartInQuarterNotes(), 0.0);
    EXPECT_EQ(log.Count("QueryBarBeat"), 1u);
}

TEST_F(TransportInfoTest, CycleInQuarterNotesFetchedOnce) {
    transport.SetLoop(true, 4 * 960000, 12 * 960000 + 480000);
    CAAXTransportInfo info(&transport, kRate);
    EXPECT_TRUE(info.IsCycleActive());
    EXPECT_DOUBLE_EQ(info.GetCycleStartInQuarterNotes(), 4.0);
    EXPECT_DOUBLE_EQ(info.GetCycleEndInQuarterNotes(), 12.5);
    // The flag, the start and the end share a single query, so they describe the same loop.
    EXPECT_EQ(log.Count("QueryLoop"), 1u);

    log.FailOn("QueryLoop", AAX_ERROR_UNIMPLEMENTED);
    // Needs a new object, because the first one keeps the loop it has already fetched.
    CAAXTransportInfo failed(&transport, kRate);
    EXPECT_FALSE(failed.IsCycleActive());
    EXPECT_EQ(failed.GetCycleEndInQuarterNotes(), 0.0);
}

TEST_F(TransportInfoTest, TimeCodeIsValidOnlyForKnownFrameRates) {
    struct Case {
        int index;
        int frameRate;
        double offset;
    };
    // For the unknown indices 9 and -1 the offset must be 0 as well, although the host still
    // reports 1234: an offset means nothing without its frame rate.
    for (const Case c :
         {Case{5, 5, 1234.0}, Case{7, 7, 1234.0}, Case{9, 0, 0.0}, Case{-1, 0, 0.0}}) {
        SCOPED_TRACE(c.index);
        log.Clear();
        transport.SetTimeCode(c.index, 1234);
        CAAXTransportInfo info(&transport, kRate);
        EXPECT_EQ(info.GetSMPTEFrameRate(), c.frameRate);
        EXPECT_EQ(info.GetSMPTEOffset(), c.offset);
        EXPECT_EQ(log.Count("QueryTimeCode"), 1u);
    }
}

TEST_F(TransportInfoTest, ABlockAllocatesNothing) {
    transport.SetMeter(6, 8);
    transport.SetPlaying(true);
    transport.SetPositionInQuarterNotes(7.25);
    transport.SetLoop(true, 0, 960000);
    // Logging is switched off and the transport set up before the counter exists, so that their
    // own allocations do not enter the count.
    log.SetEnabled(false);
    Tovik::Testing::CAllocationCounter counter;
    CAAXTransportInfo info(&transport, kRate, true);
    // Constructing the adapter falls within the count too. Adding up the results and checking the
    // sum below makes use of each call's answer.
    double sum = info.GetTempo() + info.GetTimeSigNumerator() + info.GetTimeSigDenominator() +
                 info.IsPlaying() + info.IsCycleActive() + info.IsRecording() +
                 static_cast<double>(info.GetPositionInSamples()) + info.GetPositionInSeconds() +
                 info.GetPositionInQuarterNotes() + info.GetBarStartInQuarterNotes() +
                 info.GetCycleStartInQuarterNotes() + info.GetCycleEndInQuarterNotes() +
                 info.GetSMPTEFrameRate() + info.GetSMPTEOffset();
    EXPECT_EQ(counter.GetCount(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
