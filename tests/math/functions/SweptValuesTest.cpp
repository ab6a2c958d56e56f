/*
 * Tests a ring of timed samples that answers a value for an offset from the newest sample's time,
 * and a plain holder of one constant. Zero and positive offsets give the newest sample, negative
 * ones interpolate between the two samples around that time, and anything older than the oldest
 * sample gives the default value. Internal state such as the mask and the sample count is checked
 * through its stored form, and the answers are compared with hand-worked numbers and with a simple
 * search. The last tests read back damaged or incomplete state, both completely and incrementally.
 */
#include "math/functions/SweptValues.h"

#include "math/functions/Constant.h"

#include "FunctionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using Tovik::Serialization::CMemDataObject;

namespace Tovik::Math {

using Testing::CIncrementalView;
using Testing::kInf;
using Testing::Store;

namespace {

int StoredInt(const CSweptValues& values, const char* name) {
    // The start value differs from the sizes, indices and counts expected in these tests, so an
    // entry that was not read cannot pass by chance.
    int value = -100;
    EXPECT_TRUE(Store(values)->ReadInt(name, value)) << name;
    return value;
}

double StoredDouble(const CSweptValues& values, const char* name) {
    double value = -100.0;
    EXPECT_TRUE(Store(values)->ReadDouble(name, value)) << name;
    return value;
}

// The documented answer by a plain search over the retained samples, oldest first.
double Reference(const std::vector<double>& times, const std::vector<double>& values,
                 double fallback, double x) {
    if (times.empty())
        return fallback;
    if (x >= 0.0)
        return values.back();
    // Offsets count from the newest sample. With times 10, 11 and 13, x = -1.5 means time 11.5, a
    // quarter of the way from 11 to 13.
    const double t = times.back() + x;
    // The decrement in the condition makes the first pass use the second newest sample, so i + 1
    // is a valid index. With one sample the body does not run and each negative offset gets the
    // fallback.
    for (std::size_t i = times.size() - 1; i-- > 0;)
        if (t >= times[i])
            return (t - times[i]) / (times[i + 1] - times[i]) * (values[i + 1] - values[i]) +
                   values[i];
    return fallback;
}

} // namespace

TEST(SweptValues, RingSizesAreRoundedUpToAPowerOfTwoOfAtLeastTwo) {
    const struct {
        unsigned requested;
        int size;
    } cases[] = {{0, 2}, {1, 2}, {2, 2},       {3, 4},      {5, 8},
                 {7, 8}, {8, 8}, {1000, 1024}, {1024, 1024}};
    for (const auto& c : cases) {
        CSweptValues values;
        values.SetBufferSize(c.requested);
        // The mask is the ring size less one: a request for 5 gives 8 slots and a mask of 7.
        EXPECT_EQ(StoredInt(values, "mask") + 1, c.size) << c.requested;
        // An index of -1 marks a ring that has slots but no sample yet.
        EXPECT_EQ(StoredInt(values, "currentIndex"), -1);
    }
}

TEST(SweptValues, AnswersTheDefaultUntilASampleAppliesAndTheNewestFromZeroOn) {
    CSweptValues values;
    values.SetDefaultValue(-7.0);
    values.SetBufferSize(4);
    EXPECT_EQ(values.Evaluate(-1.0), -7.0);
    EXPECT_EQ(values.Evaluate(0.0), -7.0);
    EXPECT_TRUE(values.AddPoint(10.0, 5.0));
    EXPECT_EQ(values.Evaluate(0.0), 5.0);
    EXPECT_EQ(values.Evaluate(3.0), 5.0);
    // A single sample has no older neighbour to interpolate with, so looking back gives the
    // default.
    EXPECT_EQ(values.Evaluate(-1.0), -7.0);
}

TEST(SweptValues, InterpolatesBetweenTheSamplesAroundTheOffset) {
    CSweptValues values;
    values.SetDefaultValue(-1.0);
    values.SetBufferSize(4);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(values.AddPoint(i, 10.0 * i));
    // The samples are 0, 10 and 20 at times 0, 1 and 2. Offset -1.5 is time 0.5, hence 5; -2 hits
    // the oldest sample exactly and still counts as inside, while -2.5 falls before it.
    const struct {
        double x, y;
    } cases[] = {{0.0, 20.0}, {-0.5, 15.0}, {-1.5, 5.0}, {-2.0, 0.0}, {-2.5, -1.0}, {kInf, 20.0}};
    for (const auto& c : cases)
        EXPECT_EQ(values.Evaluate(c.x), c.y) << c.x;
    EXPECT_EQ(StoredDouble(values, "pointsPerSecond"), 1.0);
}

TEST(SweptValues, RefusesSamplesThatAreNotLaterThanTheNewest) {
    CSweptValues values;
    values.SetBufferSize(4);
    EXPECT_TRUE(values.AddPoint(1.0, 1.0));
    EXPECT_TRUE(values.AddPoint(2.0, 2.0));
    EXPECT_FALSE(values.AddPoint(2.0, 9.0));
    EXPECT_FALSE(values.AddPoint(1.5, 9.0));
    // A NaN compares false with every number, so a bare test for "not later than the newest"
    // written as less-or-equal would let it in.
    EXPECT_FALSE(values.AddPoint(std::nan(""), 9.0));
    EXPECT_EQ(values.Evaluate(0.0), 2.0);
    // Time 1.5 lies halfway between the two accepted samples. A refused 9 that had reached the
    // ring would show here or in the count.
    EXPECT_EQ(values.Evaluate(-0.5), 1.5);
    EXPECT_EQ(StoredInt(values, "pointsCount"), 2);
}

TEST(SweptValues, AFullRingKeepsTheNewestSamples) {
    CSweptValues values;
    values.SetDefaultValue(-1.0);
    values.SetBufferSize(4);
    for (int i = 0; i < 6; ++i)
        values.AddPoint(i, i * 2.0);
    // Samples at 2, 3, 4 and 5 remain.
    EXPECT_EQ(values.Evaluate(-3.0), 4.0);
    // Time 1.99 lies just before the oldest remaining sample at 2; the samples at 0 and 1 were
    // overwritten and must not be used.
    EXPECT_EQ(values.Evaluate(-3.01), -1.0);
    EXPECT_EQ(values.Evaluate(-2.5), 5.0);
    EXPECT_EQ(StoredInt(values, "pointsCount"), 4);
}

TEST(SweptValues, MatchesAPlainSearchOverIrregularSamples) {
    // The fixed seed repeats the same samples on each run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(0.001, 0.3);
    std::uniform_real_distribution<double> level(-1.0, 1.0);
    CSweptValues values;
    values.SetDefaultValue(42.0);
    values.SetBufferSize(64);
    std::vector<double> times, samples;
    double time = 0.0;
    // 150 samples in 64 slots wrap the ring more than twice, and comparing after each one also
    // covers the partly filled ring.
    for (int i = 0; i < 150; ++i) {
        // Each 17th step is 40 times as long, up to 12 instead of 0.3, so the average sample rate
        // is a poor guide to where a time lies.
        time += step(random) * (i % 17 == 0 ? 40.0 : 1.0); // bursts and gaps
        const double value = level(random);
        ASSERT_TRUE(values.AddPoint(time, value));
        times.push_back(time);
        samples.push_back(value);
        // Keeps the reference to the same 64 newest samples as the ring.
        if (times.size() > 64) {
            times.erase(times.begin());
            samples.erase(samples.begin());
        }
        // Runs from just past the newest sample to one unit before the oldest, so the newest
        // value, the interpolation and the default are all compared.
        for (double x = 0.05; x > -times.back() + times.front() - 1.0; x -= 0.137)
            ASSERT_DOUBLE_EQ(values.Evaluate(x), Reference(times, samples, 42.0, x))
                << "after " << i + 1 << " samples, x = " << x;
    }
}

TEST(SweptValues, OffsetsAndRatesThatNoIntegerHoldsStayInsideTheRing) {
    CSweptValues values;
    values.SetDefaultValue(-1.0);
    values.SetBufferSize(8);
    for (int i = 0; i < 5; ++i)
        values.AddPoint(i, i);
    // Even -3e9 is below the range of a 32-bit int, and NaN has no integer value at all, so these
    // offsets must not be turned into a slot index unchecked.
    for (const double x : {std::nan(""), -kInf, -1e300, -3e9})
        EXPECT_EQ(values.Evaluate(x), -1.0) << x;
    // Adding -1e-300 to time 4 gives exactly 4 in double, so the time searched for equals the
    // newest one although the offset is negative.
    EXPECT_EQ(values.Evaluate(-1e-300), 4.0) << "too small to leave the newest sample";

    // A stored rate only guides the search: absurd ones change no answer.
    for (const double rate : {std::nan(""), 1e300, -1e300, -3.0, 0.0}) {
        // Only the rate is replaced, so the samples 0 to 4 at times 0 to 4 are still read as they
        // were.
        auto stored = Store(values);
        stored->WriteDouble("pointsPerSecond", rate);
        CSweptValues read;
        ASSERT_TRUE(read.DeSerialize(*stored));
        EXPECT_EQ(read.Evaluate(-1.5), 2.5) << rate;
        EXPECT_EQ(read.Evaluate(-4.0), 0.0) << rate;
        EXPECT_EQ(read.Evaluate(-4.5), -1.0) << rate;
    }
}

TEST(SweptValues, WithoutARingSamplesAreRefused) {
    CSweptValues values;
    values.SetDefaultValue(3.0);
    EXPECT_FALSE(values.AddPoint(1.0, 1.0));
    EXPECT_EQ(values.Evaluate(0.0), 3.0);
    EXPECT_EQ(values.Evaluate(-1.0), 3.0);
}

TEST(SweptValues, SettingTheBufferSizeForgetsEverySample) {
    CSweptValues values;
    values.SetDefaultValue(-1.0);
    values.SetBufferSize(4);
    for (int i = 0; i < 3; ++i)
        values.AddPoint(10.0 + i, i);
    values.SetBufferSize(8);
    EXPECT_EQ(values.Evaluate(0.0), -1.0);
    EXPECT_EQ(StoredInt(values, "pointsCount"), 0);
    // The newest time is forgotten too: an earlier time starts the ring again.
    EXPECT_TRUE(values.AddPoint(1.0, 7.0));
    EXPECT_EQ(values.Evaluate(0.0), 7.0);
}

TEST(SweptValues, RoundTripsItsWholeState) {
    CSweptValues values;
    values.SetDefaultValue(-2.0);
    values.SetDuration(1.5);
    values.SetBufferSize(4);
    for (int i = 0; i < 7; ++i)
        values.AddPoint(0.25 * i, i * i);
    auto stored = Store(values);
    CSweptValues read;
    EXPECT_TRUE(read.DeSerialize(*stored));
    // The last four samples span times 0.75 to 1.5, so the loop starts in the newest value,
    // crosses the whole ring and ends among the defaults.
    for (double x = 0.5; x > -2.0; x -= 0.1)
        EXPECT_EQ(read.Evaluate(x), values.Evaluate(x)) << x;
    EXPECT_EQ(StoredDouble(read, "duration"), 1.5);
    // Sampling goes on where it stopped.
    EXPECT_FALSE(read.AddPoint(1.5, 0.0));
    EXPECT_TRUE(read.AddPoint(1.75, 0.0));

    // A fresh object without ring stores and reads back as such.
    CSweptValues fresh;
    EXPECT_TRUE(fresh.DeSerialize(*Store(CSweptValues())));
}

TEST(SweptValues, AStoredRingThatDoesNotFitIsDiscarded) {
    CSweptValues values;
    values.SetDefaultValue(5.0);
    values.SetBufferSize(4);
    for (int i = 0; i < 3; ++i)
        values.AddPoint(i, i);

    struct {
        const char* name;
        int value;
    } const corruptions[] = {
        {"mask", 2},          // the rings hold 4 slots
        {"mask", 7},          // larger than the rings
        {"currentIndex", 4},  // past the ring
        {"currentIndex", -2}, // before it
        {"pointsCount", 5},   // more samples than slots
        {"pointsCount", -1},
    };
    for (const auto& c : corruptions) {
        SCOPED_TRACE(c.name);
        // Stores afresh for each case, so that exactly one entry is wrong at a time.
        auto stored = Store(values);
        stored->WriteInt(c.name, c.value);
        // Starts as a filled copy with default 5, so the zeros below prove that the old state was
        // dropped as well and not merely left unread.
        CSweptValues read(values);
        EXPECT_FALSE(read.DeSerialize(*stored));
        EXPECT_EQ(read.Evaluate(-0.5), 0.0) << "the default value is reset too";
        EXPECT_EQ(read.Evaluate(0.0), 0.0);
        EXPECT_FALSE(read.AddPoint(10.0, 1.0)) << "no ring is left";
        EXPECT_TRUE(read.DeSerialize(CIncrementalView(*stored))) << "incremental";
    }
}

TEST(SweptValues, MissingEntriesAreZeroedOnACompleteStreamAndKeptOnAnIncrementalOne) {
    CSweptValues values;
    values.SetDefaultValue(5.0);
    values.SetBufferSize(2);
    values.AddPoint(1.0, 1.0);
    values.AddPoint(2.0, 3.0);
    auto stored = Store(values);
    // The ring entries stay in place; just the default value is missing.
    stored->RemoveValue("defaultValue");

    CSweptValues incremental(values);
    // Differs from the stored object's 5, so the 8 below can only be the object's own value.
    incremental.SetDefaultValue(8.0);
    EXPECT_TRUE(incremental.DeSerialize(CIncrementalView(*stored)));
    EXPECT_EQ(incremental.Evaluate(-5.0), 8.0);

    CSweptValues complete(values);
    EXPECT_FALSE(complete.DeSerialize(*stored));
    EXPECT_EQ(complete.Evaluate(-5.0), 0.0);
    // The ring is still read when the default is missing: time 1.5 lies halfway between the
    // samples 1 and 3.
    EXPECT_EQ(complete.Evaluate(-0.5), 2.0);
}

TEST(Constant, HoldsItsValueAndReadsItLikeTheConstantFunctions) {
    CConstant constant(2.5);
    std::unique_ptr<IConstant> clone(constant.Clone());
    EXPECT_EQ(clone->GetValue(), 2.5);
    constant.SetValue(4.0);
    EXPECT_EQ(constant.GetValue(), 4.0);
    auto stored = Store(constant);
    CConstant read;
    EXPECT_TRUE(read.DeSerialize(*stored));
    EXPECT_EQ(read.GetValue(), 4.0);

    const CMemDataObject empty;
    EXPECT_TRUE(read.DeSerialize(CIncrementalView(empty)));
    EXPECT_EQ(read.GetValue(), 4.0);
    // The same empty stream read completely reports failure and sets the value to zero, where the
    // incremental read kept 4.
    EXPECT_FALSE(read.DeSerialize(empty));
    EXPECT_EQ(read.GetValue(), 0.0);
}

} // namespace Tovik::Math
