#pragma once

#include "core/Command.h"
#include "core/Ownership.h"
#include "graphics/drawing/ColorDrawer.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/widgets/Widget.h"

namespace Tovik::GUI::Widgets {

// Shows one content widget larger than itself and scrolls it with the window's own scroll bars,
// the arrow and page keys and the mouse wheel, moving the content's window. The bars' range
// follows the content's size; the scroll position lives in the bars only. The background is the
// system window colour. An owned content is deleted with the pane or when replaced. The
// window's thread only.
class CScrollablePane : public CWidget {
public:
    CScrollablePane();
    ~CScrollablePane() override;
    CScrollablePane(const CScrollablePane&) = delete;
    CScrollablePane& operator=(const CScrollablePane&) = delete;

    bool CreateSystemObject(IWidget& parent) override;
    void ProcessNativeEvent(INativeEvent& event) override;
    Graphics::I2DGraphics* GetContentGraphics() override { return &m_background; }
    IMouseTarget& GetMouseTarget() override { return m_mouseTarget; }
    IKeyboardTarget& GetKeyboardTarget() override { return m_keyboardTarget; }

    // Null empties the pane. The content becomes the pane's child at (0, 0).
    void SetContent(IWidget* content, bool owned);
    IWidget* GetContent() const { return m_content.Get(); }
    // How far one line scrolls, in logical pixels.
    void SetHorizontalStep(int step) { m_horizontalStep = step; }
    void SetVerticalStep(int step) { m_verticalStep = step; }
    // Kept for a window made later.
    void ShowHorizontalScrollBar(bool show);
    void ShowVerticalScrollBar(bool show);
    void ScrollHorizontally(int lines);
    void ScrollVertically(int lines);

private:
    class CPaneMouseTarget : public CMouseTarget {
    public:
        CPaneMouseTarget(CScrollablePane& pane, IMouseTarget& next)
            : CMouseTarget(&next)
            , m_pane(&pane) {}
        void OnMouseWheel(const IMouseWheelEvent& event) override;

    private:
        CScrollablePane* m_pane;
    };
    class CPaneKeyboardTarget : public CKeyboardTarget {
    public:
        CPaneKeyboardTarget(CScrollablePane& pane, IKeyboardTarget& next)
            : CKeyboardTarget(&next)
            , m_pane(&pane) {}
        void OnKeyDown(const IKeyEvent& event) override;
        bool WantsKey(const IKeyEvent& event) override;

    private:
        CScrollablePane* m_pane;
    };

    bool HasStyle(unsigned style) const;
    void ApplyScrollBarStyles();
    void UpdateScrollRange();
    void SetBarRanges();
    // Moves the bar's position to the new one (clamped by the bar) and the content with it.
    void ScrollTo(int bar, Platform::Win::SCROLLINFO info, int position);
    // By a distance in logical pixels.
    void ScrollBy(int bar, int distance);
    void OnScrollMessage(int bar, int request);

    CPaneMouseTarget m_mouseTarget;
    CPaneKeyboardTarget m_keyboardTarget;
    Graphics::CColorDrawer m_background;
    Core::C2DSize m_contentSize{0, 0};
    int m_horizontalStep = 1;
    int m_verticalStep = 1;
    bool m_horizontalBar = false;
    bool m_verticalBar = false;
    Core::TOwnership<IWidget> m_content{nullptr, false};
    Core::TCommand<CScrollablePane> m_contentListener{this, &CScrollablePane::UpdateScrollRange};
};

} // namespace Tovik::GUI::Widgets
