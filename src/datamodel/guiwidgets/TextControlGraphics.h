#pragma once

#include "core/Command.h"
#include "core/text/Color.h"
#include "datamodel/guiwidgets/PushableWidgetStateValue.h"
#include "graphics/drawing/TextDrawer.h"

namespace Tovik::DataModel::GUIWidgets {

// Text whose colour follows a pushable widget's state: one colour per state value (all black at
// first), the drawer's own size as its size, and the drawer's redraw requests as its own. Owns
// the drawer; borrows the text and the state, which its widget builds before it and destroys
// after it. GUI thread only, no lock, never the audio thread.
class CTextControlGraphics : public Graphics::C2DGraphicsBase {
public:
    static constexpr int kStatesCount = 5;

    CTextControlGraphics(const Core::TIConstValue<const char*>& text,
                         const Core::TIConstValue<PushableWidget::EStateValue>& state,
                         bool autoSize);
    ~CTextControlGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;
    void SetScale(double scale) override;
    // The drawer first, then this graphics.
    void SetSize(const Core::C2DSize& size) override;

    // A state outside 0-4 is ignored; the current state's colour shows at once.
    void SetStateTextColor(int state, const Core::CColor& color);
    Core::CColor GetStateTextColor(int state) const;

    Graphics::CTextDrawer& GetDrawer() { return m_drawer; }

private:
    void ForwardInvalidate(const Core::C2DRectangle& rectangle);
    void OnStateChanged();
    void OnDrawerSizeChanged();

    Graphics::CTextDrawer m_drawer;
    Core::CColor m_stateTextColors[kStatesCount];
    Core::TArgCommand<CTextControlGraphics, const Core::C2DRectangle&> m_invalidateForwarder;
    Core::TCommand<CTextControlGraphics> m_stateListener;
    Core::TCommand<CTextControlGraphics> m_sizeListener;
    const Core::TIConstValue<PushableWidget::EStateValue>& m_state;
};

} // namespace Tovik::DataModel::GUIWidgets
