/*
 * Checks how the capture curve, surface and custom property hold a value: who owns it, when it is
 * cloned and when a change event fires. Alive counters expose leaks and early deletes, and address
 * comparisons tell a clone from the original. Curves and surfaces run through the same checks for
 * text and gestures. Custom properties also run with a hook, where a factory makes the hook, the
 * hook alters each value it is given, and a log owned by the test records what happened.
 */
#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/CaptureCustomProperty.h"

#include "TestValues.h"
#include "math/functions/ConstantFunction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Tovik::DataModel::Objects::CCaptureCurve;
using Tovik::DataModel::Objects::CCaptureCustomProperty;
using Tovik::DataModel::Objects::CCaptureSurface;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::DataModel::Objects::IConstCustomPropertyInfo;
using Tovik::DataModel::Objects::ICustomPropertyInit;
using Tovik::DataModel::Objects::ICustomPropertyInitFactory;
using Tovik::DataModel::Objects::IDynamicPropertyValue;
using Tovik::Testing::CCountedFunction;
using Tovik::Testing::CCountedSurface;
using Tovik::Testing::CListener;
using Tovik::Testing::CNumberProperty;
using Tovik::Testing::TakeText;

namespace {

// Records what the property hands its hook; the hook adds 100 to every number it prepares.
struct CInitLog {
    int connects = 0;
    const IConstCustomPropertyInfo* info = nullptr;
    // Kept for their addresses only: a later SetValue replaces the stored object, so older entries
    // must not be dereferenced.
    std::vector<const IDynamicPropertyValue*> executed;
};

// Writes to a log outside itself because the property gets the hook from the factory and the test
// never holds it. The log must therefore outlive the property.
class CRecordingInit : public ICustomPropertyInit {
public:
    explicit CRecordingInit(CInitLog& log)
        : m_log(log) {}
    void Connect(const IConstCustomPropertyInfo* info) override {
        ++m_log.connects;
        m_log.info = info;
    }
    void Execute(IDynamicPropertyValue* value) override {
        m_log.executed.push_back(value);
        // The cast is sound only because the GUID asked for belongs to the same class; a value of
        // another kind gives null and is left as it is.
        auto* number =
            static_cast<CNumberProperty*>(value->GetInterface(CNumberProperty::ClassGUID));
        if (number)
            number->SetNumber(number->GetNumber() + 100);
    }

private:
    CInitLog& m_log;
};

// Answers null until it is told to make hooks.
class CInitFactory : public ICustomPropertyInitFactory {
public:
    explicit CInitFactory(CInitLog& log)
        : m_log(log) {}
    ICustomPropertyInit* CreateCustomPropertyInit(const IDynamicPropertyValue&) override {
        // Counted before the answer is chosen, so a request answered with null shows up too.
        ++requests;
        return makeInits ? new CRecordingInit(m_log) : nullptr;
    }
    bool makeInits = false;
    int requests = 0;

private:
    CInitLog& m_log;
};

// Gives -1 for a value that is not a number property, such as the empty default, so tests should
// not store -1 themselves.
int NumberOf(const IDynamicPropertyValue& value) {
    auto* number =
        static_cast<const CNumberProperty*>(value.GetConstInterface(CNumberProperty::ClassGUID));
    return number ? number->GetNumber() : -1;
}

} // namespace

TEST(CaptureCurve, NullFunctionGivesAnOwnedIdentity) {
    CCaptureCurve curve(nullptr, false);
    EXPECT_EQ(curve.GetValue().Evaluate(0.3), 0.3);
    // The description's default maps 0.3 to 0.0, so the 0.3 read above cannot have come from it.
    EXPECT_EQ(curve.GetInfo().GetDefault().Evaluate(0.3), 0.0);
    curve.m_info.SetName("response");
    EXPECT_EQ(TakeText(curve.GetValueAsText()), "response");
    curve.SetValueFromText("2x"); // no text form: nothing happens
    EXPECT_EQ(curve.GetValue().Evaluate(0.3), 0.3);
}

TEST(CaptureCurve, GivenFunctionIsHeldItselfAndDeletedOnlyWhenOwned) {
    // Taken before `borrowed` exists: that object accounts for the +1, and the curve's owned
    // function for the +2 inside the second block.
    const int before = CCountedFunction::s_alive;
    CCountedFunction borrowed(2.0);
    {
        CCaptureCurve curve(&borrowed, false);
        EXPECT_EQ(&curve.GetValue(), &borrowed);
    }
    EXPECT_EQ(CCountedFunction::s_alive, before + 1);
    {
        CCaptureCurve curve(new CCountedFunction(3.0), true);
        EXPECT_EQ(CCountedFunction::s_alive, before + 2);
    }
    EXPECT_EQ(CCountedFunction::s_alive, before + 1);
}

TEST(CaptureCurve, SetValueClonesAnotherObjectAndIgnoresTheOneHeld) {
    CCountedFunction borrowed(2.0);
    CCaptureCurve curve(&borrowed, false);
    CListener changes(curve.GetValueChangedEvent());
    // The argument refers to the held object itself, which is recognised by identity, so no event
    // fires.
    curve.SetValue(curve.GetValue());
    EXPECT_EQ(changes.GetCount(), 0);
    // The temporary dies with this statement, so the later reading of 3.0 (2.0 times 1.5) has to
    // come from the curve's own clone.
    curve.SetValue(CCountedFunction(2.0)); // same content, another object
    EXPECT_EQ(changes.GetCount(), 1);
    EXPECT_NE(&curve.GetValue(), &borrowed);
    EXPECT_EQ(curve.GetValue().Evaluate(1.5), 3.0);
}

