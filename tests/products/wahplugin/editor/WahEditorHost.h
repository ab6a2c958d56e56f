#pragma once

// The editor's tests over the wah as a host shows it (support/WahHost.h): the host's failed
// steps fail the running test.

#include "appengine/skinui/widget/GUISkinWidget.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "support/WahHost.h"
#include "support/WindowSystemTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WahEditorTest {

namespace Win = Tovik::Platform::Win;
namespace AAXHost = Tovik::Platform::AAXHost;

using WahHost::CreateHostWindow;
using WahHost::CWahInstance;
using WahHost::kBlockFrames;
using WahHost::kStereoStem;
using WahHost::SkinObject;
using WahHost::WahEffect;

// Every light widget of the editor's skin, depth first.
void CollectWahEditorWidgets(Tovik::GUI::ILightWidget& root,
                             std::vector<Tovik::GUI::ILightWidget*>& out);

// The light widgets of the type in the editor's skin, depth first.
template <class T>
std::vector<T*> WahEditorWidgets(Tovik::Audio::Plugin::CAudioPluginSkinGUI& editor) {
    std::vector<Tovik::GUI::ILightWidget*> all;
    if (Tovik::GUI::ILightWidget* root = editor.GetSkinWidget().GetLightWidget())
        CollectWahEditorWidgets(*root, all);
    std::vector<T*> found;
    for (Tovik::GUI::ILightWidget* widget : all)
        if (auto* typed = dynamic_cast<T*>(widget))
            found.push_back(typed);
    return found;
}

// The fixture: the window system's driver of the test, and the host's window.
class CWahEditorTest : public CWindowSystemTest {
protected:
    CWahEditorTest();
    ~CWahEditorTest() override;

    // The messages shown since the last call (errors come as message boxes).
    std::vector<std::string> TakeMessages();

    Win::HWND hostWindow = nullptr;
};

} // namespace WahEditorTest
