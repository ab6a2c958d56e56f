/*
 * Tests a function of two variables built from curves that are added at rising times and kept in a
 * ring. The first argument is an offset from the newest curve's time, negative to look back; the
 * second goes to the curves, whose results are blended linearly between the two neighbouring
 * times. The ring must be sized with SetBufferSize before AddCurve accepts a curve, and an offset
 * older than the oldest retained curve gets the default curve. Several tests store the state, in
 * some cases alter entries, and read it back.
 */
#include "math/functions/SweptCurvesFunction.h"

#include "math/functions/ConstantFunction.h"
#include "math/functions/UnaryFunctions.h"

#include "FunctionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using Tovik::Serialization::CMemDataObject;
using Tovik::Serialization::CTypeSerializer;

namespace Tovik::Math {

using Testing::CIncrementalView;
using Testing::CTrackedFunction;
using Testing::LoadTyped;
using Testing::Store;
using Testing::StoreTyped;

namespace {

using CSquare = TFunction<&FunctionsLibrary::Square>;
using CNegate = TFunction<&FunctionsLibrary::Negate>;

// Curves: the square at time 0, the negation at time 1; default 100.
CSweptCurvesFunction TwoCurves() {
    CSweptCurvesFunction surface;
    surface.SetDefaultCurve(CConstantFunction(100.0));
    surface.SetBufferSize(4);
    EXPECT_TRUE(surface.AddCurve(0.0, CSquare()));
    EXPECT_TRUE(surface.AddCurve(1.0, CNegate()));
    return surface;
}

} // namespace

TEST(SweptCurvesFunction, InterpolatesTheCurvesAroundTheOffset) {
    const CSweptCurvesFunction surface = TwoCurves();
    for (const double x : {-2.0, 0.5, 3.0}) {
        // The newest curve sits at time 1, so offset -0.25 means time 0.75: a quarter of the
        // square and three quarters of the negation. For x = -2 that is 0.25 * 4 + 0.75 * 2 = 2.5.
        // The operands have exact doubles, so plain equality holds.
        EXPECT_EQ(surface.Evaluate(-0.25, x), 0.25 * (x * x) + 0.75 * -x) << x;
        EXPECT_EQ(surface.Evaluate(0.0, x), -x);
        EXPECT_EQ(surface.Evaluate(-1.0, x), x * x);
        // This is time -0.5, before the oldest curve: nothing is extrapolated, the default curve
        // answers.
        EXPECT_EQ(surface.Evaluate(-1.5, x), 100.0);
        EXPECT_EQ(surface.Evaluate(std::nan(""), x), 100.0);
    }
}

TEST(SweptCurvesFunction, KeepsClonesAndRefusesSamplesLikeTheSweptValues) {
    CSweptCurvesFunction surface;
    EXPECT_FALSE(surface.AddCurve(0.0, CNegate())) << "no ring yet";
    EXPECT_EQ(surface.Evaluate(0.0, 3.0), 0.0) << "the default curve is a constant 0";
    surface.SetBufferSize(2);
    {
        CConstantFunction temporary(4.0);
        EXPECT_TRUE(surface.AddCurve(1.0, temporary));
    }
    // The temporary is gone by now, so the 4 has to come from a copy that the ring owns.
    EXPECT_EQ(surface.Evaluate(0.0, 9.0), 4.0);
    EXPECT_FALSE(surface.AddCurve(1.0, CNegate()));
    EXPECT_TRUE(surface.AddCurve(2.0, CNegate()));
    EXPECT_TRUE(surface.AddCurve(3.0, CSquare())) << "replaces the oldest";
    // The ring of two now holds the negation at 2 and the square at 3. Offset -0.5 is time 2.5,
    // halfway between -2 and 4, so 1. Offset -1.5 is time 1.5, older than both, so the default 0
    // answers.
    EXPECT_EQ(surface.Evaluate(-0.5, 2.0), 1.0);
    EXPECT_EQ(surface.Evaluate(-1.5, 2.0), 0.0);
}

TEST(SweptCurvesFunction, RoundTripsItsCurvesAndItsDefault) {
    const CSweptCurvesFunction surface = TwoCurves();
    auto stored = StoreTyped(&surface);
    auto read = LoadTyped<IBinaryFunction>(*stored);
    ASSERT_TRUE(read);
    for (const double t : {0.5, 0.0, -0.3, -1.0, -2.0})
        for (const double x : {-1.0, 2.0})
            EXPECT_EQ(read->Evaluate(t, x), surface.Evaluate(t, x)) << t << ", " << x;

    std::unique_ptr<IBinaryFunction> clone(surface.Clone());
    EXPECT_EQ(clone->Evaluate(-0.5, 2.0), surface.Evaluate(-0.5, 2.0));
}

TEST(SweptCurvesFunction, SettingTheBufferSizeDeletesEveryCurve) {
    // Declared before the surface, so the counter outlives the curves that point to it.
    int destroyed = 0;
    CSweptCurvesFunction surface;
    surface.SetBufferSize(2);
    EXPECT_TRUE(surface.AddCurve(0.0, CTrackedFunction(1.0, &destroyed)));
    EXPECT_TRUE(surface.AddCurve(1.0, CTrackedFunction(2.0, &destroyed)));
    destroyed = 0; // the temporaries given to AddCurve
    surface.SetBufferSize(4);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(surface.Evaluate(0.0, 3.0), 0.0);
    // Time 0.5 is earlier than the last accepted time 1, so this succeeds only if the newest time
    // was forgotten with the curves.
    EXPECT_TRUE(surface.AddCurve(0.5, CNegate()));
    EXPECT_EQ(surface.Evaluate(0.0, 3.0), -3.0);
}

TEST(SweptCurvesFunction, ReadingIntoAFilledRingReusesItsCurvesAndDropsTheRest) {
    // A stored ring of 4 slots read over a ring of 8 filled slots: the slots read are replaced or
    // read in place, the 4 beyond the stored ring are deleted (the sanitizer checks).
    CSweptCurvesFunction stored;
    stored.SetBufferSize(4);
    stored.AddCurve(0.0, CConstantFunction(1.0));
    stored.AddCurve(1.0, CSquare());
    auto state = Store(stored);

    CSweptCurvesFunction surface;
    surface.SetBufferSize(8);
    // The kinds alternate so that both ways of reading occur: slot 0 holds a constant where a
    // constant is stored, slot 1 a negation where a square is stored.
    for (int i = 0; i < 8; ++i)
        surface.AddCurve(i, i % 2 ? static_cast<const IFunction&>(CNegate())
                                  : static_cast<const IFunction&>(CConstantFunction(10.0 + i)));
    EXPECT_TRUE(surface.DeSerialize(*state));
    for (const double t : {0.0, -0.5, -1.0, -2.0})
        for (const double x : {-1.0, 3.0})
            EXPECT_EQ(surface.Evaluate(t, x), stored.Evaluate(t, x)) << t << ", " << x;
    EXPECT_FALSE(surface.AddCurve(1.0, CNegate())) << "the stored newest time holds";
    // This ring had reached time 7 before the read, so accepting 2 shows that the newest time was
    // taken from the stored state.
    EXPECT_TRUE(surface.AddCurve(2.0, CNegate()));
}

TEST(SweptCurvesFunction, AStoredNullDefaultCurveIsNeverInstalled) {
    const CSweptCurvesFunction surface = TwoCurves();
    auto stored = Store(surface);
    // Overwrites just this entry; the stored ring stays intact.
    stored->WriteObject("defaultValue", CTypeSerializer(nullptr));

    CSweptCurvesFunction incremental = TwoCurves();
    EXPECT_TRUE(incremental.DeSerialize(CIncrementalView(*stored)));
    EXPECT_EQ(incremental.Evaluate(-5.0, 1.0), 100.0) << "kept";

    CSweptCurvesFunction complete = TwoCurves();
    EXPECT_FALSE(complete.DeSerialize(*stored));
    EXPECT_EQ(complete.Evaluate(-5.0, 1.0), 0.0) << "replaced by a constant 0";
    EXPECT_EQ(complete.Evaluate(0.0, 1.0), -1.0) << "the ring itself was read";
}

TEST(SweptCurvesFunction, ARetainedSampleWithoutItsCurveDiscardsTheRing) {
    auto stored = Store(TwoCurves());
    // The ring as stored, with the newest sample's curve replaced by a null typed pointer.
    class CRing : public virtual Tovik::Serialization::ISerialize {
    public:
        bool Serialize(Tovik::Serialization::IWriteDataStream& stream) const override {
            const CSquare square;
            bool ok = stream.WriteInt("valueCount", 4);
            // Slot 0 is the sample at time 0 and slot 1 the newest at time 1. Slots 2 and 3 hold
            // no sample, so the null in slot 1 is the one that matters.
            ok = stream.WriteObject("value0", CTypeSerializer(&square)) && ok;
            for (const char* name : {"value1", "value2", "value3"})
                ok = stream.WriteObject(name, CTypeSerializer(nullptr)) && ok;
            return ok;
        }
    } ring;
    stored->WriteObject("values", ring);

    CSweptCurvesFunction surface;
    EXPECT_FALSE(surface.DeSerialize(*stored));
    EXPECT_EQ(surface.Evaluate(0.0, 3.0), 0.0) << "no ring and a constant 0 as default";
    // Time 5 is later than both stored samples, so the refusal comes from the ring being gone and
    // not from the order of times.
    EXPECT_FALSE(surface.AddCurve(5.0, CSquare()));
}

} // namespace Tovik::Math
