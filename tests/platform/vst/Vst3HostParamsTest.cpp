// Hosted VST3 parameters as capture objects: which are listed, values in plain units through
// the plug-in's conversions, edits announced once, values reaching the edit controller only on
// the update thread, and nothing left after Detach. The gain test module's controller gives the
// conversions; a small controller of the test's own gives parameter tables the module lacks.

#include "audio/pluginhost/vst3/VST3HostParamsAdapter.h"
#include "platform/vst/Vst3GainModuleFixture.h"
#include "platform/vst/Vst3TableController.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "support/AllocationCounter.h"
#include "support/FunctionCommand.h"
#include "vst/vst3/FObject.h"
#include "vst/vst3/String128.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace Vst = Steinberg::Vst;
namespace Vst3Test = Tovik::Testing::Vst3;
using Tovik::Audio::VST3Host::CVST3HostParamsAdapter;
using Tovik::Testing::Vst3::CVst3TableController;

// Counts how often an event fires.
struct SVst3ParamsEventCount {
    // The command holds this object's address, so the counter must stay where it was built; lists
    // therefore keep it by unique_ptr.
    explicit SVst3ParamsEventCount(Tovik::Core::IEventProvider& event)
        : command([this] { ++count; }) {
        event.AddListener(&command);
    }
    std::atomic<int> count{0};
    Tovik::Testing::CFunctionCommand command;
};

// The tests' notifier: the update thread is the one the test names.
class CVst3ParamsNotifier : public Tovik::Audio::Plugin::IThreadUpdateNotifier {
public:
    bool IsUpdateThread() override { return std::this_thread::get_id() == updateThread; }
    // Counts the request and does no more: a value stays pending until the test calls
    // FlushPendingValues itself.
    void RequestUpdate() override { ++requests; }
    void BindUpdateThread() override { updateThread = std::this_thread::get_id(); }

    // Not atomic, so a test changes it from another thread only when it joins that thread before
    // reading it again.
    std::thread::id updateThread = std::this_thread::get_id();
    std::atomic<int> requests{0};
};

TEST(Vst3HostParamsTest, ListsUpToTheLastAutomatableAndAnnouncesOnlyThose) {
    // Ten parameters with the ids 1000 to 1009, of which those at index 2 and 5 can be automated.
    // The test keeps its own reference until the end to see the count fall to zero.
    auto* controller = new CVst3TableController(10, std::vector<int>{2, 5});
    {
        CVST3HostParamsAdapter params(controller);
        ASSERT_EQ(params.GetParameterCount(), 10);
        // The last automatable index is 5, so the list holds 0 to 5, six entries, with the plain
        // ones between them included.
        EXPECT_EQ(params.GetCount(), 6);
        EXPECT_EQ(params.FindAutomatableIndex(1002), 2);
        // Id 1003 exists but cannot be automated: this search answers -1, while FindIndex below
        // gives its index 3.
        EXPECT_EQ(params.FindAutomatableIndex(1003), -1);
        EXPECT_EQ(params.FindIndex(1003), 3);
        EXPECT_EQ(params.FindIndex(77), -1);
        EXPECT_EQ(params.GetParamId(9), 1009u);

        std::vector<std::unique_ptr<SVst3ParamsEventCount>> changes;
        for (int i = 0; i < 10; ++i)
            changes.push_back(
                std::make_unique<SVst3ParamsEventCount>(params.GetParam(i).GetValueChangedEvent()));
        for (int i = 0; i < 10; ++i)
            params.OnPerformEdit(static_cast<Vst::ParamID>(1000 + i), 0.5);
        // The edits went to all ten, but the listeners of 2 and 5 alone are told.
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(changes[static_cast<std::size_t>(i)]->count, i == 2 || i == 5 ? 1 : 0) << i;
            // Every described parameter's cache follows the editor.
            EXPECT_EQ(params.GetNormalizedValue(i), 0.5) << i;
        }
        EXPECT_EQ(std::string(params.GetItem(5)->GetInfo().GetName()), "P5");
    }
    // The collection gave its reference back.
    EXPECT_EQ(controller->release(), 0u);
}

TEST(Vst3HostParamsTest, AGarbageParameterCountIsBounded) {
    struct SCase {
        int declared;
        int taken;
    };
    // A negative count is taken as 0, and 1 << 30, which is 1073741824, is cut to 65536.
    for (const SCase c : {SCase{-5, 0}, SCase{0, 0}, SCase{1 << 30, 65536}}) {
        auto* controller = new CVst3TableController(c.declared, std::vector<int>{1});
        CVST3HostParamsAdapter params(controller);
        // The collection holds a reference of its own, so the test's can go at once; the
        // controller then lives as long as params.
        controller->release();
        EXPECT_EQ(params.GetParameterCount(), c.taken) << c.declared;
        if (c.taken > 10) {
            // Slot 65535 answers 4294967295, the unsigned form of -1, and not an id of the 1000 +
            // index pattern.
            EXPECT_EQ(params.GetParamId(c.taken - 1), static_cast<Vst::ParamID>(-1));
        }
    }
}

