#pragma once

#include "gui/controls/NativeControlFont.h"
#include "gui/widgets/Widget.h"

#include <vector>

namespace Tovik::Graphics {
class IImage;
} // namespace Tovik::Graphics

namespace Tovik::GUI::Widgets {

// The native tab control with one page widget per tab. The selected tab's page is created on its
// first display, as a child window of the tab control, and shown; the page of the tab being left
// is hidden and stays created. Tab on the strip moves the focus into the current page. Tabs are
// added once the window exists. Owned pages are deleted by RemoveAllTabs and the destructor; the
// others are only forgotten. The window's thread only.
class CTabWidget : public CWidget {
public:
    CTabWidget();
    ~CTabWidget() override;
    CTabWidget(const CTabWidget&) = delete;
    CTabWidget& operator=(const CTabWidget&) = delete;

    bool CreateSystemObject(IWidget& parent) override;
    void ProcessNativeEvent(INativeEvent& event) override;

    // owned: the tab widget deletes the page. Of the image only its native bitmap is read; the
    // images are kept in the widget's image list, which the control does not draw.
    void AddTab(ICreatableWidget* page, const char* title, bool owned,
                Graphics::IImage* image = nullptr);
    // The control's selection when the window exists, else the stored one; -1 for none.
    int GetCurrentIndex();
    void SetCurrentIndex(int index);
    void RemoveAllTabs();
    int GetTabCount() const { return m_tabCount; }

    void SetFont(const Graphics::IFont& font);
    Graphics::IFont* GetFont();

private:
    struct SPage {
        ICreatableWidget* page;
        bool owned;
    };

    void ShowCurrentPage();
    void HidePage(int index);

    int m_tabCount = 0;
    Platform::Win::HIMAGELIST m_imageList = nullptr;
    std::vector<SPage> m_pages;
    int m_currentIndex = -1;
    CNativeControlFont m_font;
};

} // namespace Tovik::GUI::Widgets
