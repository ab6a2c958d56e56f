#include "appengine/skinui/handler/AttributeRules.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "core/log/MessageLog.h"
#include "datamodel/wrappers/ValueConverter.h"
#include "layout/GroupLayoutCell.h"
#include "layout/TableLayoutCell.h"

// The elements that arrange others without drawing: COLUMN, ROW, LAYER_STACK and CELL (a group
// cell), TABLE and its TABLE_ROW children. Each registers with the element handler when the
// library loads; the common end closes what the begin pushed (the style levels, the layout
// parent, the table), so none needs an end of its own.

namespace Tovik::AppEngine {

namespace {

using Attributes = CSkinUIElementsHandler::Attributes;

bool HasText(const char* text) {
    return text && *text;
}

// A requested size in whole units, within the lengths a skin can give; a text that is not
// entirely a number requests 0.
int ReadRequestedSide(const Attributes& attributes, const char* name) {
    return ScaleSkinLength(
        DataModel::SaturatingTruncate<int>(attributes.GetStrictDoubleAttribute(name, 0.0), 0.0),
        1.0);
}

struct CLayoutElementsRegistration {
    CLayoutElementsRegistration() {
        const struct {
            const char* tag;
            int type;
        } groups[] = {{"COLUMN", Layout::kVerticalLayout},
                      {"ROW", Layout::kHorizontalLayout},
                      {"LAYER_STACK", Layout::kStackLayout}};
        for (const auto& group : groups) {
            const int type = group.type;
            CSkinUIElementsHandler::RegisterElement(
                group.tag, [type](CSkinUIElementsHandler& handler, const Attributes& attributes) {
                    return handler.CreateGroupLayout(attributes, type);
                });
        }
        CSkinUIElementsHandler::RegisterElement(
            "CELL", [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
                return handler.CreateGroupLayout(attributes, ReadLayoutType(attributes));
            });
        CSkinUIElementsHandler::RegisterElement(
            "TABLE", [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
                return handler.CreateTable(attributes);
            });
        CSkinUIElementsHandler::RegisterElement(
            "TABLE_ROW", [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
                return handler.AddTableRow(attributes);
            });
    }
};
const CLayoutElementsRegistration g_layoutElementsRegistration;

} // namespace

bool CSkinUIElementsHandler::CreateGroupLayout(const Attributes& attributes, int layoutType) {
    // Its failure (an invalid "scaling") is the cell attributes' failure too.
    PushElementStyle(attributes, false);
    const SMargins margins = ReadMargins(attributes);
    auto* cell = new Layout::CGroupLayoutCell(ReadRequestedSide(attributes, "width"),
                                              ReadRequestedSide(attributes, "height"), margins.h,
                                              margins.v, margins.spacing, layoutType);
    const bool applied = ApplyGroupLayoutAttributes(*cell, attributes);
    // Any width text turns the automatic width off: a percentage then sizes the cell by the
    // ratio that its placement options keep.
    cell->SetAutoWidth(!HasText(attributes.GetAttribute("width")));
    cell->SetAutoHeight(!HasText(attributes.GetAttribute("height")));
    const bool inserted = InsertLayoutCell(cell, attributes);
    return applied && inserted;
}

bool CSkinUIElementsHandler::CreateTable(const Attributes& attributes) {
    PushElementStyle(attributes, false);
    const SMargins margins = ReadMargins(attributes);
    const int hSpacing = ReadSkinLength(attributes, "h_spacing", -1);
    const int vSpacing = ReadSkinLength(attributes, "v_spacing", -1);
    auto* table = new Layout::CTableLayoutCell(0, 0, margins.h, margins.v,
                                               hSpacing == -1 ? margins.spacing : hSpacing,
                                               vSpacing == -1 ? margins.spacing : vSpacing);
    PushTable(table);
    // Only the insertion decides the result: a table whose properties could not all be
    // published still lays its rows out.
    ApplyGroupCellAttributes(*table, attributes);
    const int width = ReadSkinLength(attributes, "width", -1);
    const int height = ReadSkinLength(attributes, "height", -1);
    table->SetAutoWidth(width == -1);
    table->SetAutoHeight(height == -1);
    table->SetCellSize({width, height});
    return InsertLayoutCell(table, attributes);
}

bool CSkinUIElementsHandler::AddTableRow(const Attributes& attributes) {
    PushElementStyle(attributes, false);
    auto* table = dynamic_cast<Layout::CTableLayoutCell*>(GetCurrentTable());
    if (!table) {
        if (m_log)
            m_log->LogMessage(0, "Cannot TABLE_ROW element outside a TABLE element.", 0);
        return false;
    }
    Layout::CTableLayoutCell::CRowOptions options;
    if (const char* text = attributes.GetAttribute("height")) {
        double ratio = 0.0;
        if (ReadPercentage(text, ratio))
            options.heightRatio = static_cast<float>(ratio);
        else
            options.height = ScaleSkinLength(ReadLeadingInt(text, -1), 1.0);
    }
    options.flex = attributes.GetFloatAttribute("flex", 0.0f);
    table->AddRow(options);
    // A row added straight into a table that an outer build owns belongs to this skin.
    if (table == m_initialState.table)
        if (Layout::ITableLayoutRow* row = table->GetCurrentRow())
            m_host->AddRootTableRow(row);
    return true;
}

} // namespace Tovik::AppEngine
