/*
 * Checks the thread-shared elements that hold a plug-in's input and output values. An element owns
 * its current item by reference count; a new value replaces that item, and the old one waits in a
 * superseded list while a reader still holds it, until PurgeSuperseded finds it released. A
 * changed event follows a value that differs from the one held. SetValue copies its argument while
 * AttachValue takes it over, so many checks here are about ownership and rely on live-object
 * counts or on ASan.
 */
#include "audio/plugin/MTCaptureObjectFactory.h"
#include "audio/plugin/MTRefCountCaptureObjectFactory.h"
#include "core/Collection.h"
#include "core/CriticalSection.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/StringInfo.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using DataModel::Objects::CCurveInfo;
using DataModel::Objects::CCustomPropertyInfo;
using DataModel::Objects::CStringInfo;
using DataModel::Objects::IConstCurveInfo;
using DataModel::Objects::IConstCustomPropertyInfo;
using DataModel::Objects::IConstStringInfo;
using DataModel::Objects::IDynamicPropertyValue;
using Testing::CCountedFunction;
using Testing::CListener;
using Testing::CNumberProperty;
using Testing::TakeText;

namespace {

using StringInputs = TMTRefCountCaptureObjectFactories<const char*, IConstStringInfo, CStringInfo>;
using CurveInputs =
    TMTRefCountCaptureObjectFactories<const Math::IFunction&, IConstCurveInfo, CCurveInfo>;
using PropertyInputs =
    TMTRefCountCaptureObjectFactories<const IDynamicPropertyValue&, IConstCustomPropertyInfo,
                                      CCustomPropertyInfo>;
template <class C, class I>
using Descriptions = CoreUtilities::TCollection<C, I, Containers::IConstVector<I>>;

// A lock that counts how often it was taken, to show which operations use the shared lock.
class CFactoriesLock : public System::CCriticalSection {
public:
    // The count is a plain int raised before the lock is taken, so it gives dependable numbers
    // only in tests that use the lock from one thread.
    void Lock() override {
        ++locks;
        CCriticalSection::Lock();
    }
    int locks = 0;
};

// Counts the values a post-create command saw.
class CPrepare : public Core::TIArgCommand<IDynamicPropertyValue*> {
public:
    explicit CPrepare(int* count)
        : m_count(count) {}
    // A null value is not counted, so the tests' count of 1 also shows that the command was given
    // a real object.
    void Execute(IDynamicPropertyValue* value) override {
        if (value)
            ++*m_count;
    }

private:
    // Points to the test's own counter and is not freed here.
    int* m_count;
};

struct StringInputsFixture : testing::Test {
    StringInputsFixture() {
        // The two defaults cover both cases: a text, and a null default that the element turns
        // into an empty text.
        CStringInfo infos[2] = {CStringInfo("Name", nullptr, "first"),
                                CStringInfo("Path", nullptr, nullptr)};
        descriptions = std::make_unique<Descriptions<CStringInfo, IConstStringInfo>>(2, infos);
        inputs = std::make_unique<StringInputs>(*descriptions, lock);
    }
    // The inputs are built on the lock and the descriptions. Members are destroyed in reverse
    // order, so the inputs go first; moving these declarations would leave them referring to
    // destroyed objects.
    CFactoriesLock lock;
    std::unique_ptr<Descriptions<CStringInfo, IConstStringInfo>> descriptions;
    std::unique_ptr<StringInputs> inputs;
};

} // namespace

TEST_F(StringInputsFixture, NewElementsHoldTheirDefaultsAreDirtyAndUseTheSharedLock) {
    ASSERT_EQ(inputs->GetCount(), 2);
    auto& first = inputs->GetElement(0);
    EXPECT_EQ(TakeText(first.GetValue()), "first");
    EXPECT_EQ(TakeText(inputs->GetElement(1).GetValue()), "");
    EXPECT_TRUE(first.IsDirty());
    EXPECT_FALSE(first.IsCapturing());
    EXPECT_EQ(first.GetSupersededCount(), 0);
    EXPECT_STREQ(first.GetInfo().GetName(), "Name");
    // Taken right before the pair of calls, because building the elements and reading them above
    // may already have used the lock. Only the difference of one counts.
    const int before = lock.locks;
    first.Lock();
    first.Unlock();
    EXPECT_EQ(lock.locks, before + 1);
}

