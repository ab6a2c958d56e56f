/*
 * Checks the wrappers that publish a source object's getter and setter as one value, read as a
 * double or as text. A write goes through the wrapper to the source's setter and a read calls the
 * getter again, so the source stays the only holder of the value, while the wrapper's description
 * supplies range, default, unit and text form. The value-changed event and the capture state are
 * either the wrapper's own or passed in by the caller, and the tests cover both. The sub-struct
 * variants add a component reader and writer, so one field of a struct can be published alone. The
 * cases lean on odd input: out-of-range numbers, unreadable text, null sources and missing
 * functions.
 */
#include "datamodel/wrappers/CaptureValueWrapper.h"
#include "datamodel/wrappers/CaptureValueSubStructWrapper.h"

#include "datamodel/info/InfoTestSupport.h"
#include "datamodel/wrappers/WrapperTestSource.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using Tovik::Core::CCapture;
using Tovik::Core::CEventProvider;
using Tovik::DataModel::IConstCaptureParam;
using Tovik::DataModel::TCaptureValueSubStructWrapper;
using Tovik::DataModel::TConstCaptureValueSubStructWrapper;
using Tovik::DataModel::TConstParamValueWrapper;
using Tovik::DataModel::TConstStringValueWrapper;
using Tovik::DataModel::TParamValueWrapper;
using Tovik::DataModel::TStringValueWrapper;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::DataModel::Objects::CStringInfo;
using Tovik::DataModel::Objects::IConstParamInfo;
using Tovik::Testing::CAllocationCounter;
using Tovik::Testing::CNotificationCounter;
using Tovik::Testing::CWrapperTestSource;
using Tovik::Testing::ETestLayout;
using Tovik::Testing::STestColor;
using Tovik::Testing::STestSize;
using Tovik::Testing::TakeText;

using CIntWrapper = TParamValueWrapper<CWrapperTestSource, int>;
using CDoubleWrapper = TParamValueWrapper<CWrapperTestSource, double>;
using CLayoutWrapper = TParamValueWrapper<CWrapperTestSource, ETestLayout, int>;
using CTextWrapper = TStringValueWrapper<CWrapperTestSource>;
using CGreenWrapper = TCaptureValueSubStructWrapper<CWrapperTestSource, IConstParamInfo, CParamInfo,
                                                    STestColor, float>;
using CHeightWrapper =
    TCaptureValueSubStructWrapper<CWrapperTestSource, IConstParamInfo, CParamInfo, STestSize, int>;

// Passes neither an event nor a capture state, so the result uses its own. The source may be null,
// as the test without a source needs.
CIntWrapper MakeIntWrapper(CWrapperTestSource* source) {
    return CIntWrapper(source, &CWrapperTestSource::GetInt, &CWrapperTestSource::SetInt);
}

// Only text input is clamped to the description. A numeric SetValue leaves the range to the
// setter, so 150 arrives as 150 although the maximum is 100.
TEST(CaptureValueWrapper, SetValueHandsValuesOutsideTheRangeToTheSetter) {
    CWrapperTestSource source;
    CDoubleWrapper wrapper(&source, &CWrapperTestSource::GetDouble, &CWrapperTestSource::SetDouble);
    wrapper.GetEditableInfo().Set(CParamInfo(2, 0.0, 100.0, 50.0));
    CIntWrapper intWrapper(&source, &CWrapperTestSource::GetInt, &CWrapperTestSource::SetInt);
    intWrapper.GetEditableInfo().Set(CParamInfo(1, 0.0, 100.0, 50.0));

    // One value above the range, one below it and one on its upper edge. All are whole numbers, so
    // the int wrapper loses nothing in conversion.
    for (double value : {150.0, -5.0, 100.0}) {
        wrapper.SetValue(value);
        intWrapper.SetValue(value);
        EXPECT_EQ(source.doubleValue, value);
        EXPECT_EQ(source.intValue, static_cast<int>(value));
        EXPECT_EQ(wrapper.GetValue(), value);
    }
}

