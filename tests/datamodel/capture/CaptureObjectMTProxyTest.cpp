#include "datamodel/capture/CaptureObjectMTProxy.h"

#include "MetadataTestSupport.h"
#include "ProxyTestSupport.h"
#include "TestInvokers.h"
#include "TestValues.h"
#include "core/threads/MessageLoop.h"
#include "core/threads/MutexThreadInvoker.h"
#include "datamodel/capture/MTCaptureCurve.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "datamodel/capture/MTCaptureString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace Tovik::DataModel;
using Tovik::DataModel::Objects::CMTCaptureParam;
using Tovik::System::CMutexThreadInvoker;
using Tovik::Testing::CListener;
using Tovik::Testing::CQueueInvoker;
using Tovik::Testing::CStoppableInvoker;
using Tovik::Testing::TakeText;

namespace {

// A parameter in [0, 1] on an owner that runs calls at once, watched from a client thread whose
// queue the test runs by hand.
struct ParamProxyFixture : ::testing::Test {
    ParamProxyFixture() {
        source.m_info.SetMax(1.0);
        source.m_info.SetName("Gain");
    }

    CMTCaptureParam source;
    CMutexThreadInvoker owner;
    CQueueInvoker client;
};

} // namespace

TEST_F(ParamProxyFixture, OwnerChangesReachTheClientOnlyWhenItRunsItsQueueValueFirst) {
    CCaptureParamMTProxy proxy(&source, &client, &owner);
    std::vector<std::string> seen;
    CListener value(proxy.GetValueChangedEvent(), [&] { seen.push_back("value"); });
    CListener info(proxy.GetInfo().GetInfoChangedEvent(),
                   [&] { seen.push_back(proxy.GetInfo().GetName()); });

    source.m_info.SetName("Level");
    source.SetValue(0.5);
    EXPECT_TRUE(seen.empty());
    EXPECT_STREQ(proxy.GetInfo().GetName(), "Gain"); // pushed mode answers from the copy
    client.RunQueue();
    EXPECT_EQ(seen, (std::vector<std::string>{"value", "Level"}));
    EXPECT_EQ(proxy.GetValue(), 0.5);
    EXPECT_EQ(TakeText(proxy.GetValueAsText()), TakeText(source.GetValueAsText()));
}

TEST_F(ParamProxyFixture, PolledProxyNotifiesWhenTheClientReads) {
    CCaptureParamMTProxy proxy(&source, nullptr, &owner);
    CListener value(proxy.GetValueChangedEvent());
    source.SetValue(0.25);
    EXPECT_EQ(value.GetCount(), 0);
    EXPECT_EQ(proxy.GetValue(), 0.25);
    EXPECT_EQ(value.GetCount(), 1);
    EXPECT_EQ(proxy.GetValue(), 0.25);
    EXPECT_EQ(value.GetCount(), 1);

    source.m_info.SetName("Level");
    EXPECT_STREQ(proxy.GetInfo().GetName(), "Level");
}

TEST_F(ParamProxyFixture, CaptureStateIsReconciledNotQueued) {
    source.BeginCapture();
    CCaptureParamMTProxy proxy(&source, &client, &owner);
    EXPECT_TRUE(proxy.IsCapturing()); // built during a gesture
    CListener begin(proxy.GetBeginCaptureEvent()), end(proxy.GetEndCaptureEvent());

    source.EndCapture();
    source.BeginCapture();
    client.RunQueue(); // an end and a begin before the client ran: nothing to tell
    EXPECT_EQ(begin.GetCount() + end.GetCount(), 0);
    source.EndCapture();
    client.RunQueue();
    EXPECT_EQ(end.GetCount(), 1);
    EXPECT_FALSE(proxy.IsCapturing());

    proxy.BeginCapture(); // the client's own gesture: notified once, its echo posts nothing
    EXPECT_TRUE(source.IsCapturing());
    EXPECT_EQ(begin.GetCount(), 1);
    EXPECT_EQ(client.GetQueuedCount(), 0);
    proxy.EndCapture();
    EXPECT_FALSE(source.IsCapturing());
    EXPECT_EQ(end.GetCount(), 2);
}

TEST_F(ParamProxyFixture, PolledProxyReconcilesCaptureWhenAsked) {
    CCaptureParamMTProxy proxy(&source, nullptr, &owner);
    CListener begin(proxy.GetBeginCaptureEvent());
    source.BeginCapture();
    EXPECT_EQ(begin.GetCount(), 0);
    EXPECT_TRUE(proxy.IsCapturing());
    EXPECT_EQ(begin.GetCount(), 1);
}

