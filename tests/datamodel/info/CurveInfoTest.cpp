/*
 * Checks the descriptions of curves and surfaces, which hold axis descriptions and a default
 * function. Until a default is stored, it is a constant taken from the default value of the value
 * axis, Y for a curve and Z for a surface. The tests change axes and defaults, evaluate the result
 * and count change notifications. They also separate two ways of copying: from the same class,
 * which keeps a default following its axis, and through the interface, which turns it into a
 * stored one.
 */
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/SurfaceInfo.h"

#include "InfoTestSupport.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/UnaryFunctions.h"

#include <gtest/gtest.h>

using Tovik::DataModel::Objects::CCurveInfo;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::DataModel::Objects::CSurfaceInfo;
using Tovik::DataModel::Objects::IConstCurveInfo;
using Tovik::DataModel::Objects::IConstSurfaceInfo;
using Tovik::DataModel::Objects::ICurveInfo;
using Tovik::Math::CConstantBinaryFunction;
using Tovik::Math::GetIdentityFunction;
using Tovik::Testing::CCountedFactory;
using Tovik::Testing::CNotificationCounter;
using Tovik::Testing::FactoryTag;

namespace {

// All axes share one range, so a test varies only the name, the default value and the unit.
CParamInfo Axis(const char* name, double defaultValue, const char* unit = nullptr) {
    return CParamInfo(2, -10.0, 10.0, defaultValue, name, unit);
}

} // namespace

TEST(CurveInfo, DefaultFollowsTheValueAxisUntilOneIsStored) {
    CCurveInfo info("response", "dB over Hz");
    EXPECT_EQ(info.GetDefault().Evaluate(0.3), 0.0);
    // Compares addresses: both accessors must return the same axis object, not equal copies.
    EXPECT_EQ(&info.GetXAxis(), &info.GetXInfo());
    EXPECT_EQ(&info.GetYAxis(), &info.GetYInfo());

    CNotificationCounter changes(info.GetInfoChangedEvent());
    info.SetYInfo(Axis("gain", 5.0));
    // The constant ignores its argument and gives the new axis default, 5.
    EXPECT_EQ(info.GetDefault().Evaluate(-3.0), 5.0);
    EXPECT_STREQ(info.GetYAxis().GetName(), "gain");
    info.SetXInfo(Axis("frequency", 0.0, "Hz"));
    EXPECT_STREQ(info.GetXAxis().GetUnit(), "Hz");
    EXPECT_EQ(changes.count, 2);

    info.SetDefault(GetIdentityFunction());
    EXPECT_EQ(info.GetDefault().Evaluate(0.25), 0.25);
    // The description stores a copy, so the caller's function need not outlive it.
    EXPECT_NE(&info.GetDefault(), &GetIdentityFunction());
    info.SetYInfo(Axis("gain", 7.0)); // a stored default no longer follows the axis
    EXPECT_EQ(info.GetDefault().Evaluate(0.25), 0.25);
    // The argument is the very function being replaced, so it has to be copied before the old one
    // is released.
    info.SetDefault(info.GetDefault()); // its own default
    EXPECT_EQ(info.GetDefault().Evaluate(0.5), 0.5);
    // Two axis changes before, then SetDefault, SetYInfo and SetDefault again make five.
    EXPECT_EQ(changes.count, 5);
}

