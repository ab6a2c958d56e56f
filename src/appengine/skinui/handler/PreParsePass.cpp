// The pre-parse pass of the widget elements: before a skin is built, each element marks the
// names of the model objects it will refer to, so that the build publishes an object offered on
// demand (a property, an action, a drop target's "alive") only when something refers to it.
// Nothing is created and every mark succeeds.

#include "appengine/skinui/handler/PreParsePass.h"

#include "appengine/skinui/custom/CustomWidgetElements.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skinui/windows/WindowElements.h"
#include "core/Command.h"
#include "core/text/NamedAttributes.h"

#include <string>

namespace Tovik::AppEngine {

namespace {

using Containers::IConstNamedAttributes;

struct SPreParseRow {
    const char* tags[16];
    // Marked first, by their values.
    const char* marked[6];
    // The drag and drop marks follow.
    bool dragAndDrop = true;
    // Marked after the drag and drop marks.
    const char* markedLast = nullptr;
    // The element's "requires" ids are required and exposed, as for a script.
    bool requiredIds = false;
};

const SPreParseRow kRows[] = {
    {{"IMAGE", "IMAGE_GROUP_BOX", "WIDGET", "WINDOW", "svg"}, {}},
    {{"CANVAS"}, {}, true, nullptr, true},
    {{"TEXT", "TEXT_FIELD", "TEXT_EDIT_BOX", "TOOLTIP"}, {"string_id"}},
    {{"IMAGE_PARAM_BUTTON", "IMAGE_PARAM_TOGGLE_SWITCH", "IMAGE_PARAM_SLIDER", "IMAGE_PARAM_KNOB",
      "IMAGE_PARAM_METER", "IMAGE_PARAM_LINEAR_METER", "INVISIBLE_PARAM_BUTTON",
      "INVISIBLE_PARAM_TOGGLE_SWITCH", "INVISIBLE_PARAM_SLIDER", "INVISIBLE_PARAM_KNOB",
      "PARAM_TEXT", "PARAM_TEXT_CONTROL", "PARAM_TEXT_EDIT_BOX", "PARAM_TOOLTIP",
      "SYSTEM_PARAM_CHECKBOX", "SYSTEM_PARAM_DROPDOWN_LIST"},
     {"param_id"}},
    {{"IMAGE_PARAM_MENU_BUTTON", "INVISIBLE_PARAM_MENU_BUTTON"},
     {"param_id", "display_param_info_id"}},
    {{"XYZ_PARAM_SCRATCH_PAD", "XYZ_IMAGE_PARAM_JOYSTICK", "XYZ_PARAM_CLICK_PAD", "XY_PARAM_PAD"},
     {"x_param_id", "y_param_id", "z_param_id"}},
    {{"XY_ZOOM_SELECT_PAD"},
     {"x_param_id", "y_param_id", "x_zoom_param_id", "y_zoom_param_id", "x_offset_param_id",
      "y_offset_param_id"}},
    {{"RULER", "COLOR_SCALE"}, {"param_info_id"}},
    {{"GRID", "GRID_3D"}, {"x_param_info_id", "y_param_info_id", "z_param_info_id"}},
    {{"CURVE_GRAPH", "CURVE_GRID", "CURVE_XSCALE", "CURVE_YSCALE", "CURVE_OVER_TIME_COLOR_MAP"},
     {"curve_id"}},
    {{"XY_CURVES_GRAPH", "XY_CURVES_3D"}, {"x_curve_id", "y_curve_id"}},
    {{"SURFACE_COLORMAP_2DPLOT", "COLOR_SURFACE_3D"}, {"surface_id"}},
    {{"IMAGE_ACTION_BUTTON", "INVISIBLE_ACTION_BUTTON", "SYSTEM_ACTION_BUTTON"},
     {"action_id", "action", "right_click_action_id"}},
    {{"MENU_ITEM"}, {"action_id", "action", "right_click_action_id"}, true, "checked_param_id"},
    {{"FILE_SELECT_MENU"},
     {"file_path_string_id", "file_name_string_id", "root_path_index_param_id", "checked_param_id"},
     false},
};

const char* const kViewpointProperties[] = {".transform.tx", ".transform.ty", ".transform.tz",
                                            ".transform.rx", ".transform.ry", ".transform.rz"};

// The drag and drop part that most elements share.
void MarkDragAndDrop(CSkinModelFactory& loader, const IConstNamedAttributes& attributes) {
    loader.AddRequiredObjects(attributes.GetAttribute("drag_source_ids"));
    const char* dropTargets = attributes.GetAttribute("drop_target_ids");
    loader.AddRequiredObjects(dropTargets);
    if (!dropTargets)
        return;
    loader.GetRequiredObjects().Expose("alive");
    loader.AddRequiredObjects(attributes.GetAttribute("dropped_file_name_string_ids"));
    loader.AddRequiredObjects(attributes.GetAttribute("dropped_file_path_string_ids"));
}

using PreParseCommand = Core::TIArgReturnCommand<bool, const IConstNamedAttributes&>;

class CRowCommand : public PreParseCommand {
public:
    CRowCommand(CSkinModelFactory& loader, const SPreParseRow& row)
        : m_loader(loader)
        , m_row(row) {}

