#pragma once

// The wah's editor in a benchmark: instances through the recording host of tests/support/WahHost.h
// in the host's window, a driver of the window system, and the checks that the scene is what a
// figure names. The driver's failures and the host's become the benchmark's error. The user
// folders of the run live in a temporary folder.

#include "appengine/skinui/widget/GUISkinWidget.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "support/WahHost.h"
#include "win/Driver.h"
#include "win/Gdi.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace WahEditorBench {

namespace Win = Tovik::Platform::Win;
using Tovik::Audio::Plugin::CAudioPluginSkinGUI;
using WahHost::CWahInstance;

inline const WahHost::CWahHome g_wahEditorBenchHome;

// A driver whose failures, and the host's, become the benchmark's error.
struct SWahEditorRun {
    SWahEditorRun()
        : driver([this](const std::string& failure) { Fail(failure); }) {
        WahHost::FailureHandler() = [this](const std::string& failure) {
            Fail(failure);
        };
        WahHost::WahEffect();
        host = WahHost::CreateHostWindow();
        if (host == nullptr)
            Fail("no host window");
    }
    ~SWahEditorRun() {
        if (host != nullptr)
            Win::DestroyWindow(host);
        WahHost::FailureHandler() = nullptr;
    }
    void Fail(const std::string& failure) {
        if (error.empty())
            error = failure;
    }
    // The messages shown (errors come as message boxes) become the error.
    void CheckMessages() {
        for (const auto& request : driver.Agent().TakeRequests())
            Fail("a message was shown: " + request.messageBox.text);
    }
    // Opens the view, paints it and checks the scene (see CheckEditor); false when it did not
    // open.
    bool OpenChecked(CWahInstance& wah) {
        if (!Open(wah, host)) {
            Fail("the editor does not open");
            return false;
        }
        CheckEditor(wah, 800, 600);
        return error.empty();
    }
    // Opens the view and paints it; false when it did not open.
    bool Open(CWahInstance& wah, Win::HWND window) {
        if (wah.OpenView(window) != AAX_SUCCESS || wah.Editor() == nullptr)
            return false;
        driver.Pump();
        Win::UpdateWindow(wah.Editor()->GetWindowHandle());
        return true;
    }
    // The scene is the one named: the skin alive, every parameter of the host read by the skin,
    // the outputs the repaint follows exported, the whole window of the given size painted.
    void CheckEditor(CWahInstance& wah, int width, int height) {
        CAudioPluginSkinGUI* editor = wah.Editor();
        if (editor == nullptr || editor->GetWindowHandle() == nullptr) {
            Fail("no editor window");
            return;
        }
        if (!editor->GetSkinWidget().IsAlive())
            Fail("the skin did not load");
        const std::vector<std::string> ids = wah.ParameterIDs();
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (WahHost::SkinObject<Tovik::DataModel::ICaptureParam>(
                    *editor, "dsp.input" + std::to_string(i)) == nullptr)
                Fail("the skin does not read the parameter " + ids[i]);
        if (WahHost::SkinObject<Tovik::DataModel::IConstCaptureParam>(
                *editor, "dsp.private_output0") == nullptr)
            Fail("the pedal position is not exported");
        for (int c = 0; c < 3; ++c)
            if (WahHost::SkinObject<Tovik::DataModel::IConstCaptureCurve>(
                    *editor, "dsp.output_curve" + std::to_string(c)) == nullptr)
                Fail("a response curve is not exported");
        Win::RECT client{};
        Win::GetClientRect(editor->GetWindowHandle(), &client);
        if (client.right - client.left != width || client.bottom - client.top != height)
            Fail("the editor's window is not the skin's size");
        Win::RECT invalid{};
        if (Win::GetUpdateRect(editor->GetWindowHandle(), &invalid, false))
            Fail("the first paint left part of the window unpainted");
        CheckMessages();
    }
    // The objects of a skin widget's model, those its host put there included, whose names the
    // filter takes (every one without a filter).
    static double ModelObjects(Tovik::AppEngine::CGUISkinWidget& widget,
                               const std::function<bool(const std::string&)>& filter = nullptr) {
        const std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>> names(
            widget.GetSkinData().GetModel().GetObjects().CreateNamesIterator());
        double count = 0.0;
        for (names->First(); !names->IsEnd(); names->Next())
            count += !filter || filter(names->GetValue()) ? 1.0 : 0.0;
        return count;
    }
    // The whole skin of an open editor drawn again and shown, native children included.
    static void Repaint(CWahInstance& wah) {
        Tovik::AppEngine::CGUISkinWidget& widget = wah.Editor()->GetSkinWidget();
        const Tovik::Core::C2DSize size = widget.GetSize();
        widget.Invalidate({0, 0, size.width, size.height});
        Win::RedrawWindow(widget.GetHandle(), nullptr, nullptr,
                          Win::RDW_INVALIDATE | Win::RDW_ALLCHILDREN | Win::RDW_UPDATENOW);
    }

    std::string error;
    Win::CTestDriver driver;
    Win::HWND host = nullptr;
};

} // namespace WahEditorBench
