// A hosted VST2 plug-in's own editor behind the plug-in editor interface: opened inside a window
// of the window system, given idle time, its size taken from its rectangle or from its requests.

#include "audio/pluginhost/vst/VSTEditorAdapter.h"
#include "audio/pluginhost/Vst2HostedTestEffect.h"
#include "gui/GuiTestSupport.h"
#include "support/FunctionCommand.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace Vst2 = Tovik::Testing::Vst2;
namespace Win = Tovik::Platform::Win;
using Tovik::Audio::VSTHost::CVSTEditorAdapter;
using Tovik::Core::C2DSize;

// The editor the test's host callback hands the plug-in's size requests to, as the plug-in
// adapter's callback does.
std::atomic<CVSTEditorAdapter*> g_vstEditorUnderTest{nullptr};

VstIntPtr VstEditorTestHost(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                            void* ptr, float /*opt*/) {
    CVSTEditorAdapter* editor = g_vstEditorUnderTest.load();
    if (opcode == audioMasterSizeWindow) {
        if (editor != nullptr) {
            editor->SetPluginResizes(true);
            editor->Resize(C2DSize(index, static_cast<int>(value)));
        }
        return 1;
    }
    if (opcode == audioMasterCanDo && ptr != nullptr &&
        std::strcmp(static_cast<const char*>(ptr), "sizeWindow") == 0) {
        if (editor != nullptr)
            editor->SetPluginResizes(true);
        return 1;
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

class VSTEditorAdapter : public GuiTest::CFixture {
protected:
    VSTEditorAdapter() {
        const Vst2::SWindowFunctions functions = Vst2::WindowSystemFunctions();
        gain.Control(Vst2::kControlWindowFunctions, 0, 0, &functions);
        editor.GetSizeChangedEvent().AddListener(&m_listener);
        g_vstEditorUnderTest = &editor;
        parent = GuiTest::CreateTestWindow(Win::WS_VISIBLE, 0, 0, 800, 600);
    }
    ~VSTEditorAdapter() override {
        g_vstEditorUnderTest = nullptr;
        editor.Close();
        editor.GetSizeChangedEvent().RemoveListener(&m_listener);
        Win::DestroyWindow(parent);
        gain.Control(Vst2::kControlWindowFunctions, 0, 0, nullptr);
    }

    void SetRect(std::int16_t bottom, std::int16_t right, std::int16_t top = 0,
                 std::int16_t left = 0) {
        const ERect rect{top, left, bottom, right};
        gain.Control(Vst2::kControlEditorRect, 0, 0, &rect);
    }
    int Count(VstInt32 opcode) {
        int count = 0;
        for (const Vst2::SCall& call : gain.TakeLog())
            count += call.opcode == opcode ? 1 : 0;
        return count;
    }

    Vst2::CHostedTestEffect gain{TOVIK_TEST_VST2_GAIN, &VstEditorTestHost};
    CVSTEditorAdapter editor{gain.effect};
    Win::HWND parent = nullptr;
    std::vector<C2DSize> notified; // the size at every notification
    std::vector<std::thread::id> notifyingThreads;

private:
    Tovik::Testing::CFunctionCommand m_listener{[this] {
        notified.push_back(editor.GetSize());
        notifyingThreads.push_back(std::this_thread::get_id());
    }};
};

TEST_F(VSTEditorAdapter, OpensInsideTheParentWithTheRectangleSizeAndClosesOnce) {
    SetRect(300, 400);
    ASSERT_TRUE(editor.Open(parent, nullptr, nullptr));
    EXPECT_EQ(editor.GetSize(), C2DSize(400, 300));
    EXPECT_EQ(notified, std::vector<C2DSize>{C2DSize(400, 300)});
    auto child = reinterpret_cast<Win::HWND>(gain.Control(Vst2::kControlEditorWindow));
    EXPECT_TRUE(Win::IsChild(parent, child));
    EXPECT_FALSE(editor.SetZoom(2.0));

    notified.clear();
    gain.TakeLog();
    editor.Close();
    editor.Close();
    EXPECT_EQ(Count(effEditClose), 1);
    EXPECT_FALSE(Win::IsWindow(child));
    EXPECT_EQ(notified, std::vector<C2DSize>{C2DSize(0, 0)});

    notified.clear();
    ASSERT_TRUE(editor.Open(parent, nullptr, nullptr));
    EXPECT_EQ(notified, std::vector<C2DSize>{C2DSize(400, 300)});
    // Opening an open editor closes it first.
    gain.TakeLog();
    notified.clear();
    editor.Open(parent, nullptr, nullptr);
    EXPECT_EQ(Count(effEditClose), 1);
    EXPECT_EQ(notified, (std::vector<C2DSize>{C2DSize(0, 0), C2DSize(400, 300)}));
}

TEST_F(VSTEditorAdapter, IdlePollsTheRectangleUntilThePluginAnnouncesItsSize) {
    SetRect(300, 400);
    editor.Open(parent, nullptr, nullptr);
    gain.TakeLog();
    // A plug-in that never asked "sizeWindow" is noticed at the next idle.
    SetRect(200, 250);
    EXPECT_EQ(editor.Idle(), 0);
    const std::vector<Vst2::SCall> log = gain.TakeLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].opcode, effIdle);
    EXPECT_EQ(log[1].opcode, effEditIdle);
    EXPECT_EQ(editor.GetSize(), C2DSize(250, 200));

    // Resizing itself, the plug-in is taken at its word and polled no more.
    notified.clear();
    EXPECT_EQ(gain.Control(Vst2::kControlResizeEditor, 500, 350), 1);
    EXPECT_EQ(notified, std::vector<C2DSize>{C2DSize(500, 350)});
    SetRect(10, 10);
    editor.Idle();
    EXPECT_EQ(editor.GetSize(), C2DSize(500, 350));
    EXPECT_EQ(Count(effEditGetRect), 0);
}