namespace {

// An unnamed curve or surface reads as "", typed text changes nothing, and the gesture is a flag.
template <class TObject>
void ExpectQuietObjectKind(TObject& object) {
    char* text = object.GetValueAsText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(TakeText(text), "");
    const auto* value = &object.GetValue();
    CListener changes(object.GetValueChangedEvent());
    CListener begins(object.GetBeginCaptureEvent());
    CListener ends(object.GetEndCaptureEvent());
    object.SetValueFromText("3");
    // An end without a begin must stay silent.
    object.EndCapture();
    EXPECT_EQ(ends.GetCount(), 0);
    object.BeginCapture();
    // The repeated begin is not counted, so the single end below closes the gesture.
    object.BeginCapture();
    object.EndCapture();
    EXPECT_EQ(&object.GetValue(), value);
    EXPECT_EQ(changes.GetCount(), 0);
    EXPECT_EQ(begins.GetCount(), 1);
    EXPECT_EQ(ends.GetCount(), 1);
}

} // namespace

TEST(CaptureCurve, UnnamedCurvesAndSurfacesReadEmptyAndIgnoreTypedText) {
    CCaptureCurve curve;
    ExpectQuietObjectKind(curve);
    CCaptureSurface surface;
    ExpectQuietObjectKind(surface);
}

TEST(CaptureSurface, StartsAtTheDescriptionDefaultOrTheGivenFunction) {
    CCaptureSurface surface;
    EXPECT_EQ(surface.GetValue().Evaluate(1.0, 2.0), 0.0);
    EXPECT_NE(&surface.GetValue(), &surface.GetInfo().GetDefault());

    const int before = CCountedSurface::s_alive;
    {
        CCaptureSurface given(new CCountedSurface(1.0), true);
        EXPECT_EQ(given.GetValue().Evaluate(1.0, 2.0), 4.0);
        CListener changes(given.GetValueChangedEvent());
        given.SetValue(Tovik::Math::CConstantBinaryFunction(7.0));
        EXPECT_EQ(given.GetValue().Evaluate(0.0, 0.0), 7.0);
        EXPECT_EQ(changes.GetCount(), 1);
        // Back to the starting count while `given` still lives: the owned surface is deleted on
        // replacement, not at destruction.
        EXPECT_EQ(CCountedSurface::s_alive, before);
    }
}

TEST(CaptureCustomProperty, WithoutHookStoresClonesAndFiresOnRealChanges) {
    const int before = CNumberProperty::s_alive;
    {
        CCaptureCustomProperty property;
        EXPECT_TRUE(property.GetValue().IsEqual(property.GetInfo().GetDefault())); // empty
        CListener changes(property.GetValueChangedEvent());
        CNumberProperty one(1);
        property.SetValue(one);
        EXPECT_NE(&property.GetValue(), &one);
        // Equal content in another object fires nothing here, unlike a curve, which reports every
        // object other than the one it holds.
        property.SetValue(CNumberProperty(1));
        EXPECT_EQ(changes.GetCount(), 1);
        property.SetValue(CNumberProperty(2));
        EXPECT_EQ(NumberOf(property.GetValue()), 2);
        EXPECT_EQ(changes.GetCount(), 2);
    }
    EXPECT_EQ(CNumberProperty::s_alive, before);
}

TEST(CaptureCustomProperty, HookIsMadeOnceAndPreparesEveryStoredValue) {
    CInitLog log;
    CInitFactory factory(log);
    CCaptureCustomProperty property(&factory);
    std::vector<int> seen;
    // Reads the property from inside the notification, so `seen` also proves that the new value is
    // in place before the event fires.
    CListener changes(property.GetValueChangedEvent(),
                      [&] { seen.push_back(NumberOf(property.GetValue())); });

    property.SetValue(CNumberProperty(1)); // the factory has no hook yet: plain storing
    EXPECT_EQ(NumberOf(property.GetValue()), 1);
    factory.makeInits = true;
    property.SetValue(CNumberProperty(2));
    // 102 equals the held value before preparation but not after it, so the event shows that the
    // prepared value is the one compared.
    property.SetValue(CNumberProperty(102)); // prepared to 202
    // The argument is the held object, so it has to be copied before that object is released; 202
    // becomes 302.
    property.SetValue(property.GetValue());  // its own value, prepared again
    // The first request got null and the second got the hook; later writes reuse it. The hook thus
    // ran for three of the four writes.
    EXPECT_EQ(factory.requests, 2);
    EXPECT_EQ(log.connects, 1);
    EXPECT_EQ(log.info, &property.GetInfo());
    ASSERT_EQ(log.executed.size(), 3u);
    EXPECT_EQ(log.executed.back(), &property.GetValue()); // the very object kept
    EXPECT_EQ(seen, (std::vector<int>{1, 102, 202, 302}));
}

TEST(CaptureCustomProperty, PreparedValueEqualToTheHeldOneFiresNothing) {
    CInitLog log;
    CInitFactory factory(log);
    factory.makeInits = true;
    CCaptureCustomProperty property(&factory);
    property.SetValue(CNumberProperty(0)); // held: 100
    // Attached after the first write, so the change to 100 is not counted.
    CListener changes(property.GetValueChangedEvent());
    // Serves as an address to compare with; the next SetValue replaces the object behind it.
    const IDynamicPropertyValue* held = &property.GetValue();
    property.SetValue(CNumberProperty(0)); // prepared to 100 again: replaced, no event
    EXPECT_NE(&property.GetValue(), held);
    EXPECT_EQ(NumberOf(property.GetValue()), 100);
    EXPECT_EQ(changes.GetCount(), 0);
}
