/*
 * Exercises a value holder with several equality policies, for numbers, text, functions, surfaces
 * and property values. The tests store values, then check what is held and how many change
 * notifications reached the listeners. Where objects are held, static live-instance counters show
 * when one was deleted, and the tests compare them with a count taken at the start. A listener is
 * declared after its holder, so it is destroyed first and can still leave the event.
 */
#include "datamodel/capture/Value.h"

#include "TestValues.h"
#include "core/MTEventProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Tovik::Core::TValue;
using Tovik::DataModel::Objects::DynamicPropertyValueEquals;
using Tovik::DataModel::Objects::IDynamicPropertyValue;
using Tovik::DataModel::Objects::MathBinaryFunctionEquals;
using Tovik::DataModel::Objects::MathFunctionEquals;
using Tovik::DataModel::Objects::ParamFloatEquals;
using Tovik::DataModel::Objects::StringEquals;
using Tovik::Math::IBinaryFunction;
using Tovik::Math::IFunction;
using Tovik::Testing::CCountedFunction;
using Tovik::Testing::CCountedSurface;
using Tovik::Testing::CListener;
using Tovik::Testing::CNumberProperty;

namespace {

using DoubleValue = TValue<double, Tovik::Core::CEventProvider, ParamFloatEquals>;
using TextValue = TValue<const char*, Tovik::Core::CEventProvider, StringEquals>;
using CurveValue = TValue<const IFunction&, Tovik::Core::CEventProvider, MathFunctionEquals>;
using SurfaceValue =
    TValue<const IBinaryFunction&, Tovik::Core::CEventProvider, MathBinaryFunctionEquals>;
using PropertyValue =
    TValue<const IDynamicPropertyValue&, Tovik::Core::CEventProvider, DynamicPropertyValueEquals>;

} // namespace

TEST(Value, DoubleNotifiesOnlyRealChangesAndTheFirstSet) {
    DoubleValue value;
    std::vector<double> seen;
    // The listener reads the holder during the notification, so the list records what was held at
    // that moment, not what was passed to the setter.
    CListener listener(value.GetValueChangedEvent(), [&] { seen.push_back(value.GetValue()); });

    EXPECT_EQ(value.GetValue(), 0.0); // read before any set
    value.SetValue(0.0);              // the first set stores and notifies whatever the value
    value.SetValue(0.0);
    value.SetValue(2.5);
    value.SetValue(std::nan("")); // unordered: counts as equal, stores nothing
    value.SetValue(2.5);
    // Five sets give two events. Had the NaN been stored, the last 2.5 would have been a change
    // and appeared a second time.
    EXPECT_EQ(seen, (std::vector<double>{0.0, 2.5}));
    EXPECT_EQ(value.GetValue(), 2.5);
    EXPECT_TRUE(value.IsEqual(2.5));
    EXPECT_FALSE(value.IsEqual(2.4));
}

TEST(Value, ScalarsAndEnumerationsUseTheirOwnEquality) {
    enum class EState { Normal, Pushed };
    TValue<EState> state;
    TValue<bool> flag;
    TValue<float> number; // the default policy treats a NaN as equal, like ParamFloatEquals
    CListener stateListener(state.GetValueChangedEvent());
    CListener flagListener(flag.GetValueChangedEvent());
    CListener numberListener(number.GetValueChangedEvent());

    // The first set and the return to Normal notify, the repeated Pushed does not, which makes two
    // events.
    state.SetValue(EState::Pushed);
    state.SetValue(EState::Pushed);
    state.SetValue(EState::Normal);
    flag.SetValue(false);
    flag.SetValue(false);
    number.SetValue(1.0f);
    number.SetValue(NAN);
    EXPECT_EQ(stateListener.GetCount(), 2);
    EXPECT_EQ(flagListener.GetCount(), 1);
    EXPECT_EQ(numberListener.GetCount(), 1);
    EXPECT_EQ(number.GetValue(), 1.0f);
}

TEST(Value, ListenerThatSetsAgainLeavesEveryListenerWithTheNewestValue) {
    DoubleValue value;
    // The first set is spent before a listener is attached, so the counts below concern the set to
    // 15 alone.
    value.SetValue(0.0);
    // The first listener limits the value to 10 from inside the notification.
    CListener limiter(value.GetValueChangedEvent(), [&] {
        if (value.GetValue() > 10.0)
            value.SetValue(10.0);
    });
    std::vector<double> seen;
    CListener watcher(value.GetValueChangedEvent(), [&] { seen.push_back(value.GetValue()); });

    // The limiter was registered first, so it stores 10 before the watcher is called. The watcher
    // then reads 10 and is called once in total, although two sets took place; it does not see the
    // outdated 15.
    value.SetValue(15.0);
    EXPECT_EQ(value.GetValue(), 10.0);
    EXPECT_EQ(seen, std::vector<double>{10.0});
    EXPECT_EQ(limiter.GetCount(), 1); // a running listener is not re-entered
}