TEST(CurveInfo, SetCopiesEverythingAndNotifiesOnce) {
    CCountedFactory factory(4);
    CCurveInfo source("source", "comment");
    source.SetObjectsFactory(&factory);
    source.SetXInfo(Axis("x", 1.0));
    source.SetYInfo(Axis("y", 3.0)); // no stored default: the constant 3

    CCurveInfo info;
    CNotificationCounter changes(info.GetInfoChangedEvent());
    // The casts select the Set that reads its source through the interface, where a following
    // default and a stored one look alike.
    static_cast<ICurveInfo&>(info).Set(static_cast<const IConstCurveInfo&>(source));
    // Name, both axes, factory and default all change, yet listeners hear of it once.
    EXPECT_EQ(changes.count, 1);
    EXPECT_STREQ(info.GetName(), "source");
    EXPECT_STREQ(info.GetXAxis().GetName(), "x");
    EXPECT_EQ(FactoryTag(info.GetObjectsFactory()), 4);
    EXPECT_EQ(info.GetDefault().Evaluate(1.0), 3.0);

    // The source's constant became a stored default here: it no longer follows the axis.
    info.SetYInfo(Axis("y", 8.0));
    EXPECT_EQ(info.GetDefault().Evaluate(1.0), 3.0);
    // The axis listener is in place again after Set.
    EXPECT_EQ(changes.count, 2);

    // Source and destination are the same object, so nothing may be cleared before it has been
    // read.
    info.Set(static_cast<const IConstCurveInfo&>(info)); // from itself
    EXPECT_STREQ(info.GetYAxis().GetName(), "y");
    EXPECT_EQ(info.GetDefault().Evaluate(1.0), 3.0);
    EXPECT_EQ(changes.count, 3);
}

TEST(CurveInfo, CopiesKeepOnlyAStoredDefault) {
    const CParamInfo x = Axis("x", 0.0);
    const CParamInfo y = Axis("y", 2.0);
    // The null last argument means no stored default, so this one follows y and gives 2.
    const CCurveInfo following("a", nullptr, x, y, nullptr);
    CCurveInfo copy(following);
    EXPECT_STREQ(copy.GetName(), "a");
    EXPECT_EQ(copy.GetDefault().Evaluate(9.0), 2.0);
    copy.SetYInfo(Axis("y", 6.0)); // the copy still follows its own axis
    EXPECT_EQ(copy.GetDefault().Evaluate(9.0), 6.0);

    const CCurveInfo stored("b", nullptr, x, y, &GetIdentityFunction());
    CCurveInfo assigned;
    assigned = stored;
    // The stored identity gives 9 at 9. Had the assignment lost it, the y axis would give 2.
    EXPECT_EQ(assigned.GetDefault().Evaluate(9.0), 9.0);
    EXPECT_STREQ(assigned.GetYAxis().GetName(), "y");
}

TEST(SurfaceInfo, DefaultIsTheValueAxisConstantAndCopiesFreezeIt) {
    CSurfaceInfo info("map", nullptr);
    EXPECT_EQ(info.GetDefault().Evaluate(1.0, 2.0), 0.0);
    CNotificationCounter changes(info.GetInfoChangedEvent());
    info.SetZInfo(Axis("z", 4.0));
    // Had the X axis counted as well, the constant would be 9 instead of 4.
    info.SetXInfo(Axis("x", 9.0)); // only the value axis sets the constant
    EXPECT_EQ(info.GetDefault().Evaluate(1.0, 2.0), 4.0);
    EXPECT_EQ(changes.count, 2);

    CSurfaceInfo copy(static_cast<const IConstSurfaceInfo&>(info));
    EXPECT_STREQ(copy.GetZAxis().GetName(), "z");
    EXPECT_EQ(&copy.GetZAxis(), &copy.GetZInfo());
    copy.SetZInfo(Axis("z", 1.0)); // the source's constant was copied as a stored default
    EXPECT_EQ(copy.GetDefault().Evaluate(0.0, 0.0), 4.0);

    CNotificationCounter copyChanges(copy.GetInfoChangedEvent());
    // Stores a different default first, so the 4 read below can only come from Set.
    copy.SetDefault(CConstantBinaryFunction(-1.0));
    copy.Set(static_cast<const IConstSurfaceInfo&>(info));
    EXPECT_EQ(copy.GetDefault().Evaluate(0.0, 0.0), 4.0);
    EXPECT_STREQ(copy.GetXAxis().GetName(), "x");
    // One notification for SetDefault and one for Set.
    EXPECT_EQ(copyChanges.count, 2);
}