TEST(CaptureValueWrapper, AnEnumerationIndexOutsideItsTableLeavesThePropertyAsItWas) {
    CWrapperTestSource source;
    // Starts at index 2 rather than 0, so a refused write that fell back to the first entry would
    // show.
    source.layout = ETestLayout::kStack;
    CLayoutWrapper wrapper(&source, &CWrapperTestSource::GetLayout, &CWrapperTestSource::SetLayout);
    CNotificationCounter changes(wrapper.GetValueChangedEvent());

    // 3.0 is the first index past the end, since kStack reads as 2. 1e12 does not fit a 32-bit
    // int, so it must be refused as well and not wrap round to some valid index.
    for (double index : {7.0, -1.0, 3.0, 1e12}) {
        SCOPED_TRACE(index);
        wrapper.SetValue(index);
        EXPECT_EQ(source.layout, ETestLayout::kStack);
        EXPECT_EQ(wrapper.GetValue(), 2.0);
    }
    // The setter was not even called with the old value; the refusal happens before it.
    EXPECT_EQ(source.sets, 0);
    // Each refused write is still a write through the wrapper: its own event reports it.
    EXPECT_EQ(changes.count, 4);

    // A valid index is still accepted after the refusals.
    wrapper.SetValue(0.0);
    EXPECT_EQ(source.layout, ETestLayout::kHorizontal);
}

TEST(CaptureValueWrapper, SetValueFromTextClampsToTheDescriptionAndRefusesWhatItCannotRead) {
    struct SRow {
        const char* text;
        bool written;
        int value;
    };
    // "150" is clamped to 100 and "-5" to 0, while "abc" and the empty text hold no number and are
    // refused. The value column is not used for refused rows.
    const SRow rows[] = {
        {"150", true, 100}, {"-5", true, 0}, {"42", true, 42}, {"abc", false, 0}, {"", false, 0}};
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.text);
        // A new source for each row keeps the setter count from carrying over.
        CWrapperTestSource source;
        // 7 is no row's expected result, so an untouched property can be told from a written one.
        source.intValue = 7;
        CIntWrapper wrapper = MakeIntWrapper(&source);
        wrapper.GetEditableInfo().Set(CParamInfo(1, 0.0, 100.0, 50.0));
        CNotificationCounter changes(wrapper.GetValueChangedEvent());

        wrapper.SetValueFromText(row.text);
        EXPECT_EQ(source.intValue, row.written ? row.value : 7);
        EXPECT_EQ(source.sets, row.written ? 1 : 0);
        // Unreadable text notifies nothing. This differs from a refused enumeration index, which
        // still counts as a write.
        EXPECT_EQ(changes.count, row.written ? 1 : 0);
    }
}

TEST(CaptureValueWrapper, ATextWrapperTakesTextAsItsValue) {
    CWrapperTestSource source;
    CTextWrapper wrapper(&source, &CWrapperTestSource::GetText, &CWrapperTestSource::SetText);
    // Digits on purpose: a number wrapper would parse and clamp them, whereas here they must
    // arrive as text.
    const char text[] = "150";
    wrapper.SetValueFromText(text);
    EXPECT_EQ(source.text, text);
}

// With a null source the getter and setter pointers are still given, but there is no object to
// call them on. Reads answer the description's default and writes do no more than notify.
TEST(CaptureValueWrapper, WithoutSourceItReadsTheDefaultAndWritesOnlyItsNotification) {
    CIntWrapper number = MakeIntWrapper(nullptr);
    // A fraction shows that the default is returned as a double and does not pass through the
    // wrapper's int type.
    number.GetEditableInfo().SetDefault(0.5);
    CNotificationCounter changes(number.GetValueChangedEvent());
    EXPECT_EQ(number.GetValue(), 0.5);
    EXPECT_EQ(TakeText(number.GetValueAsText()), "0.50");
    number.SetValue(3.0);
    number.SetValueFromText("4");
    // One notification for the numeric write and one for the text write, although neither value
    // was kept.
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(number.GetValue(), 0.5);

    CTextWrapper text(nullptr, &CWrapperTestSource::GetText, &CWrapperTestSource::SetText);
    // Before a default is set the text is empty, not null, so a caller can use it as a string.
    EXPECT_STREQ(text.GetValue(), "");
    text.GetEditableInfo().SetDefault("none");
    EXPECT_STREQ(text.GetValue(), "none");
    EXPECT_EQ(TakeText(text.GetValueAsText()), "none");
}

