#include "datamodel/capture/MTCaptureCurve.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "datamodel/capture/MTCaptureString.h"

#include "TestValues.h"
#include "core/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using Tovik::DataModel::Objects::CMTCaptureCurve;
using Tovik::DataModel::Objects::CMTCaptureCustomProperty;
using Tovik::DataModel::Objects::CMTCaptureParam;
using Tovik::DataModel::Objects::CMTCaptureString;
using Tovik::DataModel::Objects::CMTCaptureSurface;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::System::CCriticalSection;
using Tovik::Testing::CListener;
using Tovik::Testing::CNumberProperty;
using Tovik::Testing::TakeText;

namespace {

// f(x) = slope * x, without the instance counting of the shared test values (several threads
// clone and delete these).
class CSlope : public virtual Tovik::Math::IFunction {
public:
    explicit CSlope(double slope)
        : m_slope(slope) {}
    double Evaluate(double x) const override { return m_slope * x; }
    Tovik::Math::IFunction* Clone() const override { return new CSlope(*this); }
    const char* GetClassGUID() const override { return nullptr; }
    bool Serialize(Tovik::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Tovik::Serialization::IReadDataStream&) override { return true; }

private:
    double m_slope;
};

// Runs the reader on a second thread while the writer runs on this one, both for `rounds`.
template <class TWriter, class TReader>
void WriteWhileReading(int rounds, TWriter writer, TReader reader) {
    std::atomic<bool> done{false}, started{false};
    std::thread readerThread([&] {
        do {
            reader();
            started = true;
        } while (!done.load());
    });
    while (!started.load())
        std::this_thread::yield();
    for (int i = 0; i < rounds; ++i)
        writer(i);
    done = true;
    readerThread.join();
}

} // namespace

TEST(MTCaptureParam, StartsAtZeroAndAlwaysClipsUnlessForced) {
    CMTCaptureParam param;
    EXPECT_EQ(param.GetValue(), 0.0);
    param.m_info.SetMax(1.0);
    CListener changes(param.GetValueChangedEvent());
    param.SetValue(5.0);
    EXPECT_EQ(param.GetValue(), 1.0);
    EXPECT_EQ(changes.GetCount(), 1);
    param.SetValue(7.0); // clips to the value held: no change
    EXPECT_EQ(changes.GetCount(), 1);
    param.ForceValue(5.0);
    EXPECT_EQ(param.GetValue(), 5.0);
    EXPECT_EQ(changes.GetCount(), 2);
    param.SetValueFromText("0.25");
    EXPECT_EQ(param.GetValue(), 0.25);
}

TEST(MTCaptureParam, OverACopyOfADescriptionStartsAtItsDefault) {
    CParamInfo info(2, -1.0, 1.0, 0.5);
    CMTCaptureParam param(info);
    info.SetMax(10.0); // the parameter holds its own copy
    EXPECT_EQ(param.GetValue(), 0.5);
    EXPECT_EQ(param.GetInfo().GetMax(), 1.0);
    param.SetValue(3.0);
    EXPECT_EQ(param.GetValue(), 1.0);
}

TEST(MTCaptureString, NotifiesOnlyRealChangesAndCopiesOutlastThem) {
    CMTCaptureString text;
    EXPECT_STREQ(text.GetValue(), "");
    CListener changes(text.GetValueChangedEvent());
    text.SetValue("");
    EXPECT_EQ(changes.GetCount(), 0);
    text.SetValue("wah");
    EXPECT_EQ(changes.GetCount(), 1);
    std::unique_ptr<char[]> copy = text.GetValueCopy();
    text.SetValue("pedal");
    text.SetValue(nullptr);
    EXPECT_EQ(changes.GetCount(), 3);
    EXPECT_STREQ(copy.get(), "wah");
    EXPECT_EQ(text.GetValueCopy(), nullptr);
    text.SetValue("x");
    EXPECT_EQ(TakeText(text.GetValueAsText()), "x");
}

TEST(MTCaptureObjects, StartValuesAndCopiesOfTheObjectKinds) {
    CMTCaptureCurve curve;
    EXPECT_DOUBLE_EQ(curve.GetValue().Evaluate(0.3), 0.3);
    std::unique_ptr<Tovik::Math::IFunction> before = curve.GetValueCopy();
    curve.SetValue(CSlope(2.0));
    EXPECT_DOUBLE_EQ(curve.GetValue().Evaluate(0.3), 0.6);
    EXPECT_DOUBLE_EQ(before->Evaluate(0.3), 0.3);
    EXPECT_NE(before.get(), &curve.GetValue());

    CMTCaptureSurface surface;
    EXPECT_NE(surface.GetValueCopy(), nullptr);

    CMTCaptureCustomProperty property;
    CListener changes(property.GetValueChangedEvent());
    property.SetValue(CNumberProperty(4));
    property.SetValue(CNumberProperty(4));
    EXPECT_EQ(changes.GetCount(), 1);
    auto copy = property.GetValueCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsEqual(CNumberProperty(4)));
    EXPECT_NE(copy.get(), &property.GetValue());
}

