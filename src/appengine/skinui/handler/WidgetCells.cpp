// The layout cells of widget elements: every widget a skin element creates takes its place in
// the layout tree through a cell around it, which also offers the widget's visibility to the
// skin as "<id>.visible".

#include "appengine/skinui/handler/SkinUIElementsHandler.h"

#include "appengine/skinui/handler/AttributeRules.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/wrappers/ValueConverter.h"
#include "gui/WidgetInterfaces.h"
#include "gui/layout/LightWidgetLayoutCell.h"
#include "gui/layout/WidgetLayoutCell.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"

#include <cmath>

namespace Tovik::AppEngine {

namespace {

using Attributes = Containers::IConstNamedAttributes;

// A side of the widget in skin units; 0 when the scale is not above 0 (no division by it).
int ToSkinUnits(int pixels, double scale) {
    if (!(scale > 0.0))
        return 0;
    return DataModel::SaturatingTruncate<int>(std::round(pixels / scale), 0.0);
}

// Publishes "<id>.visible" over the cell: shown while both visible and displayed.
bool PublishVisible(CSkinModelFactory& loader, const Attributes& attributes,
                    GUI::CObjectLayoutCell& cell) {
    CPropertyPublisher publisher(loader, attributes);
    const char* name = publisher.GetExposedName("visible");
    if (!name)
        return true;
    DataModel::Objects::CParamInfo info(2, 0, 0, 0);
    info.SetName(name);
    bool result = publisher.ApplyInfoAttributes(info, "visible");
    info.SetValueToText(new DataModel::Objects::CEnumToText("Hide;Show"), true);
    info.SetMin(0);
    info.SetMax(1);
    info.SetDefault(cell.IsWidgetVisible() ? 1 : 0);
    info.SetType(0);
    result &= publisher.AddParam(
        name, NewCaptureValueWrapper<bool>(&cell, info, &GUI::CObjectLayoutCell::IsWidgetVisible,
                                           &GUI::CObjectLayoutCell::SetWidgetVisible));
    return result;
}

// The steps both kinds of cells share once the cell exists; false when its attributes, its
// insertion or its publication failed.
bool SetUpWidgetCell(CSkinUIElementsHandler& handler, GUI::CObjectLayoutCell& cell,
                     const GUI::IObject& widget, const Attributes& attributes, bool autoSize,
                     bool widthFromWidget, bool heightFromWidget) {
    if (autoSize) {
        cell.SetAutoWidth(attributes.GetDoubleAttribute("width", -1) == -1);
        cell.SetAutoHeight(attributes.GetDoubleAttribute("height", -1) == -1);
    }
    if (widthFromWidget || heightFromWidget) {
        const double scale = handler.GetScale();
        const Core::C2DSize size = widget.GetSize();
        if (widthFromWidget)
            cell.SetCellWidth(ToSkinUnits(size.width, scale));
        if (heightFromWidget)
            cell.SetCellHeight(ToSkinUnits(size.height, scale));
    }
    if (attributes.IsAttributeTrue("enable_resize"))
        cell.SetFollowWidgetSize(true);
    bool placed = handler.ApplyGroupLayoutAttributes(cell, attributes);
    placed = handler.InsertLayoutCell(&cell, attributes) && placed;
    return placed && PublishVisible(handler.GetModelLoader(), attributes, cell);
}

// The cell TCell around the widget; null for no widget and when the set-up failed (the cell
// then stays with the parent it was inserted into).
template <class TCell, class TWidget>
TCell* CreateCell(CSkinUIElementsHandler& handler, TWidget* widget, const Attributes& attributes,
                  bool autoSize, bool widthFromWidget, bool heightFromWidget) {
    if (!widget)
        return nullptr;
    const SMargins margins = ReadMargins(attributes);
    auto* cell =
        new TCell(*widget, margins.h, margins.v, margins.spacing, ReadLayoutType(attributes));
    return SetUpWidgetCell(handler, *cell, *widget, attributes, autoSize, widthFromWidget,
                           heightFromWidget)
               ? cell
               : nullptr;
}

} // namespace

GUI::CLightWidgetLayoutCell*
CSkinUIElementsHandler::CreateLightWidgetCell(GUI::ILightWidget* widget,
                                              const Attributes& attributes, bool autoSize,
                                              bool widthFromWidget, bool heightFromWidget) {
    return CreateCell<GUI::CLightWidgetLayoutCell>(*this, widget, attributes, autoSize,
                                                   widthFromWidget, heightFromWidget);
}

GUI::CWidgetLayoutCell* CSkinUIElementsHandler::CreateWidgetCell(GUI::IWidget* widget,
                                                                 const Attributes& attributes,
                                                                 bool autoSize,
                                                                 bool widthFromWidget,
                                                                 bool heightFromWidget) {
    return CreateCell<GUI::CWidgetLayoutCell>(*this, widget, attributes, autoSize, widthFromWidget,
                                              heightFromWidget);
}

} // namespace Tovik::AppEngine