TEST(CaptureValueWrapper, ANullTextFromTheGetterIsShownAsTheDefaultNeverCopied) {
    CWrapperTestSource source;
    TConstStringValueWrapper<CWrapperTestSource> wrapper(&source, &CWrapperTestSource::GetText);
    // With a source present, GetValue hands on exactly what the getter returned, null included.
    // Only GetValueAsText replaces null by the default.
    EXPECT_EQ(wrapper.GetValue(), nullptr);
    EXPECT_EQ(TakeText(wrapper.GetValueAsText()), "");
    wrapper.GetEditableInfo().SetDefault("untitled");
    EXPECT_EQ(TakeText(wrapper.GetValueAsText()), "untitled");
    source.text = "title";
    EXPECT_EQ(TakeText(wrapper.GetValueAsText()), "title");
}

TEST(CaptureValueWrapper, TheTextOfANumberIsTheDescriptionsTextWithItsUnit) {
    CWrapperTestSource source;
    source.boolValue = true;
    TConstParamValueWrapper<CWrapperTestSource, bool> wrapper(&source,
                                                              &CWrapperTestSource::GetBool);
    // True is the number 1, written with the two decimals that a description uses when none has
    // been set.
    EXPECT_EQ(TakeText(wrapper.GetValueAsText()), "1.00");
    wrapper.GetEditableInfo().SetUnit("dB");
    EXPECT_EQ(TakeText(wrapper.GetValueAsText()), "1.00 dB");

    // Both description getters answer the wrapper's own description, not the one copied in.
    CParamInfo published(2, 0.0, 1.0, 0.0, "visible");
    // Set copies the contents, so the wrapper's description takes the name "visible" but remains a
    // separate object from the one passed in.
    wrapper.GetEditableInfo().Set(published);
    const IConstCaptureParam& model = wrapper;
    EXPECT_EQ(&model.GetInfo(), &static_cast<const IConstCaptureParam&>(model).GetInfo());
    EXPECT_NE(&model.GetInfo(), static_cast<const IConstParamInfo*>(&published));
    EXPECT_STREQ(model.GetInfo().GetName(), "visible");
}

// An event handed in belongs to the source: the wrapper exposes it but neither fires it nor
// deletes it.
TEST(CaptureValueWrapper, AGivenEventIsTheSourcesToNotifyAndOutlivesTheWrapper) {
    CWrapperTestSource source;
    CEventProvider sourceEvent;
    CNotificationCounter sourceChanges(sourceEvent);
    {
        auto wrapper = std::make_unique<CIntWrapper>(&source, &CWrapperTestSource::GetInt,
                                                     &CWrapperTestSource::SetInt, &sourceEvent);
        EXPECT_EQ(&wrapper->GetValueChangedEvent(), &sourceEvent);
        wrapper->SetValue(3.0);
        wrapper->SetValue(3.0);
        // Both writes reach the setter although the second repeats the value; the wrapper does not
        // compare with the old one.
        EXPECT_EQ(source.sets, 2);
        // Notifying is left to the source, and this one does not do it. If the wrapper fired the
        // event too, a source that reports its own changes would be heard twice.
        EXPECT_EQ(sourceChanges.count, 0);
        // Changes by other means are the source's to report; a reader sees them at once.
        source.intValue = 9;
        EXPECT_EQ(wrapper->GetValue(), 9.0);
    }
    // The wrapper is gone by now. The event must still work and keep its other listener.
    sourceEvent.Notify();
    EXPECT_EQ(sourceChanges.count, 1);
}

TEST(CaptureValueWrapper, TheOwnEventReportsEveryWriteThroughTheWrapperOnly) {
    CWrapperTestSource source;
    CIntWrapper wrapper = MakeIntWrapper(&source);
    CNotificationCounter changes(wrapper.GetValueChangedEvent());
    wrapper.SetValue(3.0);
    // The same value again counts as a second write, so listeners must not take a notification as
    // proof of a change.
    wrapper.SetValue(3.0);
    EXPECT_EQ(changes.count, 2);
    // A direct call bypasses the wrapper, so its own event cannot know of it.
    source.SetInt(4);
    EXPECT_EQ(changes.count, 2);

    TConstParamValueWrapper<CWrapperTestSource, int> readOnly(&source, &CWrapperTestSource::GetInt);
    CNotificationCounter readOnlyChanges(readOnly.GetValueChangedEvent());
    source.SetInt(5);
    // The new value is read although nothing was announced: a read asks the getter and keeps no
    // copy.
    EXPECT_EQ(readOnly.GetValue(), 5.0);
    EXPECT_EQ(readOnlyChanges.count, 0);
}