TEST_F(StringInputsFixture, EqualTextsChangeNothingAndAttachedEqualTextIsDisposed) {
    auto& element = inputs->GetElement(0);
    // New elements start dirty, so the flag is cleared first; otherwise the check below could not
    // show that equal texts leave it alone.
    element.ClearDirty();
    CListener changes(element.GetValueChangedEvent());
    element.SetValue("first");
    element.AttachValue(Core::StringUtils::Duplicate("first")); // ASan sees a leak otherwise
    EXPECT_EQ(changes.GetCount(), 0);
    EXPECT_FALSE(element.IsDirty());
    EXPECT_EQ(element.GetSupersededCount(), 0);

    // A different text does everything the equal one did not: it raises the event once and marks
    // the element dirty again.
    element.SetValue("second");
    EXPECT_EQ(changes.GetCount(), 1);
    EXPECT_TRUE(element.IsDirty());
    EXPECT_EQ(TakeText(element.GetValueText(nullptr)), "second");

    // Null and "" are two values.
    auto& empty = inputs->GetElement(1);
    CListener emptyChanges(empty.GetValueChangedEvent());
    // The element's null default is held as an empty text, so setting an empty text is no change.
    // The first null is one and the second is not, which gives the counts 0, 1, 1.
    empty.SetValue("");
    EXPECT_EQ(emptyChanges.GetCount(), 0);
    empty.SetValue(nullptr);
    EXPECT_EQ(emptyChanges.GetCount(), 1);
    empty.SetValue(nullptr);
    EXPECT_EQ(emptyChanges.GetCount(), 1);
    EXPECT_EQ(TakeText(empty.GetValue()), "(null)");
}

TEST_F(StringInputsFixture, GesturesAreFlagsNotCounts) {
    auto& element = inputs->GetElement(0);
    CListener begins(element.GetBeginCaptureEvent());
    CListener ends(element.GetEndCaptureEvent());
    // An end without a begin raises nothing. Of the two begins and two ends that follow, only the
    // first of each changes the flag, so each event fires once.
    element.EndCapture();
    element.BeginCapture();
    element.BeginCapture();
    EXPECT_TRUE(element.IsCapturing());
    element.EndCapture();
    element.EndCapture();
    EXPECT_EQ(begins.GetCount(), 1);
    EXPECT_EQ(ends.GetCount(), 1);
}