TEST(Vst3HostParamsTest, OffTheUpdateThreadTheValueWaitsForTheFlush) {
    auto* controller = new CVst3TableController(10, std::vector<int>{0, 1});
    CVST3HostParamsAdapter params(controller);
    controller->release();
    CVst3ParamsNotifier notifier;
    params.SetUpdateNotifier(&notifier);
    SVst3ParamsEventCount changed(params.GetParam(1).GetValueChangedEvent());

    // Stores the id of a thread that has already ended, so that IsUpdateThread answers false on
    // the test's own thread.
    std::thread([&] { notifier.updateThread = std::this_thread::get_id(); }).join();
    params.GetParam(1).SetValue(7.5);
    // The controller has heard nothing yet, but the update was requested and the listeners were
    // told at once.
    EXPECT_TRUE(controller->sent.empty());
    EXPECT_EQ(notifier.requests, 1);
    EXPECT_EQ(changed.count, 1);
    {
        // The new value must come from the collection's cache, as the controller still has the old
        // one, and reading it must not allocate.
        Tovik::Testing::CAllocationCounter allocations;
        EXPECT_EQ(params.GetNormalizedValue(1), 0.75);
        EXPECT_EQ(allocations.GetCount(), 0u);
    }
    std::thread updater([&] {
        notifier.updateThread = std::this_thread::get_id();
        params.FlushPendingValues();
        params.FlushPendingValues(); // sent once
    });
    // The controller's list of sent ids is read after the join, when the updater can no longer
    // write to it.
    updater.join();
    EXPECT_EQ(controller->sent, std::vector<Vst::ParamID>{1001});
    EXPECT_EQ(controller->getParamNormalized(1001), 0.75);

    // The processor's write skips the comparison and the announcement.
    notifier.updateThread = std::this_thread::get_id();
    params.GetParam(1).SetValueFromProcessor(7.5);
    // The same 7.5 is written again: a second entry shows that it was sent although unchanged, and
    // without a flush, as this is now the update thread.
    EXPECT_EQ(controller->sent.size(), 2u);
    EXPECT_EQ(changed.count, 1);
}

// The gain module loaded by path, with its edit controller under the parameters.
class Vst3HostParamsModuleTest : public Vst3Test::CVst3GainModuleFixture {
protected:
    void SetUp() override {
        CVst3GainModuleFixture::SetUp();
        m_controller = Create<Vst::IEditController>(Vst3Test::kGainControllerClassId);
        ASSERT_NE(m_controller, nullptr);
        // The collection takes its own reference to the controller beside the one from Create, so
        // TearDown has to end both.
        m_params = std::make_unique<CVST3HostParamsAdapter>(m_controller);
        TakeLog();
    }
    // The collection goes first, then the fixture's reference, and the base comes last because
    // Unload expects no live objects. The controller is null when SetUp failed early.
    void TearDown() override {
        m_params.reset();
        if (m_controller != nullptr)
            m_controller->release();
        // The switch belongs to the module, which may stay loaded through another reference, so it
        // is turned off for the next test.
        m_control(Vst3Test::kControlEditInsideSet, 0, nullptr);
        CVst3GainModuleFixture::TearDown();
    }
    // The id must be one the module has: FindIndex answers -1 for others, and that is no index for
    // GetParam.
    Tovik::Audio::VST3Host::CVST3HostParamAdapter& Param(Vst::ParamID id) {
        return m_params->GetParam(m_params->FindIndex(id));
    }

    Vst::IEditController* m_controller = nullptr;
    std::unique_ptr<CVST3HostParamsAdapter> m_params;
};