TEST(CaptureValueWrapper, GesturesDriveTheOwnCaptureStateOrTheGivenOne) {
    CWrapperTestSource source;
    {
        CIntWrapper wrapper = MakeIntWrapper(&source);
        CNotificationCounter begins(wrapper.GetBeginCaptureEvent());
        CNotificationCounter ends(wrapper.GetEndCaptureEvent());
        EXPECT_FALSE(wrapper.IsCapturing());
        // An end without a begin is ignored, otherwise the end count below would be 2.
        wrapper.EndCapture();
        wrapper.BeginCapture();
        // A repeated begin does not nest: one begin is reported, and a single EndCapture finishes
        // the gesture.
        wrapper.BeginCapture();
        EXPECT_TRUE(wrapper.IsCapturing());
        // A write in the middle of a gesture must not close it.
        wrapper.SetValue(1.0);
        EXPECT_TRUE(wrapper.IsCapturing());
        wrapper.EndCapture();
        EXPECT_EQ(begins.count, 1);
        EXPECT_EQ(ends.count, 1);
        EXPECT_FALSE(wrapper.IsCapturing());
    }

    CCapture sourceCapture;
    {
        CIntWrapper wrapper(&source, &CWrapperTestSource::GetInt, &CWrapperTestSource::SetInt,
                            nullptr, &sourceCapture);
        EXPECT_EQ(&wrapper.GetBeginCaptureEvent(), &sourceCapture.GetBeginCaptureEvent());
        wrapper.BeginCapture();
        EXPECT_TRUE(sourceCapture.IsCapturing());
        // The gesture is ended behind the wrapper's back, and the wrapper must see it because it
        // shares the state.
        sourceCapture.EndCapture();
        EXPECT_FALSE(wrapper.IsCapturing());
        // Left open on purpose, so that the check after the block can tell whether destroying the
        // wrapper ended it.
        wrapper.BeginCapture();
    }
    // The wrapper left the given state as it was, and did not free it.
    EXPECT_TRUE(sourceCapture.IsCapturing());

    // A read-only wrapper over the source's capture state reflects its gestures.
    TConstParamValueWrapper<CWrapperTestSource, int> readOnly(&source, &CWrapperTestSource::GetInt,
                                                              nullptr, &sourceCapture);
    EXPECT_TRUE(readOnly.IsCapturing());
}

TEST(CaptureValueSubStructWrapper, AWriteChangesOneComponentAndKeepsTheOthers) {
    CWrapperTestSource source;
    source.color = {0.1f, 0.2f, 0.3f};
    CGreenWrapper green(&source, &CWrapperTestSource::GetColor, &CWrapperTestSource::SetColor,
                        &Tovik::Testing::ColorGreen, &Tovik::Testing::SetColorGreen);
    // 0.2f widened to double is not equal to the double 0.2, so the expected value has to start
    // from the float.
    EXPECT_EQ(green.GetValue(), static_cast<double>(0.2f));
    // 0.75 is exact in a float, so it can be compared without a tolerance.
    green.SetValue(0.75);
    EXPECT_EQ(source.color.r, 0.1f);
    EXPECT_EQ(source.color.g, 0.75f);
    EXPECT_EQ(source.color.b, 0.3f);

    source.size = {640, 480};
    CHeightWrapper height(&source, &CWrapperTestSource::GetSize, &CWrapperTestSource::SetSize,
                          &Tovik::Testing::SizeHeight, &Tovik::Testing::SetSizeHeight);
    height.GetEditableInfo().Set(CParamInfo(1, 0.0, 1000.0, 0.0));
    // Cut towards zero to -2, not rounded to -3, and not raised to the minimum of 0, since numeric
    // writes skip the range.
    height.SetValue(-2.7);
    EXPECT_EQ(source.size.width, 640);
    EXPECT_EQ(source.size.height, -2);
    // Too large for an int, so it stops at the greatest int; a plain cast would be undefined in
    // C++.
    height.SetValue(1e300);
    EXPECT_EQ(source.size.height, std::numeric_limits<int>::max());
    // The text path does apply the range: 1500 becomes 1000.
    height.SetValueFromText("1500");
    EXPECT_EQ(source.size.height, 1000);
    EXPECT_EQ(height.GetValue(), 1000.0);
    EXPECT_EQ(source.size.width, 640);
}

