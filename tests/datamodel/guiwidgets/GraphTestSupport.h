#pragma once

#include "core/Command.h"
#include "graphics/drawing/Graphics2D.h"

namespace Tovik::DataModel::GUIWidgets {

// Counts the redraw requests of a graphics and the notifications of a plain event.
struct SRedrawCounter : Core::TIArgCommand<const Core::C2DRectangle&>, Core::ICommand {
    void Execute(const Core::C2DRectangle&) override { ++redraws; }
    void Execute() override { ++notifications; }
    int redraws = 0;
    int notifications = 0;
};

} // namespace Tovik::DataModel::GUIWidgets