TEST(CurveInputs, ACloneBecomesCurrentAndAHeldItemWaitsForItsReader) {
    CCurveInfo info("Curve", nullptr);
    info.SetDefault(CCountedFunction(2.0));
    Descriptions<CCurveInfo, IConstCurveInfo> descriptions(1, &info);
    System::CCriticalSection lock;
    // Counted after the description has its default, so the description's own functions belong to
    // the baseline and only those made by the element must be gone at the end.
    const int aliveBefore = CCountedFunction::s_alive;
    {
        CurveInputs inputs(descriptions, lock);
        auto& element = inputs.GetElement(0);
        // A curve has no text form: it reads as its description's name, and setting a text has no
        // effect, as the held item still evaluates to 2 further down.
        EXPECT_EQ(TakeText(element.GetValueText(info.GetDefault())), "Curve");
        element.SetValueText("ignored");

        // A reader (the audio side) holds the current item.
        auto* held = element.GetCurrentItem();
        // This second reference is what keeps the default curve alive once the element moves on to
        // another value.
        held->AddRef();

        CListener changes(element.GetValueChangedEvent());
        CCountedFunction mine(3.0);
        element.SetValue(mine);
        EXPECT_EQ(changes.GetCount(), 1);
        // GetValue hands out an object that the caller must free, hence the unique_ptr.
        std::unique_ptr<Math::IFunction> copy(element.GetValue());
        EXPECT_NE(copy.get(), &mine);
        EXPECT_DOUBLE_EQ(copy->Evaluate(1.0), 3.0);
        EXPECT_EQ(element.GetSupersededCount(), 1);

        // The reader's reference is still out, so this purge must leave the item in place, and it
        // still evaluates to 2. Only after Release does the next purge free it.
        element.PurgeSuperseded();
        EXPECT_EQ(element.GetSupersededCount(), 1);
        EXPECT_DOUBLE_EQ(held->Get().Evaluate(1.0), 2.0);
        held->Release();
        element.PurgeSuperseded();
        EXPECT_EQ(element.GetSupersededCount(), 0);

        // Setting the very object held changes nothing.
        element.SetValue(element.GetCurrentItem()->Get());
        EXPECT_EQ(changes.GetCount(), 1);
        // Attaching it neither frees it nor holds it twice.
        element.AttachValue(const_cast<Math::IFunction*>(&element.GetCurrentItem()->Get()));
        EXPECT_EQ(element.GetSupersededCount(), 0);
    }
    // Compared after the inner scope, when the element has been destroyed along with its current
    // and superseded items.
    EXPECT_EQ(CCountedFunction::s_alive, aliveBefore);
}

TEST(CurveInputs, AnElementOutlivedByItsReaderLeavesTheItemAlive) {
    CCurveInfo info("Curve", nullptr);
    info.SetDefault(CCountedFunction(5.0));
    Descriptions<CCurveInfo, IConstCurveInfo> descriptions(1, &info);
    System::CCriticalSection lock;
    Core::IRefCountItem<const Math::IFunction&>* held = nullptr;
    {
        CurveInputs inputs(descriptions, lock);
        held = inputs.GetElement(0).GetCurrentItem();
        // Without this reference the item would be freed with the element at the end of the scope,
        // and the pointer would dangle. The Release at the end of the test is the last one.
        held->AddRef();
    }
    EXPECT_DOUBLE_EQ(held->Get().Evaluate(1.0), 5.0);
    held->Release();
}

TEST(CurveInputs, ABoundElementFreesValuesOnlyOnItsOwnThread) {
    CCurveInfo info("Curve", nullptr);
    Descriptions<CCurveInfo, IConstCurveInfo> descriptions(1, &info);
    System::CCriticalSection lock;
    CurveInputs inputs(descriptions, lock);
    auto& element = inputs.GetElement(0);
    // From here on, values are freed by this thread only. The worker replaces the value and
    // purges, yet the old item is still listed after the join; the same purge called from this
    // thread removes it.
    element.BindToCurrentThread();
    std::thread([&] {
        element.SetValue(CCountedFunction(1.0));
        element.PurgeSuperseded();
    }).join();
    EXPECT_EQ(element.GetSupersededCount(), 1);
    element.PurgeSuperseded();
    EXPECT_EQ(element.GetSupersededCount(), 0);

    element.UnbindThread();
    // With the binding removed, the worker's SetValue frees the old item itself, so nothing is
    // left to purge.
    std::thread([&] { element.SetValue(CCountedFunction(2.0)); }).join();
    EXPECT_EQ(element.GetSupersededCount(), 0);
}

