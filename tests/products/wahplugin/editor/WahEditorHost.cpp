/*
 * Shared support for the editor tests: it sets up the run-wide host environment, flattens a widget
 * tree into a list, and gives each test a host window and a check for unexpected message boxes.
 */
#include "WahEditorHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace WahEditorTest {

namespace {

// The user folders in a temporary folder of the run; the host's failed steps fail the test.
class CWahHostEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        m_home = std::make_unique<WahHost::CWahHome>();
        WahHost::FailureHandler() = [](const std::string& failure) {
            ADD_FAILURE() << failure;
        };
    }
    void TearDown() override { m_home.reset(); }

private:
    std::unique_ptr<WahHost::CWahHome> m_home;
};

// Initialising this global registers the environment before the tests run; googletest owns and
// deletes the object, so it must not be freed here.
[[maybe_unused]] ::testing::Environment* const g_wahHostEnvironment =
    ::testing::AddGlobalTestEnvironment(new CWahHostEnvironment);

} // namespace

void CollectWahEditorWidgets(Tovik::GUI::ILightWidget& root,
                             std::vector<Tovik::GUI::ILightWidget*>& out) {
    // Pre-order: a parent precedes its children, and existing entries in out are kept.
    out.push_back(&root);
    std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> it(
        root.CreateChildrenIterator());
    for (it->First(); !it->IsEnd(); it->Next())
        CollectWahEditorWidgets(*it->GetCurrent(), out);
}

CWahEditorTest::CWahEditorTest() {
    WahEffect();
    hostWindow = CreateHostWindow();
}

CWahEditorTest::~CWahEditorTest() {
    if (hostWindow)
        Win::DestroyWindow(hostWindow);
    // Runs after the test body, so a message box the test did not collect through TakeMessages
    // fails that test.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}

std::vector<std::string> CWahEditorTest::TakeMessages() {
    std::vector<std::string> shown;
    // Caption "A" with text "B" becomes "A: B".
    for (const auto& request : driver.Agent().TakeRequests())
        shown.push_back(request.messageBox.caption + ": " + request.messageBox.text);
    return shown;
}

} // namespace WahEditorTest