TEST(Value, ListenerThatRemovesItselfRunsOnceAndOthersGoOn) {
    DoubleValue value;
    // The lambda reads this pointer when it runs, so it must be assigned before the first set
    // below.
    CListener* self = nullptr;
    CListener once(value.GetValueChangedEvent(), [&] { self->Leave(); });
    self = &once;
    CListener always(value.GetValueChangedEvent());

    // The first listener leaves while this notification is under way, and the one registered after
    // it must still be reached. The second set then reaches the remaining listener alone.
    value.SetValue(1.0);
    value.SetValue(2.0);
    EXPECT_EQ(once.GetCount(), 1);
    EXPECT_EQ(always.GetCount(), 2);
}

TEST(Value, TextKeepsItsOwnCopyAndComparesByCharacters) {
    TextValue value;
    CListener listener(value.GetValueChangedEvent());

    value.SetValue(nullptr); // null against the initial null: equal
    // Unlike the double holder, whose first set notifies whatever the value, a first set equal to
    // the initial null raises no event.
    EXPECT_EQ(listener.GetCount(), 0);
    EXPECT_EQ(value.GetValue(), nullptr);

    value.SetValue("");
    // An empty text is not the same as null: it counts as a change and is held as a non-null
    // pointer.
    EXPECT_EQ(listener.GetCount(), 1);
    ASSERT_NE(value.GetValue(), nullptr);
    EXPECT_STREQ(value.GetValue(), "");

    char buffer[] = "gain";
    value.SetValue(buffer);
    EXPECT_NE(value.GetValue(), buffer);
    // Turns the caller's array into "rain"; the holder must still read "gain" because it copied
    // the characters.
    buffer[0] = 'r';
    EXPECT_STREQ(value.GetValue(), "gain");
    char same[] = "gain";
    value.SetValue(same);
    value.SetValue(value.GetValue()); // its own buffer
    // The two events are those for the empty text and the first "gain". Neither equal characters
    // in another array nor the holder's own pointer adds one.
    EXPECT_EQ(listener.GetCount(), 2);

    value.SetValue(nullptr);
    EXPECT_EQ(value.GetValue(), nullptr);
    EXPECT_EQ(listener.GetCount(), 3);
}

TEST(Value, TextStoredWithoutNotificationIsAnnouncedByItsOwner) {
    TextValue value;
    std::vector<std::string> seen;
    // Each entry builds a std::string from the held pointer, so this listener must not be notified
    // while the text is null.
    CListener listener(value.GetValueChangedEvent(), [&] { seen.emplace_back(value.GetValue()); });

    value.SetValueWithoutNotification("quiet");
    EXPECT_STREQ(value.GetValue(), "quiet");
    EXPECT_TRUE(seen.empty());
    value.SetValueWithoutNotification(value.GetValue()); // the held buffer survives its own copy
    // Two silent stores went before, yet there is a single entry: the event comes from this call,
    // not from storing.
    value.NotifyValueChanged();
    EXPECT_EQ(seen, std::vector<std::string>{"quiet"});
}

TEST(Value, FunctionIsComparedByIdentityAndStoredAsAnOwnedClone) {
    const int before = CCountedFunction::s_alive;
    {
        CurveValue value;
        CListener listener(value.GetValueChangedEvent());
        CCountedFunction line(2.0);

        value.SetValue(line); // nothing held: a change
        // The holder keeps a clone, so the caller's object may go away without affecting it.
        EXPECT_NE(&value.GetValue(), &line);
        EXPECT_EQ(value.GetValue().Evaluate(3.0), 6.0);
        EXPECT_EQ(listener.GetCount(), 1);

        value.SetValue(value.GetValue()); // the very object held
        EXPECT_EQ(listener.GetCount(), 1);

        CCountedFunction sameLine(2.0); // equal content, another object: a change
        value.SetValue(sameLine);
        EXPECT_EQ(listener.GetCount(), 2);
        // The three are the two local functions and the clone of the second one.
        EXPECT_EQ(CCountedFunction::s_alive, before + 3); // the first clone was deleted
    }
    EXPECT_EQ(CCountedFunction::s_alive, before);
}