TEST_F(VSTEditorAdapter, SizesOutsideTheWindowRangeAreClamped) {
    struct SCase {
        ERect rect;
        C2DSize expected;
    };
    const SCase cases[] = {
        {{0, 0, 300, 400}, {400, 300}},
        {{300, 400, 0, 0}, {0, 0}},                       // right and bottom before left and top
        {{-32768, -32768, 32767, 32767}, {16384, 16384}}, // beyond the coordinate range
        {{10, 20, 5, 500}, {480, 0}},
    };
    for (const SCase& test : cases) {
        gain.Control(Vst2::kControlEditorRect, 0, 0, &test.rect);
        editor.Open(parent, nullptr, nullptr);
        EXPECT_EQ(editor.GetSize(), test.expected);
    }
    editor.SetPluginResizes(true);
    editor.Resize(C2DSize(-5, 100000));
    EXPECT_EQ(editor.GetSize(), C2DSize(0, 16384));
}

TEST_F(VSTEditorAdapter, RequestFromAnotherThreadWaitsForTheNextIdle) {
    SetRect(300, 400);
    editor.Open(parent, nullptr, nullptr);
    notified.clear();
    notifyingThreads.clear();
    // The plug-in's call as its audio thread would make it (its own window stays as it is).
    std::thread audio(
        [this] { VstEditorTestHost(gain.effect, audioMasterSizeWindow, 640, 480, nullptr, 0.0f); });
    audio.join();
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(editor.GetSize(), C2DSize(400, 300));
    editor.Idle();
    EXPECT_EQ(notified, std::vector<C2DSize>{C2DSize(640, 480)});
    EXPECT_EQ(notifyingThreads, std::vector<std::thread::id>{std::this_thread::get_id()});

    // A request still waiting when the editor closes is dropped with it.
    std::thread late(
        [this] { VstEditorTestHost(gain.effect, audioMasterSizeWindow, 700, 500, nullptr, 0.0f); });
    late.join();
    editor.Close();
    SetRect(300, 400);
    editor.Open(parent, nullptr, nullptr);
    editor.Idle();
    EXPECT_EQ(editor.GetSize(), C2DSize(400, 300));
}

} // namespace
