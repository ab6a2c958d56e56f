/*
 * Checks the set of values a filter works with: parameters, strings, curves, surfaces and custom
 * properties, with a dirty flag for each slot. CDescriptions supplies the filter's descriptions; a
 * CFilterProperties is filled from them by InitFromDescriptions or fitted to their counts by
 * Resize, and the tests then look at its values, flags, reference counts and allocations.
 * Ownership is followed in two ways: CCountedCurve counts the curve objects alive, and a
 * RefCountItemPtr keeps an item reachable after the set has dropped it. The live count is shared
 * by the whole process, so tests compare it with a number taken earlier in the same test, not with
 * a fixed one.
 */
#include "audio/dsp/FilterProperties.h"

#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/EmptyDynamicPropertyValue.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using Tovik::Audio::DSP::CFilterProperties;
using Tovik::Audio::DSP::IConstFilterDescriptions;
using Tovik::Audio::DSP::IConstFilterProperties;
using Tovik::Audio::DSP::ICurveItem;
using Tovik::Audio::DSP::IFilterProperties;
using Tovik::Audio::DSP::IPropertyItem;
using Tovik::Audio::DSP::IStringItem;
using Tovik::Audio::DSP::ISurfaceItem;
using Tovik::Audio::DSP::kFilterObjectKindCount;
using Tovik::Audio::DSP::kKindCurves;
using Tovik::Audio::DSP::kKindCustomProperties;
using Tovik::Audio::DSP::kKindParams;
using Tovik::Audio::DSP::kKindStrings;
using Tovik::Audio::DSP::kKindSurfaces;
using Tovik::Containers::IConstVector;
using Tovik::Core::RefCountItemPtr;
using Tovik::DataModel::Objects::CCurveInfo;
using Tovik::DataModel::Objects::CCustomPropertyInfo;
using Tovik::DataModel::Objects::CEmptyDynamicPropertyValue;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::DataModel::Objects::CStringInfo;
using Tovik::DataModel::Objects::CSurfaceInfo;
using Tovik::DataModel::Objects::IConstCurveInfo;
using Tovik::DataModel::Objects::IConstCustomPropertyInfo;
using Tovik::DataModel::Objects::IConstParamInfo;
using Tovik::DataModel::Objects::IConstStringInfo;
using Tovik::DataModel::Objects::IConstSurfaceInfo;
using Tovik::DataModel::Objects::IDynamicPropertyValue;
using Tovik::Math::CConstantBinaryFunction;
using Tovik::Math::CConstantFunction;
using Tovik::Math::IBinaryFunction;
using Tovik::Math::IFunction;

namespace {

// A curve that counts its live instances, clones included, so tests see which values were freed.
class CCountedCurve : public CConstantFunction {
public:
    // Each constructor has to add one because the destructor takes one off however the object was
    // made.
    explicit CCountedCurve(double value)
        : CConstantFunction(value) {
        ++s_live;
    }
    // Without this constructor the implicit copy would skip the increment while its destructor
    // still decrements, and the count would drift downwards. IFunction is a virtual base, so the
    // most derived class constructs it and names it here.
    CCountedCurve(const CCountedCurve& other)
        : IFunction()
        , CConstantFunction(other) {
        ++s_live;
    }
    ~CCountedCurve() override { --s_live; }
    // Overridden so that a clone is again a counted curve; a plain CConstantFunction would escape
    // the count. The caller owns the returned object.
    IFunction* Clone() const override { return new CCountedCurve(*this); }

    static inline int s_live = 0;
};

// Descriptions whose default is a counted curve or a given surface.
std::unique_ptr<IConstCurveInfo> MakeCurveInfo(double value) {
    // SetDefault gets a temporary that dies at the end of the statement, so the description has to
    // keep a clone, and that clone counts in s_live for as long as the description exists. Tests
    // must therefore take their starting number with this in mind.
    auto info = std::make_unique<CCurveInfo>();
    info->SetDefault(CCountedCurve(value));
    return info;
}

// Surfaces use the plain constant function and are not counted, so their release is checked
// through reference counts instead.
std::unique_ptr<IConstSurfaceInfo> MakeSurfaceInfo(double value) {
    auto info = std::make_unique<CSurfaceInfo>();
    info->SetDefault(CConstantBinaryFunction(value));
    return info;
}

// One description collection; a null entry is an empty slot.
template <typename I>
class TInfoList : public IConstVector<I> {
public:
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    // An empty slot gives null. The index is not checked and must lie in 0 to GetCount() - 1.
    const I* GetItem(int index) const override { return m_items[index].get(); }