// The lock and the event's critical section are both re-entrant: a listener writes back into
// the object on the notifying thread and is not run again for its own nested change.
TEST(MTCaptureParam, ListenerThatWritesBackNeitherDeadlocksNorReenters) {
    CCriticalSection lock;
    CMTCaptureParam param(&lock);
    param.m_info.SetMax(10.0);
    int depth = 0, deepest = 0;
    CListener listener(param.GetValueChangedEvent(), [&] {
        deepest = std::max(deepest, ++depth);
        if (param.GetValue() > 5.0)
            param.SetValue(5.0);
        --depth;
    });
    param.SetValue(8.0);
    EXPECT_EQ(param.GetValue(), 5.0);
    EXPECT_EQ(listener.GetCount(), 1);
    EXPECT_EQ(deepest, 1);
}

// Listeners run with the object's lock held: another thread cannot enter it meanwhile.
TEST(MTCaptureParam, ListenersRunUnderTheObjectsLock) {
    CCriticalSection lock;
    CMTCaptureParam param(&lock);
    param.m_info.SetMax(1.0);
    bool otherThreadEntered = true;
    CListener listener(param.GetValueChangedEvent(), [&] {
        std::thread([&] {
            otherThreadEntered = lock.TryLock();
            if (otherThreadEntered)
                lock.Unlock();
        }).join();
    });
    param.SetValue(1.0);
    EXPECT_EQ(listener.GetCount(), 1);
    EXPECT_FALSE(otherThreadEntered);
}

// A listener added from another thread while a notification runs is left out of that one and
// called by the next.
TEST(MTCaptureParam, ListenerAddedDuringANotificationJoinsTheNextOne) {
    CMTCaptureParam param;
    param.m_info.SetMax(10.0);
    std::unique_ptr<CListener> added;
    std::thread adder;
    std::atomic<bool> adding{false};
    CListener first(param.GetValueChangedEvent(), [&] {
        if (first.GetCount() > 1)
            return;
        adder = std::thread([&] {
            adding = true;
            added = std::make_unique<CListener>(param.GetValueChangedEvent());
        });
        while (!adding.load())
            std::this_thread::yield();
        // Give the addition every chance to land inside this notification.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    param.SetValue(1.0);
    adder.join();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetCount(), 0);
    param.SetValue(2.0);
    EXPECT_EQ(added->GetCount(), 1);
}

// ThreadSanitizer reports a data race if a reader on another thread reaches what a writer frees
// or overwrites; the values read must be whole values that were set.
TEST(MTCaptureObjects, OtherThreadsReadWhileTheOwnerWrites) {
    CMTCaptureParam param;
    param.m_info.SetMax(1000.0);
    bool wholeValues = true;
    WriteWhileReading(
        2000, [&](int i) { param.SetValue(i % 2 ? 1000.0 : 250.0); },
        [&] {
            const double value = param.GetValue();
            wholeValues = wholeValues && (value == 0.0 || value == 1000.0 || value == 250.0);
            delete[] param.GetValueAsText();
        });
    EXPECT_TRUE(wholeValues);

    CMTCaptureString text;
    std::string seen = "a";
    WriteWhileReading(
        2000, [&](int i) { text.SetValue(i % 2 ? "aaaa" : "bbbbbbbb"); },
        [&] {
            std::unique_ptr<char[]> copy = text.GetValueCopy();
            const std::string value = copy.get();
            if (value != "" && value != "aaaa" && value != "bbbbbbbb")
                seen = value;
            delete[] text.GetValueAsText();
        });
    EXPECT_EQ(seen, "a");

    CMTCaptureCurve curve;
    double evaluated = 0.0;
    WriteWhileReading(
        2000, [&](int i) { curve.SetValue(CSlope(i % 2 ? 2.0 : 3.0)); },
        [&] { evaluated += curve.GetValueCopy()->Evaluate(1.0); });
    EXPECT_GT(evaluated, 0.0);
}

// Listener lists change on one thread while another sets values and notifies.
TEST(MTCaptureObjects, ListenersChangeOnAnotherThreadWhileTheOwnerNotifies) {
    CMTCaptureParam param;
    param.m_info.SetMax(1.0);
    CListener steady(param.GetValueChangedEvent());
    std::atomic<int> transientCalls{0};
    struct CTransient : Tovik::Core::ICommand {
        std::atomic<int>* calls;
        void Execute() override { calls->fetch_add(1); }
    } transient;
    transient.calls = &transientCalls;
    WriteWhileReading(
        4000,
        [&](int i) {
            param.SetValue(i % 2 ? 1.0 : 0.5);
            param.BeginCapture();
            param.EndCapture();
        },
        [&] {
            param.GetValueChangedEvent().AppendListener(&transient);
            param.GetBeginCaptureEvent().AddListener(&transient);
            param.GetValueChangedEvent().RemoveListener(&transient);
            param.GetBeginCaptureEvent().RemoveListener(&transient);
        });
    EXPECT_EQ(steady.GetCount(), 4000);
    EXPECT_FALSE(param.IsCapturing());
}