TEST(PropertyInputs, CopiesArePreparedBeforeTheyBecomeCurrentAttachedValuesAreNot) {
    CCustomPropertyInfo info("Property");
    Descriptions<CCustomPropertyInfo, IConstCustomPropertyInfo> descriptions(1, &info);
    System::CCriticalSection lock;
    const int aliveBefore = CNumberProperty::s_alive;
    {
        PropertyInputs inputs(descriptions, lock);
        auto& element = inputs.GetElement(0);
        int prepared = 0;
        element.SetPostCreateCommand(new CPrepare(&prepared));
        CListener changes(element.GetValueChangedEvent());

        // The temporary is gone after this statement, so the element has to keep a copy. The
        // command runs on that copy, which brings the count to 1.
        element.SetValue(CNumberProperty(4));
        EXPECT_EQ(prepared, 1);
        EXPECT_EQ(changes.GetCount(), 1);
        // Equal by content: nothing happens.
        element.SetValue(CNumberProperty(4));
        EXPECT_EQ(changes.GetCount(), 1);

        // The element takes over this very object. The command does not run, so the count stays at
        // 1, but the value differs and the event fires a second time.
        element.AttachValue(new CNumberProperty(7));
        EXPECT_EQ(prepared, 1);
        EXPECT_EQ(changes.GetCount(), 2);
        std::unique_ptr<IDynamicPropertyValue> value(element.GetValue());
        EXPECT_EQ(dynamic_cast<CNumberProperty&>(*value).GetNumber(), 7);
    }
    EXPECT_EQ(CNumberProperty::s_alive, aliveBefore);
}

TEST(CurveInputs, CreateValueItemClonesOrAdopts) {
    CCurveInfo info("Curve", nullptr);
    Descriptions<CCurveInfo, IConstCurveInfo> descriptions(1, &info);
    System::CCriticalSection lock;
    CurveInputs inputs(descriptions, lock);
    CCountedFunction mine(6.0);
    // The flag chooses between cloning (true) and adopting (false). A function on the stack may
    // only be cloned, because releasing an adopting item deletes its function.
    auto* cloned = inputs.GetElement(0).CreateValueItem(mine, true);
    EXPECT_NE(&cloned->Get(), &mine);
    // A new item starts with one reference, which belongs to the caller, so the single Release
    // that follows destroys it.
    EXPECT_EQ(cloned->GetRefCount(), 1);
    cloned->Release();
    auto* adopted = new CCountedFunction(8.0);
    auto* item = inputs.GetElement(0).CreateValueItem(*adopted, false);
    EXPECT_EQ(&item->Get(), adopted);
    item->Release(); // frees the adopted function (ASan would report a leak otherwise)
}

namespace {

// The filter's output values as the collection reads them.
class COutputTexts : public Containers::IConstValueVector<const char*> {
public:
    int GetCount() const override { return 1; }
    // Returns the pointer itself, not a copy, so a bound element refers to this object's text. The
    // index is ignored because there is one value.
    const char* GetValue(int) const override { return text; }
    const char* text = "filter text";
};

} // namespace

TEST(OutputStrings, BindingRefersToTheFilterValueAndSettingOwnsACopy) {
    CStringInfo info("Out", nullptr, nullptr);
    Descriptions<CStringInfo, IConstStringInfo> descriptions(1, &info);
    COutputTexts values;
    System::CCriticalSection lock;
    TConstMTCaptureObjectFactories<const char*, IConstStringInfo, CStringInfo> outputs(
        descriptions, values, lock);
    auto& element = outputs.GetElement(0);
    // A new output starts with a notification pending, so its first value gets reported. Taking
    // the flag also clears it.
    EXPECT_TRUE(element.TakeNotifyPending());
    EXPECT_FALSE(element.TakeNotifyPending());
    EXPECT_EQ(TakeText(element.GetValue()), "filter text");

    CListener changes(element.GetValueChangedEvent());
    element.SetValue("filter text");
    EXPECT_EQ(changes.GetCount(), 0);
    // Differs from the bound text, so the element now holds a copy of its own, raises the event
    // and marks a notification as pending.
    element.SetValue("own text");
    EXPECT_EQ(changes.GetCount(), 1);
    EXPECT_TRUE(element.TakeNotifyPending());

    // Re-binding the filter's text frees the owned copy (ASan would see a leak) and never
    // notifies by itself; the same text again still marks a pending notification.
    element.BindValue(values.text);
    element.BindValue(values.text);
    EXPECT_EQ(changes.GetCount(), 1);
    EXPECT_TRUE(element.TakeNotifyPending());
    EXPECT_EQ(TakeText(element.GetValueText(nullptr)), "filter text");
}