    std::vector<std::unique_ptr<I>> m_items;
};

// The descriptions of a small filter, built kind by kind.
class CDescriptions : public IConstFilterDescriptions {
public:
    // Replaces the whole collection, so a second call does not add to the first. Returning *this
    // allows chaining on a temporary, which lives until the end of the full expression and so
    // outlasts the call it is passed to.
    CDescriptions& Params(std::initializer_list<double> defaults) {
        m_params.m_items.clear();
        for (double value : defaults) {
            m_params.m_items.push_back(std::make_unique<CParamInfo>(2, 0, 1, value));
        }
        return *this;
    }
    // A null entry makes a description whose default text is null. That is not an empty slot, for
    // which a null pointer has to be put into m_strings directly.
    CDescriptions& Strings(std::initializer_list<const char*> defaults) {
        m_strings.m_items.clear();
        for (const char* text : defaults) {
            m_strings.m_items.push_back(std::make_unique<CStringInfo>(nullptr, nullptr, text));
        }
        return *this;
    }
    // Each number becomes a constant curve, so evaluating it at any point gives the number back.
    CDescriptions& Curves(std::initializer_list<double> defaults) {
        m_curves.m_items.clear();
        for (double value : defaults) {
            m_curves.m_items.push_back(MakeCurveInfo(value));
        }
        return *this;
    }
    CDescriptions& Surfaces(std::initializer_list<double> defaults) {
        m_surfaces.m_items.clear();
        for (double value : defaults) {
            m_surfaces.m_items.push_back(MakeSurfaceInfo(value));
        }
        return *this;
    }
    // Takes only a count, as the descriptions are default-built and the tests need no particular
    // value from them.
    CDescriptions& Properties(int count) {
        m_properties.m_items.clear();
        for (int i = 0; i < count; ++i) {
            m_properties.m_items.push_back(std::make_unique<CCustomPropertyInfo>());
        }
        return *this;
    }

    const IConstVector<IConstParamInfo>& GetParamsInfo() const override { return m_params; }
    const IConstVector<IConstStringInfo>& GetStringsInfo() const override { return m_strings; }
    const IConstVector<IConstCurveInfo>& GetCurvesInfo() const override { return m_curves; }
    const IConstVector<IConstSurfaceInfo>& GetSurfacesInfo() const override { return m_surfaces; }
    const IConstVector<IConstCustomPropertyInfo>& GetPropertiesInfo() const override {
        return m_properties;
    }