TEST(CaptureValueSubStructWrapper, AMissingPartReadsTheDefaultAndWritesNothingButTheNotification) {
    CWrapperTestSource source;
    source.color = {0.1f, 0.2f, 0.3f};
    TConstCaptureValueSubStructWrapper<CWrapperTestSource, IConstParamInfo, CParamInfo, STestColor,
                                       float>
        noReader(&source, &CWrapperTestSource::GetColor, nullptr);
    noReader.GetEditableInfo().SetDefault(0.5);
    EXPECT_EQ(noReader.GetValue(), 0.5);

    // Two ways of being unable to write: the first has no function that changes the component, the
    // second none that gives the struct back to the source.
    CGreenWrapper noWriter(&source, &CWrapperTestSource::GetColor, &CWrapperTestSource::SetColor,
                           &Tovik::Testing::ColorGreen, nullptr);
    CGreenWrapper noSetter(&source, &CWrapperTestSource::GetColor, nullptr,
                           &Tovik::Testing::ColorGreen, &Tovik::Testing::SetColorGreen);
    for (CGreenWrapper* wrapper : {&noWriter, &noSetter}) {
        CNotificationCounter changes(wrapper->GetValueChangedEvent());
        wrapper->SetValue(0.9);
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(wrapper->GetValue(), static_cast<double>(0.2f));
    }
    // Covers noWriter too: it has a source setter, but without a component writer the unchanged
    // struct is not sent back.
    EXPECT_EQ(source.sets, 0);
}

TEST(CaptureValueWrapper, ReadsAndWritesAllocateNothing) {
    CWrapperTestSource source;
    CIntWrapper intWrapper = MakeIntWrapper(&source);
    CLayoutWrapper layout(&source, &CWrapperTestSource::GetLayout, &CWrapperTestSource::SetLayout);
    TParamValueWrapper<CWrapperTestSource, float> floatWrapper(
        &source, &CWrapperTestSource::GetFloat, &CWrapperTestSource::SetFloat);
    TParamValueWrapper<CWrapperTestSource, bool> boolWrapper(&source, &CWrapperTestSource::GetBool,
                                                             &CWrapperTestSource::SetBool);
    CTextWrapper text(&source, &CWrapperTestSource::GetText, &CWrapperTestSource::SetText);
    CGreenWrapper green(&source, &CWrapperTestSource::GetColor, &CWrapperTestSource::SetColor,
                        &Tovik::Testing::ColorGreen, &Tovik::Testing::SetColorGreen);
    CHeightWrapper height(&source, &CWrapperTestSource::GetSize, &CWrapperTestSource::SetSize,
                          &Tovik::Testing::SizeHeight, &Tovik::Testing::SetSizeHeight);
    // Listeners are attached before the counter exists, so that only reads and writes fall within
    // the counted stretch.
    CNotificationCounter changes(intWrapper.GetValueChangedEvent());
    CNotificationCounter greenChanges(green.GetValueChangedEvent());

    double sum = 0.0;
    CAllocationCounter counter;
    // A fraction, an index outside the layout table, a NaN and a number far beyond int. Casting
    // either of the last two straight to int is undefined in C++, so the conversions must deal
    // with them without allocating.
    for (double value : {2.7, 7.0, std::numeric_limits<double>::quiet_NaN(), -1e300}) {
        intWrapper.SetValue(value);
        layout.SetValue(value);
        floatWrapper.SetValue(value);
        boolWrapper.SetValue(value);
        text.SetValue("text");
        green.SetValue(value);
        height.SetValue(value);
        // Adding up the results makes use of every read. The checks wait until after the loop,
        // because test assertions may allocate themselves.
        sum += intWrapper.GetValue() + layout.GetValue() + floatWrapper.GetValue() +
               boolWrapper.GetValue() + green.GetValue() + height.GetValue();
        sum += text.GetValue()[0];
    }
    EXPECT_EQ(counter.GetCount(), 0u);
    // One notification for each of the four values, NaN included.
    EXPECT_EQ(changes.count, 4);
    EXPECT_EQ(greenChanges.count, 4);
    EXPECT_NE(sum, 0.0);
}

} // namespace
