#pragma once

// The editor's tests over the wah as a host shows it (support/WahHost.h): the host's failed
// steps fail the running test.

#include "appengine/skinui/widget/GUISkinWidget.h"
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