    // Public so that tests can add empty slots and compare the addresses of defaults with those of
    // the values made from them.
    TInfoList<IConstParamInfo> m_params;
    TInfoList<IConstStringInfo> m_strings;
    TInfoList<IConstCurveInfo> m_curves;
    TInfoList<IConstSurfaceInfo> m_surfaces;
    TInfoList<IConstCustomPropertyInfo> m_properties;
};

// Every number other than the four named kinds is answered with the custom property count, so
// callers must pass a valid kind. The test for unknown kinds asks the flags directly for this
// reason.
int ValueCount(const IConstFilterProperties& properties, int kind) {
    switch (kind) {
    case kKindParams:
        return properties.GetParamValues().GetCount();
    case kKindStrings:
        return properties.GetStringValues().GetCount();
    case kKindCurves:
        return properties.GetCurveValues().GetCount();
    case kKindSurfaces:
        return properties.GetSurfaceValues().GetCount();
    default:
        return properties.GetCustomPropertyValues().GetCount();
    }
}

// The flag is dereferenced without a check, so the index must be below the kind's count.
bool IsDirty(const IConstFilterProperties& properties, int kind, int index) {
    return properties.GetDirtyFlags(kind).GetItem(index)->IsDirty();
}

// Every kind has as many flags as values, and the counts are the expected ones.
void ExpectCounts(const IConstFilterProperties& properties, std::initializer_list<int> counts) {
    // The position in the list is the kind number: parameters, strings, curves, surfaces, custom
    // properties. {2, 3, 2, 1, 2} thus means 2 parameters, 3 strings, 2 curves, 1 surface and 2
    // custom properties. A shorter list would leave the last kinds unchecked.
    int kind = 0;
    for (int count : counts) {
        EXPECT_EQ(ValueCount(properties, kind), count) << "kind " << kind;
        EXPECT_EQ(properties.GetDirtyFlags(kind).GetCount(), count) << "kind " << kind;
        ++kind;
    }
}

TEST(FilterPropertiesTest, NewSetIsEmptyAndNothingIsDirty) {
    CFilterProperties properties;
    ExpectCounts(properties, {0, 0, 0, 0, 0});
    // The loop runs one step past the valid kinds at both ends, so -1 and kFilterObjectKindCount
    // must answer false as well.
    for (int kind = -1; kind <= kFilterObjectKindCount; ++kind) {
        EXPECT_FALSE(properties.IsAnyDirty(kind)) << "kind " << kind;
    }
}

TEST(FilterPropertiesTest, UnknownKindGivesEmptyDirtyFlags) {
    CFilterProperties properties;
    // The set is filled first, which leaves one dirty flag each for parameters and strings. An
    // unknown kind that was mapped to one of these would show a count of 1 and a dirty answer.
    properties.InitFromDescriptions(CDescriptions().Params({1.0}).Strings({"a"}));
    // GetDirtyFlags is asked through both interfaces, since the read-only and the writable one
    // each need an empty collection to return for an unknown kind.
    const IConstFilterProperties& readOnly = properties;
    IFilterProperties& writable = properties;
    for (int kind : {-1, kFilterObjectKindCount, 1000}) {
        EXPECT_EQ(readOnly.GetDirtyFlags(kind).GetCount(), 0) << "kind " << kind;
        EXPECT_EQ(writable.GetDirtyFlags(kind).GetCount(), 0) << "kind " << kind;
        EXPECT_FALSE(properties.IsAnyDirty(kind)) << "kind " << kind;
    }
}

TEST(FilterPropertiesTest, InitFromDescriptionsSetsDefaultsAndEveryFlag) {
    CDescriptions descriptions;
    // Each of the five kinds gets at least one slot, because a kind without slots has no flag to
    // set and could not pass the IsAnyDirty check below.
    descriptions.Params({0.5, 3.0}).Strings({"wah", "", nullptr}).Curves({1.5, -2.0});
    descriptions.Surfaces({4.0}).Properties(2);
    CFilterProperties properties;
    properties.InitFromDescriptions(descriptions);

    ExpectCounts(properties, {2, 3, 2, 1, 2});
    EXPECT_EQ(properties.GetParamValues().GetValue(0), 0.5);
    EXPECT_EQ(properties.GetParamValues().GetValue(1), 3.0);

    // Each item is held by the set alone and has its own copy of the default.
    const char* expectedTexts[] = {"wah", "", ""};
    // The third description has a null default, yet its slot holds an item with the text "", so a
    // filled slot can be read without a null check on its text.
    for (int i = 0; i < 3; ++i) {
        IStringItem* item = properties.GetStringValues().GetValue(i);
        ASSERT_NE(item, nullptr);
        // GetValue hands out a plain pointer without adding a reference, so the 1 is the set's
        // own.
        EXPECT_EQ(item->GetRefCount(), 1);
        EXPECT_STREQ(item->Get(), expectedTexts[i]);
        // Compares addresses, not texts: the item must not point into the description, which may
        // be gone before the set is.
        EXPECT_NE(item->Get(), descriptions.m_strings.GetItem(i)->GetDefault());
    }
    const double curveValues[] = {1.5, -2.0};
    for (int i = 0; i < 2; ++i) {
        ICurveItem* item = properties.GetCurveValues().GetValue(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetRefCount(), 1);
        EXPECT_EQ(item->Get().Evaluate(10.0), curveValues[i]);
        EXPECT_NE(&item->Get(), &descriptions.m_curves.GetItem(i)->GetDefault());
    }
    ISurfaceItem* surface = properties.GetSurfaceValues().GetValue(0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->GetRefCount(), 1);
    EXPECT_EQ(surface->Get().Evaluate(1.0, 2.0), 4.0);
    EXPECT_NE(&surface->Get(), &descriptions.m_surfaces.GetItem(0)->GetDefault());
    for (int i = 0; i < 2; ++i) {
        IPropertyItem* item = properties.GetCustomPropertyValues().GetValue(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetRefCount(), 1);
        const IDynamicPropertyValue& defaultValue =
            descriptions.m_properties.GetItem(i)->GetDefault();
        EXPECT_NE(&item->Get(), &defaultValue);
        // The test knows no concrete content for a custom property, so the copy is compared with
        // the default through IsEqual, after the line above has ruled out that both are the same
        // object.
        EXPECT_TRUE(item->Get().IsEqual(defaultValue));
    }

    // Filling counts as a change of every slot, so all flags must be set, even where the new value
    // is an empty text.
    for (int kind = 0; kind < kFilterObjectKindCount; ++kind) {
        for (int i = 0; i < ValueCount(properties, kind); ++i) {
            EXPECT_TRUE(IsDirty(properties, kind, i)) << "kind " << kind << " index " << i;
        }
        EXPECT_TRUE(properties.IsAnyDirty(kind)) << "kind " << kind;
    }

    properties.ClearDirtyFlags();
    for (int kind = 0; kind < kFilterObjectKindCount; ++kind) {
        EXPECT_FALSE(properties.IsAnyDirty(kind)) << "kind " << kind;
    }
    // Clearing the flags leaves the values.
    EXPECT_EQ(properties.GetParamValues().GetValue(1), 3.0);
    EXPECT_STREQ(properties.GetStringValues().GetValue(0)->Get(), "wah");
}

TEST(FilterPropertiesTest, IsAnyDirtySeesAFlagSetThroughTheWritableInterface) {
    CFilterProperties properties;
    // Curves get slots too, so that their clean answer below comes from clear flags and not from
    // an empty kind.
    properties.InitFromDescriptions(CDescriptions().Params({1.0, 2.0, 3.0}).Curves({0.0, 0.0}));
    properties.ClearDirtyFlags();
    IFilterProperties& writable = properties;

    // Value and flag are two separate writes here, and the flag must be addressed with the same
    // kind and index as the value.
    writable.GetParamValues().SetValue(2, 7.0);
    writable.GetDirtyFlags(kKindParams).GetItem(2)->SetDirty();
    EXPECT_TRUE(properties.IsAnyDirty(kKindParams));
    EXPECT_FALSE(properties.IsAnyDirty(kKindCurves));
    EXPECT_EQ(properties.GetParamValues().GetValue(2), 7.0);
}

TEST(FilterPropertiesTest, InitFromDescriptionsAgainReleasesThePreviousItems) {
    CDescriptions descriptions;
    descriptions.Strings({"a", "b"}).Curves({1.0, 2.0}).Surfaces({1.0}).Properties(1);
    // Taken after the descriptions are built, so their own two curves are already included and
    // what comes on top belongs to the sets.
    const int liveDefaults = CCountedCurve::s_live;
    CFilterProperties properties;
    properties.InitFromDescriptions(descriptions);
    EXPECT_EQ(CCountedCurve::s_live, liveDefaults + 2);

    // Keep a reference of our own to one item of each kind to watch its count.
    RefCountItemPtr<const char*> string;
    // Assigning the item adds a reference next to the set's own, so each watched item stands at 2
    // until the set is filled again.
    string = properties.GetStringValues().GetValue(1);
    RefCountItemPtr<const IFunction&> curve;
    curve = properties.GetCurveValues().GetValue(0);
    RefCountItemPtr<const IBinaryFunction&> surface;
    surface = properties.GetSurfaceValues().GetValue(0);
    RefCountItemPtr<const IDynamicPropertyValue&> property;
    property = properties.GetCustomPropertyValues().GetValue(0);

    properties.InitFromDescriptions(descriptions);
    // Filling again must drop the set's reference and leave only the one held here: 2 - 1 = 1. A
    // count still at 2 would mean that the old item leaked.
    EXPECT_EQ(string.Get()->GetRefCount(), 1);
    EXPECT_EQ(curve.Get()->GetRefCount(), 1);
    EXPECT_EQ(surface.Get()->GetRefCount(), 1);
    EXPECT_EQ(property.Get()->GetRefCount(), 1);
    // The old items are still alive through the pointers above, so a new item cannot have been
    // given the same address and the comparison is reliable.
    EXPECT_NE(properties.GetStringValues().GetValue(1), string.Get());
    EXPECT_NE(properties.GetCurveValues().GetValue(0), curve.Get());
    // Our curve reference is the only old one left alive.
    EXPECT_EQ(CCountedCurve::s_live, liveDefaults + 3);
    // Of the three extra curves, two belong to the refilled set and one is the old curve held
    // here; the other old curve is already gone. Letting go of the last reference destroys the
    // held one, which leaves 2.
    curve = nullptr;
    EXPECT_EQ(CCountedCurve::s_live, liveDefaults + 2);
}

TEST(FilterPropertiesTest, ReleaseValuesEmptiesHoldersButKeepsCountsParamsAndFlags) {
    CFilterProperties properties;
    properties.InitFromDescriptions(
        CDescriptions().Params({0.25}).Strings({"x"}).Curves({1.0, 2.0, 3.0}).Surfaces({1.0}));
    // The temporary descriptions died with the statement above, along with their curves, so the
    // three curves that go away below are the set's own.
    const int liveBefore = CCountedCurve::s_live;

    properties.ReleaseValues();
    EXPECT_EQ(CCountedCurve::s_live, liveBefore - 3);
    // Slots survive the release, only their holders become null, so code that walks the set by
    // count afterwards must expect null items. The last count is 0 because no custom properties
    // were described.
    ExpectCounts(properties, {1, 1, 3, 1, 0});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(properties.GetCurveValues().GetValue(i), nullptr);
        // The flags are still set from InitFromDescriptions, as releasing the values does not
        // touch them.
        EXPECT_TRUE(IsDirty(properties, kKindCurves, i));
    }
    EXPECT_EQ(properties.GetStringValues().GetValue(0), nullptr);
    EXPECT_EQ(properties.GetSurfaceValues().GetValue(0), nullptr);
    // Parameters are plain numbers and hold no item, so there is nothing to release and the value
    // stays.
    EXPECT_EQ(properties.GetParamValues().GetValue(0), 0.25);
}

