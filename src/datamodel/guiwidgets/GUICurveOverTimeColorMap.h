#pragma once

#include "datamodel/controls/CurveViewer.h"
#include "datamodel/guiwidgets/CurveOverTimeColorMapDrawer.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::System {
class ITimerProvider;
} // namespace Tovik::System

namespace Tovik::Core {
class ICommand;
} // namespace Tovik::Core

namespace Tovik::DataModel::GUIWidgets {

// The curve-over-time colour map widget: a curve viewer (bound by the skin loader), its
// scrolling colour-map drawer and the timer that makes the drawer sample the curve, every 50 ms
// from construction to destruction. It takes no mouse input.
//
// Borrows the timer provider (the hosting window's; null: no timer, the map stays still), which
// must outlive the widget. GUI thread only.
class CGUICurveOverTimeColorMap : public GUI::CLightWidget {
public:
    static constexpr int kDefaultRefreshPeriod = 50;

    explicit CGUICurveOverTimeColorMap(System::ITimerProvider* timerProvider);
    ~CGUICurveOverTimeColorMap() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_drawer; }
    Controls::CCurveViewer& GetCurveViewer() { return m_viewer; }
    CGUICurveOverTimeColorMapDrawer& GetDrawer() { return m_drawer; }

    // Replaces the timer by one of the new period; a period of 0 or less stops it.
    void SetRefreshPeriod(int milliseconds);
    int GetRefreshPeriod() const { return m_refreshPeriod; }

private:
    void RemoveTimer();

    Controls::CCurveViewer m_viewer;
    CGUICurveOverTimeColorMapDrawer m_drawer;
    System::ITimerProvider* m_timerProvider;
    Core::ICommand* m_timerCommand = nullptr;
    int m_refreshPeriod = 0;
};

} // namespace Tovik::DataModel::GUIWidgets