TEST_F(ParamProxyFixture, WritesRunOnTheOwnerAndNotifyTheClientOnce) {
    CCaptureParamMTProxy proxy(&source, &client, &owner);
    CListener value(proxy.GetValueChangedEvent());

    proxy.SetValue(5.0); // the source limits it, the proxy keeps what it wrote
    EXPECT_EQ(source.GetValue(), 1.0);
    EXPECT_EQ(proxy.GetValue(), 5.0);
    EXPECT_EQ(value.GetCount(), 1);
    EXPECT_EQ(client.GetQueuedCount(), 0); // the source's echo is not posted back
    proxy.UpdateValue();                   // but it stays announced
    EXPECT_EQ(value.GetCount(), 2);

    proxy.SetValue(5.0); // the copy's value: sent, not notified
    EXPECT_EQ(value.GetCount(), 2);

    proxy.SetValueFromText("0.5");
    EXPECT_EQ(source.GetValue(), 0.5);
    EXPECT_EQ(value.GetCount(), 2); // the copy follows the owner's announcement
    client.RunQueue();
    EXPECT_EQ(value.GetCount(), 3);
    EXPECT_EQ(proxy.GetValue(), 0.5);
}

TEST_F(ParamProxyFixture, DisabledUpdatesFreezeTheCopiesUntilEnabled) {
    CCaptureParamMTProxy proxy(&source, &client, &owner);
    CListener value(proxy.GetValueChangedEvent());
    proxy.SetUpdateEnabled(false);
    source.SetValue(0.75);
    client.RunQueue();
    EXPECT_EQ(proxy.GetValue(), 0.0);
    EXPECT_EQ(value.GetCount(), 0);
    proxy.SetUpdateEnabled(true);
    EXPECT_EQ(proxy.GetValue(), 0.75);
    proxy.UpdateValue();
    EXPECT_EQ(value.GetCount(), 1);
}

// The client's description owns what it hands out: the metadata factory stays usable after the
// source replaced (and freed) its own.
TEST_F(ParamProxyFixture, DescriptionCopyOwnsItsMetadataFactory) {
    Tovik::Testing::CTestMetadata metadata{{"persistent", 1.0}};
    source.m_info.SetObjectsFactory(&metadata);
    CCaptureParamMTProxy proxy(&source, &client, &owner);
    const auto* factory = proxy.GetInfo().GetObjectsFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_NE(factory, source.GetInfo().GetObjectsFactory());

    source.m_info.SetObjectsFactory(nullptr);
    auto* writable = const_cast<Tovik::Runtime::IClonableNamedObjectsFactory*>(factory);
    auto* item = static_cast<IConstCaptureParam*>(writable->CreateObject(
        "persistent", Tovik::Runtime::TTypeInfoTraits<IConstCaptureParam>::GUID));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetValue(), 1.0);
    delete item;
    client.RunQueue();
    EXPECT_EQ(proxy.GetInfo().GetObjectsFactory(), nullptr);
}

// A posted update still queued when the proxy goes is dropped (ASan reports it if it reaches the
// destroyed proxy).
TEST_F(ParamProxyFixture, UpdateQueuedWhenTheProxyGoesIsDropped) {
    auto proxy = std::make_unique<CCaptureParamMTProxy>(&source, &client, &owner);
    source.SetValue(0.5);
    source.BeginCapture();
    ASSERT_EQ(client.GetQueuedCount(), 2);
    proxy.reset();
    EXPECT_EQ(client.RunQueue(), 2);
}

// When the owner no longer runs commands, the proxy still leaves the source (ASan reports a
// listener left behind when the source notifies it), and writes change nothing on the client.
TEST_F(ParamProxyFixture, StoppedOwnerStillDetachesAndWritesReportNothing) {
    CStoppableInvoker stoppable;
    auto proxy = std::make_unique<CCaptureParamMTProxy>(&source, &client, &stoppable);
    CListener value(proxy->GetValueChangedEvent());
    CListener begin(proxy->GetBeginCaptureEvent());
    stoppable.stopped = true;

    proxy->SetValue(0.5);
    proxy->BeginCapture();
    EXPECT_EQ(source.GetValue(), 0.0);
    EXPECT_EQ(value.GetCount(), 0);
    EXPECT_EQ(begin.GetCount(), 0);
    EXPECT_FALSE(proxy->IsCapturing());

    value.Leave();
    begin.Leave();
    proxy.reset();
    source.SetValue(0.75);
    source.BeginCapture();
    source.m_info.SetName("After");
    EXPECT_EQ(client.GetQueuedCount(), 0);
}