// The processing core hands changed values from one set to the other: an item shared that way
// lives until its last holder lets it go.
TEST(FilterPropertiesTest, ItemSharedWithAnotherSetOutlivesTheReleaseOfItsCreator) {
    CDescriptions descriptions;
    descriptions.Strings({"shared"});
    CFilterProperties source;
    CFilterProperties target;
    source.InitFromDescriptions(descriptions);
    // Resize gives the target a slot of the right count without creating an item, so the only
    // string item in this test is the one made by source.
    target.Resize(descriptions);

    // Storing the item takes a second reference: 1 from source plus 1 from target gives 2.
    // Releasing source brings it back to 1 and must not empty the target's slot.
    target.GetStringValues().SetValue(0, source.GetStringValues().GetValue(0));
    EXPECT_EQ(target.GetStringValues().GetValue(0)->GetRefCount(), 2);
    source.ReleaseValues();
    ASSERT_NE(target.GetStringValues().GetValue(0), nullptr);
    EXPECT_EQ(target.GetStringValues().GetValue(0)->GetRefCount(), 1);
    EXPECT_STREQ(target.GetStringValues().GetValue(0)->Get(), "shared");
}

TEST(FilterPropertiesTest, ResizeDownKeepsRemainingValuesAndFlagsAndReleasesTheRest) {
    CDescriptions descriptions;
    descriptions.Params({1.0, 2.0, 3.0}).Strings({"a", "b", "c"}).Curves({1.0, 2.0});
    CFilterProperties properties;
    properties.InitFromDescriptions(descriptions);
    properties.ClearDirtyFlags();
    // One flag is set in each of two kinds, at different indexes. A resize that cleared all flags,
    // set them all or mixed up the kinds would fail one of the four flag checks below.
    properties.GetDirtyFlags(kKindParams).GetItem(0)->SetDirty();
    properties.GetDirtyFlags(kKindStrings).GetItem(1)->SetDirty();
    RefCountItemPtr<const char*> dropped;
    // This is the slot about to be cut off. The extra reference keeps the item alive, so its count
    // can be read after the resize: 2 before, 1 after.
    dropped = properties.GetStringValues().GetValue(2);
    const int liveBefore = CCountedCurve::s_live;

    // The new descriptions carry 0.0 and "" on purpose: the old values 1.0, 2.0, "a" and "b" must
    // remain, which shows that Resize takes only the counts from them.
    properties.Resize(CDescriptions().Params({0.0, 0.0}).Strings({"", ""}));
    ExpectCounts(properties, {2, 2, 0, 0, 0});
    EXPECT_EQ(properties.GetParamValues().GetValue(0), 1.0);
    EXPECT_EQ(properties.GetParamValues().GetValue(1), 2.0);
    EXPECT_STREQ(properties.GetStringValues().GetValue(0)->Get(), "a");
    EXPECT_STREQ(properties.GetStringValues().GetValue(1)->Get(), "b");
    EXPECT_TRUE(IsDirty(properties, kKindParams, 0));
    EXPECT_FALSE(IsDirty(properties, kKindParams, 1));
    EXPECT_FALSE(IsDirty(properties, kKindStrings, 0));
    EXPECT_TRUE(IsDirty(properties, kKindStrings, 1));
    EXPECT_EQ(dropped.Get()->GetRefCount(), 1);
    // Curves shrink from two slots to none, so both of the set's curves must be destroyed. The
    // clones inside descriptions are alive at both readings and cancel out.
    EXPECT_EQ(CCountedCurve::s_live, liveBefore - 2);
}

