/*
 * Checks when a tab widget creates, shows, hides and deletes its pages, and how Tab moves the
 * focus between the strip and the current page. Pages write each of these steps into the fixture's
 * log, so the expected lists fix both the order and the absence of extra calls. Pages are created
 * lazily, on first being shown, and are kept when another tab is chosen.
 */
#include "gui/controls/TabWidget.h"
#include "ControlTestSupport.h"
#include "win/Controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ControlTest;
using Tovik::GUI::Widgets::CTabWidget;

// A page that logs its creation, its showing and hiding, and its deletion; a tab stop.
class CLoggingPage : public CChildWidget {
public:
    CLoggingPage(Log& log, std::string name)
        : m_log(&log)
        , m_name(std::move(name)) {
        withContent = false;
        ownTargets = false;
    }
    // Writes to the log, so the log has to outlive the page.
    ~CLoggingPage() override { m_log->push_back("delete " + m_name); }
    bool CreateSystemObject(Tovik::GUI::IWidget& parent) override {
        // Logged before the base class is called, so the entry marks the attempt, whether or not
        // it succeeds.
        m_log->push_back("create " + m_name);
        if (!CChildWidget::CreateSystemObject(parent))
            return false;
        SetTabStop(true);
        return true;
    }
    void SetVisible(bool visible) override {
        m_log->push_back((visible ? "show " : "hide ") + m_name);
        CChildWidget::SetVisible(visible);
    }

private:
    Log* m_log;
    std::string m_name;
};

class TabWidgets : public CControlFixture {
protected:
    void SetUp() override {
        MakeParent();
        Create(tabs);
    }
    void TearDown() override {
        // Releases the pages while the strip's window still exists; the base class destroys the
        // top window next.
        tabs.RemoveAllTabs();
        CControlFixture::TearDown();
    }

    Log log;
    CTabWidget tabs;
};

TEST_F(TabWidgets, TheFirstPageShowsAtOnceAndSwitchingHidesTheOldPageBeforeCreatingTheNewOnce) {
    // True hands the page over to the widget, which deletes it in RemoveAllTabs; with false, as in
    // the next test, the page stays with the caller.
    tabs.AddTab(new CLoggingPage(log, "a"), "A", true);
    tabs.AddTab(new CLoggingPage(log, "b"), "B", true);
    // The second page is only hidden: it gets no "create" until its tab is chosen.
    EXPECT_EQ(log, (Log{"create a", "show a", "hide b"}));
    EXPECT_EQ(tabs.GetCurrentIndex(), 0);
    EXPECT_EQ(tabs.GetTabCount(), 2);
    log.clear();

    ASSERT_TRUE(driver.ClickTab(tabs.GetHandle(), "B"));
    driver.Pump();
    EXPECT_EQ(log, (Log{"hide a", "create b", "show b"}));
    log.clear();
    ASSERT_TRUE(driver.ClickTab(tabs.GetHandle(), 0));
    tabs.SetCurrentIndex(1);
    driver.Pump();
    // Both pages exist by now, so switching by mouse or by code only hides one and shows the
    // other.
    EXPECT_EQ(log, (Log{"hide b", "show a", "hide a", "show b"}));
    EXPECT_EQ(tabs.GetCurrentIndex(), 1);

    log.clear();
    tabs.RemoveAllTabs();
    // The current page is deleted without being hidden first.
    EXPECT_EQ(log, (Log{"delete a", "delete b"}));
    EXPECT_EQ(tabs.GetTabCount(), 0);
    EXPECT_EQ(Win::SendMessageW(tabs.GetHandle(), Win::TCM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(TabWidgets, TabMovesTheFocusIntoTheCurrentPageAndDoesNothingWithoutSelection) {
    CLoggingPage page(log, "p");
    Focus(tabs);
    Win::PostMessageW(tabs.GetHandle(), Win::WM_KEYDOWN, Win::VK_TAB, 0);
    driver.Pump();
    EXPECT_EQ(Win::GetFocus(), tabs.GetHandle()); // no page: nothing happens

    tabs.AddTab(&page, "P", false);
    Focus(tabs);
    Win::PostMessageW(tabs.GetHandle(), Win::WM_KEYDOWN, Win::VK_TAB, 0);
    driver.Pump();
    EXPECT_EQ(Win::GetFocus(), page.GetHandle());

    // Tab with the focus inside the page and no tab stop before it: back to the strip.
    Win::SendMessageW(tabs.GetHandle(), Win::WM_KEYDOWN, Win::VK_TAB, 0);
    EXPECT_EQ(Win::GetFocus(), tabs.GetHandle());
    // The page is a local that dies before TearDown, so the widget has to let go of it here.
    tabs.RemoveAllTabs();
    EXPECT_TRUE(page.IsCreated()); // not owned: only forgotten
}

TEST(TabWidgetsWithoutWindow, RemovingAllTabsWithoutImagesLeavesNoCountAndTheSelectionIsStored) {
    CTabWidget tabs;
    tabs.RemoveAllTabs();
    EXPECT_EQ(tabs.GetTabCount(), 0);
    EXPECT_EQ(tabs.GetCurrentIndex(), -1);
    // With neither window nor tabs the index is stored as given, without a range check.
    tabs.SetCurrentIndex(2);
    EXPECT_EQ(tabs.GetCurrentIndex(), 2);
}

} // namespace