namespace {

// The five kinds, each with two distinct values and a reading that tells them apart.
struct ParamKind {
    using Source = CMTCaptureParam;
    using Proxy = CCaptureParamMTProxy;
    static double Make(int i) { return 0.25 * i; }
    static double Read(double value) { return value; }
};

struct StringKind {
    using Source = Objects::CMTCaptureString;
    using Proxy = CCaptureStringMTProxy;
    static std::string Make(int i) { return "text" + std::to_string(i); }
    static std::string Read(const char* value) { return value; }
};

struct CurveKind {
    using Source = Objects::CMTCaptureCurve;
    using Proxy = CCaptureCurveMTProxy;
    static Tovik::Testing::CCountedFunction Make(int i) {
        return Tovik::Testing::CCountedFunction(i);
    }
    static double Read(const Tovik::Math::IFunction& value) { return value.Evaluate(1.0); }
};

struct SurfaceKind {
    using Source = Objects::CMTCaptureSurface;
    using Proxy = CCaptureSurfaceMTProxy;
    static Tovik::Testing::CCountedSurface Make(int i) {
        return Tovik::Testing::CCountedSurface(i);
    }
    static double Read(const Tovik::Math::IBinaryFunction& value) {
        return value.Evaluate(0.0, 0.0);
    }
};

struct CustomPropertyKind {
    using Source = Objects::CMTCaptureCustomProperty;
    using Proxy = CCaptureCustomPropertyMTProxy;
    static Tovik::Testing::CNumberProperty Make(int i) {
        return Tovik::Testing::CNumberProperty(i);
    }
    static int Read(const Objects::IDynamicPropertyValue& value) {
        return static_cast<const Tovik::Testing::CNumberProperty*>(
                   value.GetConstInterface(Tovik::Testing::CNumberProperty::ClassGUID))
            ->GetNumber();
    }
};

template <class T>
decltype(auto) Pass(const T& value) {
    if constexpr (std::is_same_v<T, std::string>)
        return value.c_str();
    else
        return value;
}

template <class TKind>
struct AllKinds : ::testing::Test {};

using Kinds = ::testing::Types<ParamKind, StringKind, CurveKind, SurfaceKind, CustomPropertyKind>;
TYPED_TEST_SUITE(AllKinds, Kinds);

} // namespace

// Every kind travels both ways and keeps copies of its own: the client's value and description
// are not the source's objects.
TYPED_TEST(AllKinds, ValuesAndDescriptionsTravelBothWays) {
    using Kind = TypeParam;
    typename Kind::Source source;
    if constexpr (std::is_same_v<Kind, ParamKind>)
        source.m_info.SetMax(1.0);
    CMutexThreadInvoker owner;
    CQueueInvoker client;
    {
        typename Kind::Proxy proxy(&source, &client, &owner);
        CListener value(proxy.GetValueChangedEvent());

        const auto first = Kind::Make(1);
        source.SetValue(Pass(first));
        client.RunQueue();
        EXPECT_EQ(value.GetCount(), 1);
        EXPECT_EQ(Kind::Read(proxy.GetValue()), Kind::Read(Pass(first)));
        if constexpr (std::is_same_v<Kind, StringKind>) {
            EXPECT_NE(proxy.GetValue(), source.GetValue());
        } else if constexpr (!std::is_same_v<Kind, ParamKind>) {
            EXPECT_NE(&proxy.GetValue(), &source.GetValue());
        }

        const auto second = Kind::Make(2);
        proxy.SetValue(Pass(second));
        EXPECT_EQ(Kind::Read(source.GetValue()), Kind::Read(Pass(second)));
        EXPECT_EQ(value.GetCount(), 2);

        source.m_info.SetName("Renamed");
        client.RunQueue();
        EXPECT_STREQ(proxy.GetInfo().GetName(), "Renamed");
        EXPECT_NE(static_cast<const void*>(&proxy.GetInfo()),
                  static_cast<const void*>(&source.GetInfo()));
    }
}

// The owner thread changes the value while the client thread watches through one proxy and
// keeps making and dropping others: every proxy lands on the last value, nothing posted reaches
// a proxy that went (ASan, ThreadSanitizer).
TEST(CaptureObjectMTProxy, CrossesBetweenTwoThreadsWhileProxiesComeAndGo) {
    Tovik::System::CMessageLoopThread owner, client;
    CMTCaptureParam source;
    source.m_info.SetMax(1e6);
    constexpr int changes = 2000;
    Tovik::Testing::CFunctionCommand change([&] { source.SetValue(source.GetValue() + 1.0); });
    std::atomic<int> notified{0};
    Tovik::Testing::CFunctionCommand listener([&] { ++notified; });
    std::unique_ptr<CCaptureParamMTProxy> proxy;
    Tovik::Testing::RunOn(client, [&] {
        proxy = std::make_unique<CCaptureParamMTProxy>(&source, &client, &owner);
        proxy->GetValueChangedEvent().AddListener(&listener);
    });

    for (int i = 0; i < changes; ++i)
        owner.InvokeAsync(&change, false);
    Tovik::Testing::RunOn(client, [&] {
        for (int i = 0; i < 200; ++i) {
            CConstCaptureParamMTProxy passing(&source, &client, &owner);
            EXPECT_GE(passing.GetValue(), 0.0);
        }
    });
    Tovik::Testing::RunOn(owner, [] {}); // every change has been made

    double seen = 0.0;
    Tovik::Testing::RunOn(client, [&] {
        seen = proxy->GetValue();
        proxy->GetValueChangedEvent().RemoveListener(&listener);
        proxy.reset();
    });
    EXPECT_EQ(seen, changes);
    EXPECT_GE(notified.load(), 1);
}