// Growing is the case where the storage is replaced: the values already there must survive it.
TEST(FilterPropertiesTest, ResizeUpKeepsValuesAndAddsDefaultsWithClearFlags) {
    CFilterProperties properties;
    // The flags are not cleared after filling, so the old slots enter the resize dirty and can be
    // told from the added ones, which must be clean.
    properties.InitFromDescriptions(CDescriptions().Params({0.5, 3.0}).Curves({7.0}));

    CDescriptions larger;
    // The defaults are 9.0 so that they cannot be mistaken for what an added slot must hold, which
    // is 0.0 for a parameter and null for the other kinds.
    larger.Params({9.0, 9.0, 9.0, 9.0, 9.0, 9.0, 9.0, 9.0, 9.0, 9.0});
    larger.Strings({"s", "t"}).Curves({9.0, 9.0, 9.0}).Surfaces({9.0}).Properties(1);
    properties.Resize(larger);

    ExpectCounts(properties, {10, 2, 3, 1, 1});
    EXPECT_EQ(properties.GetParamValues().GetValue(0), 0.5);
    EXPECT_EQ(properties.GetParamValues().GetValue(1), 3.0);
    EXPECT_TRUE(IsDirty(properties, kKindParams, 0));
    EXPECT_TRUE(IsDirty(properties, kKindParams, 1));
    // Slots 0 and 1 are the old ones; 2 to 9 were added by growing from 2 to 10.
    for (int i = 2; i < 10; ++i) {
        EXPECT_EQ(properties.GetParamValues().GetValue(i), 0.0) << "index " << i;
        EXPECT_FALSE(IsDirty(properties, kKindParams, i)) << "index " << i;
    }
    ASSERT_NE(properties.GetCurveValues().GetValue(0), nullptr);
    EXPECT_EQ(properties.GetCurveValues().GetValue(0)->Get().Evaluate(0.0), 7.0);
    EXPECT_TRUE(IsDirty(properties, kKindCurves, 0));
    for (int i = 1; i < 3; ++i) {
        // An added curve slot is null until someone stores an item in it, even though the
        // description has a default to offer. Only InitFromDescriptions creates items from
        // defaults.
        EXPECT_EQ(properties.GetCurveValues().GetValue(i), nullptr);
        EXPECT_FALSE(IsDirty(properties, kKindCurves, i));
    }
    // These three kinds grow from no slots at all, so there is no old value to keep and every slot
    // must be empty and clean.
    EXPECT_EQ(properties.GetStringValues().GetValue(1), nullptr);
    EXPECT_EQ(properties.GetSurfaceValues().GetValue(0), nullptr);
    EXPECT_EQ(properties.GetCustomPropertyValues().GetValue(0), nullptr);
    EXPECT_FALSE(properties.IsAnyDirty(kKindStrings));
    EXPECT_FALSE(properties.IsAnyDirty(kKindSurfaces));
    EXPECT_FALSE(properties.IsAnyDirty(kKindCustomProperties));
}