    bool Execute(const IConstNamedAttributes& attributes) override {
        if (m_row.requiredIds)
            m_loader.PreParseRequiredIds(attributes);
        for (const char* const* name = m_row.marked; name != std::end(m_row.marked) && *name;
             ++name)
            m_loader.RequireAttributeObject(attributes, *name);
        if (m_row.dragAndDrop)
            MarkDragAndDrop(m_loader, attributes);
        if (m_row.markedLast)
            m_loader.RequireAttributeObject(attributes, m_row.markedLast);
        return true;
    }

private:
    CSkinModelFactory& m_loader;
    const SPreParseRow& m_row;
};

// VIEW_3D: a persistent viewpoint refers to the six transform values under the view's id.
class CView3DCommand : public PreParseCommand {
public:
    explicit CView3DCommand(CSkinModelFactory& loader)
        : m_loader(loader) {}

    bool Execute(const IConstNamedAttributes& attributes) override {
        const char* id = attributes.GetAttribute("id");
        if (id && *id && attributes.IsAttributeTrue("persistent_viewpoint")) {
            for (const char* property : kViewpointProperties)
                m_loader.GetRequiredObjects().Expose((std::string(id) + property).c_str());
        }
        MarkDragAndDrop(m_loader, attributes);
        return true;
    }

private:
    CSkinModelFactory& m_loader;
};

// TIML_WIDGET: the drag and drop marks, then the embedded document's names. TIML_WINDOW: the
// same on the attributes its content sub-skin is built from.
class CSubSkinCommand : public PreParseCommand {
public:
    CSubSkinCommand(CSkinModelFactory& loader, CSkinUIElementsHandler& handler, bool window)
        : m_loader(loader)
        , m_handler(handler)
        , m_window(window) {}
    bool Execute(const IConstNamedAttributes& attributes) override {
        if (!m_window)
            return PreParse(attributes);
        Containers::CNamedAttributes content;
        MakeWindowContentAttributes(attributes, content);
        return PreParse(content);
    }

private:
    bool PreParse(const IConstNamedAttributes& attributes) {
        MarkDragAndDrop(m_loader, attributes);
        return PreParseSubSkin(m_handler, attributes);
    }

    CSkinModelFactory& m_loader;
    CSkinUIElementsHandler& m_handler;
    bool m_window;
};

class CRequiresCommand : public PreParseCommand {
public:
    explicit CRequiresCommand(CSkinModelFactory& loader)
        : m_loader(loader) {}
    bool Execute(const IConstNamedAttributes& attributes) override {
        return m_loader.PreParseRequiredIds(attributes);
    }

private:
    CSkinModelFactory& m_loader;
};

// An element of a custom widget tag: the drag and drop marks, then the widget's own names.
class CCustomWidgetPreParseCommand : public PreParseCommand {
public:
    CCustomWidgetPreParseCommand(CSkinModelFactory& loader, const CCustomWidgetFactoryEntry& entry)
        : m_loader(loader)
        , m_entry(entry) {}
    bool Execute(const IConstNamedAttributes& attributes) override {
        MarkDragAndDrop(m_loader, attributes);
        return m_entry.OnCustomWidgetPreParse(attributes);
    }

private:
    CSkinModelFactory& m_loader;
    const CCustomWidgetFactoryEntry& m_entry;
};

} // namespace

void RegisterCustomWidgetPreParse(CSkinParser& parser, CSkinModelFactory& loader,
                                  const CCustomWidgetFactoryEntry& entry) {
    parser.RegisterBeginElementHandler(entry.GetTag(),
                                       new CCustomWidgetPreParseCommand(loader, entry));
}

void RegisterWidgetPreParseHandlers(CSkinParser& parser, CSkinModelFactory& loader,
                                    CSkinUIElementsHandler& handler) {
    for (const SPreParseRow& row : kRows) {
        for (const char* const* tag = row.tags; tag != std::end(row.tags) && *tag; ++tag)
            parser.RegisterBeginElementHandler(*tag, new CRowCommand(loader, row));
    }
    parser.RegisterBeginElementHandler("VIEW_3D", new CView3DCommand(loader));
    parser.RegisterBeginElementHandler("GL_OBJECT_3D", new CRequiresCommand(loader));
    parser.RegisterBeginElementHandler("TIML_WIDGET", new CSubSkinCommand(loader, handler, false));
    parser.RegisterBeginElementHandler("TIML_WINDOW", new CSubSkinCommand(loader, handler, true));
}

} // namespace Tovik::AppEngine