TEST(Value, InstalledObjectIsDeletedOnlyWhenOwned) {
    const int before = CCountedFunction::s_alive;
    // Created after the count was taken, so it accounts for one extra instance until the test
    // ends.
    CCountedFunction borrowed(1.0);
    {
        CurveValue value;
        CListener listener(value.GetValueChangedEvent());

        value.SetValue(&borrowed, false);
        // The pointer form keeps the very object, where the reference form stores a clone.
        EXPECT_EQ(&value.GetValue(), &borrowed);
        EXPECT_EQ(listener.GetCount(), 1);

        auto* owned = new CCountedFunction(4.0);
        value.SetValue(owned, true); // the borrowed one is left alone
        EXPECT_EQ(listener.GetCount(), 2);
        // The borrowed and the owned function are both alive. The borrowed one is a local object,
        // so deleting it through the holder would be undefined behaviour.
        EXPECT_EQ(CCountedFunction::s_alive, before + 2);

        value.SetValue(owned, false); // only the flag changes: no event, nothing deleted
        EXPECT_EQ(listener.GetCount(), 2);
        EXPECT_EQ(CCountedFunction::s_alive, before + 2);
        // Without taking ownership back, the object would outlive the holder and the count after
        // the block would be one higher.
        value.SetValue(owned, true); // owned again: deleted with the holder
    }
    EXPECT_EQ(CCountedFunction::s_alive, before + 1);
    {
        CurveValue value;
        // Covers a holder that is destroyed while it still holds a borrowed object, which must
        // survive.
        value.SetValue(&borrowed, false);
    }
    EXPECT_EQ(CCountedFunction::s_alive, before + 1);
}

TEST(Value, SurfaceHolderClonesLikeTheCurveHolder) {
    const int before = CCountedSurface::s_alive;
    {
        SurfaceValue value;
        CListener listener(value.GetValueChangedEvent());
        CCountedSurface plane(1.0);
        value.SetValue(plane);
        value.SetValue(value.GetValue());
        // 1 + 2 plus the offset 1 gives 4, so the clone kept its offset.
        EXPECT_EQ(value.GetValue().Evaluate(1.0, 2.0), 4.0);
        EXPECT_EQ(listener.GetCount(), 1);
        value.SetValue(nullptr, true); // emptying counts as a change
        EXPECT_EQ(listener.GetCount(), 2);
        // Emptying deletes the owned clone at once, not when the holder ends; the local plane
        // remains.
        EXPECT_EQ(CCountedSurface::s_alive, before + 1);
    }
    EXPECT_EQ(CCountedSurface::s_alive, before);
}

TEST(Value, PropertyValueIsComparedByItsOwnEquality) {
    const int before = CNumberProperty::s_alive;
    {
        PropertyValue value;
        CListener listener(value.GetValueChangedEvent());
        // The temporary is gone after this statement, so what stays held is a clone.
        value.SetValue(CNumberProperty(1));
        value.SetValue(CNumberProperty(1)); // equal content: nothing
        EXPECT_EQ(listener.GetCount(), 1);
        value.SetValue(CNumberProperty(2));
        EXPECT_EQ(listener.GetCount(), 2);

        // An equal object installed by pointer replaces the held one without an event.
        auto* equal = new CNumberProperty(2);
        value.SetValue(equal, true);
        // Ownership passes even though the contents are equal: the old clone is deleted and the
        // new pointer held, which leaves one live instance. A reference obtained from the holder
        // earlier would now dangle.
        EXPECT_EQ(&value.GetValue(), equal);
        EXPECT_EQ(listener.GetCount(), 2);
        EXPECT_EQ(CNumberProperty::s_alive, before + 1);

        value.SetValue(new CNumberProperty(3), true);
        // Content decides about the event here, unlike for functions: 3 differs from 2, so this
        // pointer does notify.
        EXPECT_EQ(listener.GetCount(), 3);
    }
    EXPECT_EQ(CNumberProperty::s_alive, before);
}

TEST(Value, ThreadSafeEventProviderServesTheSameHolder) {
    TValue<double, Tovik::System::CMTEventProvider, ParamFloatEquals> value;
    CListener listener(value.GetValueChangedEvent(), [&] {
        if (value.GetValue() < 0.0)
            value.SetValue(0.0); // the provider's lock is re-entrant
    });
    // The listener sees -1 and stores 0 from inside the notification, on the same thread. A lock
    // that was not re-entrant would block there. The count stays at one because the running
    // listener is not called again for its own set.
    value.SetValue(-1.0);
    EXPECT_EQ(value.GetValue(), 0.0);
    EXPECT_EQ(listener.GetCount(), 1);
}