// Shrinking by one keeps the storage, so growing back reuses slots that held values before.
TEST(FilterPropertiesTest, SlotsRegainedAfterShrinkingStartEmptyAndClean) {
    CFilterProperties properties;
    // Filling leaves all flags set, and they are not cleared here, so a stale flag in a regained
    // slot would be noticed as well as a stale value.
    properties.InitFromDescriptions(
        CDescriptions().Params({1.0, 2.0, 3.0}).Strings({"a", "b", "c"}).Curves({1.0, 2.0}));
    // The parameters go from 3 slots to 2 and back to 3. Slot 2 held 3.0 with its flag set and
    // must now read 0.0 with the flag clear, so the resize has to reset it on the way down or up.
    properties.Resize(CDescriptions().Params({0.0, 0.0}).Strings({"", ""}).Curves({0.0}));
    properties.Resize(CDescriptions().Params({0.0, 0.0, 0.0}).Strings({"", "", ""}).Curves({0, 0}));

    ExpectCounts(properties, {3, 3, 2, 0, 0});
    EXPECT_EQ(properties.GetParamValues().GetValue(2), 0.0);
    EXPECT_FALSE(IsDirty(properties, kKindParams, 2));
    EXPECT_EQ(properties.GetStringValues().GetValue(2), nullptr);
    EXPECT_FALSE(IsDirty(properties, kKindStrings, 2));
    EXPECT_EQ(properties.GetCurveValues().GetValue(1), nullptr);
    EXPECT_FALSE(IsDirty(properties, kKindCurves, 1));
    // Slot 1 was inside the count the whole time and keeps "b", although both later descriptions
    // offer "".
    EXPECT_STREQ(properties.GetStringValues().GetValue(1)->Get(), "b");
}