// The component handler's part that matters here: the editor's edits go to the collection.
class CVst3ParamsForwardingHandler : public Steinberg::FObjectWith<Vst::IComponentHandler> {
public:
    explicit CVst3ParamsForwardingHandler(CVST3HostParamsAdapter& params)
        : m_params(params) {}
    Steinberg::tresult beginEdit(Vst::ParamID) override { return Steinberg::kResultOk; }
    // Passes the edit on within the same call, so an edit made inside setParamNormalized comes
    // back to the collection before that call returns.
    Steinberg::tresult performEdit(Vst::ParamID id, Vst::ParamValue value) override {
        m_params.OnPerformEdit(id, value);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult endEdit(Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult restartComponent(Steinberg::int32) override { return Steinberg::kResultOk; }

private:
    CVST3HostParamsAdapter& m_params;
};

TEST_F(Vst3HostParamsModuleTest, DescribesInPlainUnitsThroughThePluginsConversions) {
    struct SCase {
        Vst::ParamID id;
        int type;
        const char* name;
        const char* unit;
        double min;
        double max;
    };
    for (const SCase c : {SCase{Vst3Test::kGainParam, 2, "Gain", "dB", -60.0, 12.0},
                          SCase{Vst3Test::kBypassParam, 0, "Bypass", "", 0.0, 1.0},
                          SCase{Vst3Test::kModeParam, 1, "Mode", "", 0.0, 4.0}}) {
        const auto& info = Param(c.id).GetInfo();
        EXPECT_EQ(info.GetType(), c.type) << c.name;
        EXPECT_STREQ(info.GetName(), c.name);
        EXPECT_STREQ(info.GetComment(), c.name);
        EXPECT_STREQ(info.GetUnit(), c.unit);
        EXPECT_DOUBLE_EQ(info.GetMin(), c.min) << c.name;
        EXPECT_DOUBLE_EQ(info.GetMax(), c.max) << c.name;
    }
    auto& gain = Param(Vst3Test::kGainParam);
    EXPECT_DOUBLE_EQ(gain.GetValue(), 0.0);
    // The text is an array that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<char[]> text(gain.GetValueAsText());
    EXPECT_STREQ(text.get(), "0.0 dB");
    std::unique_ptr<char[]> mode(Param(Vst3Test::kModeParam).GetValueAsText());
    EXPECT_STREQ(mode.get(), "Clean");

    // Parsing through the plug-in: the plain value whose position is what the plug-in parsed.
    double plain = 99.0;
    ASSERT_TRUE(gain.GetInfo().GetValueToText()->TextToValue("-6 dB", plain));
    EXPECT_DOUBLE_EQ(plain, -6.0);
    Vst::String128 string{};
    Vst::Utf8ToString128("-6 dB", string);
    Vst::ParamValue parsed = -1.0;
    ASSERT_EQ(m_controller->getParamValueByString(Vst3Test::kGainParam, string, parsed),
              Steinberg::kResultOk);
    // The gain spans 72 dB from -60 to 12, and -6 lies 54 dB above the lower end, so both sides
    // are 54 / 72 = 0.75.
    EXPECT_DOUBLE_EQ(gain.GetInfo().GetPositionMapper()->ValueToPosition(plain), parsed);

    plain = 99.0;
    EXPECT_FALSE(gain.GetInfo().GetValueToText()->TextToValue("loud", plain));
    // Text that the plug-in cannot parse leaves the value as it was.
    gain.SetValueFromText("loud");
    EXPECT_DOUBLE_EQ(gain.GetValue(), 0.0);
    gain.SetValueFromText("-6 dB");
    EXPECT_DOUBLE_EQ(gain.GetValue(), -6.0);
}

TEST_F(Vst3HostParamsModuleTest, OnlyAChangeReachesThePluginAndIsAnnouncedOnce) {
    CVst3ParamsForwardingHandler handler(*m_params);
    m_controller->setComponentHandler(&handler);
    // From here on the controller answers a set with performEdit on the handler, which must
    // already be in place.
    m_control(Vst3Test::kControlEditInsideSet, 1, nullptr);
    TakeLog();
    auto& gain = Param(Vst3Test::kGainParam);
    SVst3ParamsEventCount changed(gain.GetValueChangedEvent());

    gain.SetValue(0.0); // the plug-in's current value
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(changed.count, 0);

    // The module reports the edit from inside setParamNormalized: announced once all the same.
    gain.SetValue(-6.0);
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    // Searching backwards from position 0 is a test for the prefix; the value that follows the id
    // is left open.
    EXPECT_EQ(log[0].rfind("controller.setParamNormalized 100 ", 0), 0u) << log[0];
    EXPECT_EQ(changed.count, 1);
    EXPECT_DOUBLE_EQ(m_params->GetNormalizedValue(m_params->FindIndex(Vst3Test::kGainParam)),
                     54.0 / 72.0);
    // The handler is a local object, so the controller must let go of it before the test returns.
    m_controller->setComponentHandler(nullptr);
}

TEST_F(Vst3HostParamsModuleTest, AfterDetachEveryAnswerIsZeroAndWritesAreIgnored) {
    auto& gain = Param(Vst3Test::kGainParam);
    gain.SetValue(-6.0);
    TakeLog();
    // The parameter objects stay after this, so the reference taken above remains usable; what
    // they lose is the controller behind them.
    m_params->Detach();
    EXPECT_EQ(gain.GetValue(), 0.0);
    EXPECT_EQ(gain.GetInfo().GetMin(), 0.0);
    EXPECT_EQ(gain.GetInfo().GetDefault(), 0.0);
    EXPECT_EQ(gain.GetInfo().GetMax(), 0.0);
    EXPECT_EQ(gain.GetInfo().GetPositionMapper()->ValueToPosition(3.0), 0.0);
    EXPECT_EQ(gain.GetValueAsText(), nullptr);
    // Starts as a pointer that is not null, so the check below proves that ValueToText has written
    // to it.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(gain.GetInfo().GetValueToText()->ValueToText(3.0, text), nullptr);
    EXPECT_EQ(text, nullptr);
    gain.SetValue(6.0);
    gain.SetValueFromProcessor(6.0);
    m_params->FlushPendingValues();
    EXPECT_TRUE(TakeLog().empty());
    // Asked directly, the controller still has the -6 dB set before Detach, 0.75 as a position,
    // and not the 6 dB written after it.
    EXPECT_DOUBLE_EQ(m_controller->getParamNormalized(Vst3Test::kGainParam), 54.0 / 72.0);
}

} // namespace
