#pragma once

#include "core/Command.h"
#include "datamodel/capture/CaptureCurve.h"
#include "graphics/drawing/Graphics2D.h"
#include "math/functions/UnaryFunctions.h"

namespace Tovik::DataModel::GUIWidgets {

// Counts the redraw requests of a graphics and the notifications of a plain event.
struct SRedrawCounter : Core::TIArgCommand<const Core::C2DRectangle&>, Core::ICommand {
    void Execute(const Core::C2DRectangle&) override { ++redraws; }
    void Execute() override { ++notifications; }
    int redraws = 0;
    int notifications = 0;
};

// y = x² over 0..1 on both axes.
struct CSquareCurve : Objects::CCaptureCurve {
    CSquareCurve()
        : CCaptureCurve(&Math::GetSquareFunction(), false) {
        m_info.SetXInfo(Objects::CParamInfo(2, 0, 1));
        m_info.SetYInfo(Objects::CParamInfo(2, 0, 1));
    }
};

} // namespace Tovik::DataModel::GUIWidgets