// The processing core resizes its property sets on the audio thread: a set that shrinks and grows
// back within the count it had must not allocate, for any kind.
TEST(FilterPropertiesTest, ResizeKeepsTheStorageOfEveryKind) {
    CFilterProperties properties;
    // Both description sets are built before the counter starts, because building them allocates.
    // So does filling the set, which is done outside the counted block too.
    CDescriptions full;
    full.Params({1, 2, 3, 4}).Strings({"a", "b", "c", "d"}).Curves({1, 2, 3, 4});
    full.Surfaces({1, 2, 3, 4}).Properties(4);
    CDescriptions one;
    one.Params({0}).Strings({""}).Curves({0}).Surfaces({0}).Properties(1);
    properties.InitFromDescriptions(full);
    {
        Tovik::Testing::CAllocationCounter counter;
        // Each kind goes from 4 slots to 1 and back to 4. Dropping the items may free memory, but
        // taking the slots back must not request any.
        properties.Resize(one);
        properties.Resize(full);
        EXPECT_EQ(counter.GetCount(), 0u);
    }
    ExpectCounts(properties, {4, 4, 4, 4, 4});
    // Slot 0 was never cut off and keeps its item, while slot 3 was and comes back empty: keeping
    // the storage does not mean keeping the values in it.
    EXPECT_STREQ(properties.GetStringValues().GetValue(0)->Get(), "a");
    EXPECT_EQ(properties.GetSurfaceValues().GetValue(3), nullptr);
}

TEST(FilterPropertiesTest, EmptyDescriptionSlotLeavesTheKindsDefaultAndSetsItsFlag) {
    CDescriptions descriptions;
    descriptions.Params({2.0}).Strings({"a"}).Curves({1.0});
    // The null entries are added directly because the builder functions create a description for
    // each value they are given.
    descriptions.m_params.m_items.push_back(nullptr);
    descriptions.m_strings.m_items.push_back(nullptr);
    descriptions.m_curves.m_items.push_back(nullptr);
    CFilterProperties properties;
    properties.InitFromDescriptions(descriptions);

    // An empty slot still counts, so the indexes of the values stay in step with those of the
    // descriptions.
    ExpectCounts(properties, {2, 2, 2, 0, 0});
    EXPECT_EQ(properties.GetParamValues().GetValue(1), 0.0);
    // No description means no item, unlike a description with a null default text, which gives an
    // item holding "".
    EXPECT_EQ(properties.GetStringValues().GetValue(1), nullptr);
    EXPECT_EQ(properties.GetCurveValues().GetValue(1), nullptr);
    // The flag is set although there is no item, so code that follows the flags must be ready to
    // find null behind one.
    EXPECT_TRUE(IsDirty(properties, kKindStrings, 1));
}

} // namespace
