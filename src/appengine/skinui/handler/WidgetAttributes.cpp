/*
 * Applies the attributes shared by widgets, sizes graphics and fills state images. Light and
 * native widgets first settle their own buffering and drag image, then meet in
 * ApplyCommonWidgetAttributes, which sets plain state, attaches drag and drop, and publishes
 * properties under the element's id. A false result means a refused publication and ends that
 * chain early. Drag and drop objects are handed to the target model as soon as they are created
 * and are connected through link commands. ReadSkinSize and ScaleSkinLength are the common path
 * from a size text to pixels, with -1 meaning no size.
 */
#include "appengine/skinui/handler/SkinUIElementsHandler.h"

#include "appengine/skinui/handler/AttributeRules.h"
#include "appengine/skinui/handler/DragDrop.h"
#include "appengine/skinui/handler/SkinVocabularies.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "appengine/skinui/publish/WidgetEventAdapters.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "core/text/StringUtils.h"
#include "datamodel/info/EnumToText.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/ImageCatalog.h"
#include "graphics/drawing/SharedImageResource.h"
#include "graphics/widgets/opengl/3DObject.h"
#include "gui/WidgetInterfaces.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "gui/windows/Cursor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>

// The attributes every widget of a skin accepts: visibility, focus, mouse sensitivity, cursor,
// opacity, enabled state, buffering, and the properties published for them; the sizes of widget
// graphics and the state images of pushable image widgets.

namespace Tovik::AppEngine {

namespace {

using DataModel::Objects::CParamInfo;

// A finite number of the attribute, else the default.
float ReadFiniteFloat(const Containers::IConstNamedAttributes& attributes, const char* name,
                      float defaultValue) {
    const double value = attributes.GetDoubleAttribute(name, defaultValue);
    // The bound lies well inside the range of float, so the narrowing cannot overflow; NaN and
    // infinity fail the first test.
    return std::isfinite(value) && std::fabs(value) < 1e30 ? static_cast<float>(value)
                                                           : defaultValue;
}

// "<id>.<flag>" (whether the drag or drop is in progress) and "<id>.<operation>" of a
// drag-and-drop role, each when referred; stops at the first refusal.
template <class T>
bool PublishRoleState(CPropertyPublisher& publisher, std::type_identity_t<T>* role,
                      const char* flag, bool (T::*active)() const,
                      Core::IEventProvider& activeChanged, const char* operation,
                      GUI::DragDropOperation (T::*current)() const,
                      Core::IEventProvider& operationChanged) {
    // The role's own type is kept out of deduction, so T comes from the member pointers and a
    // derived capture object converts to the base class that declares them.
    if (const char* name = publisher.GetExposedName(flag)) {
        CParamInfo info(0, 0, 1, 0, name);
        if (!publisher.AddConstParam(
                name, NewConstCaptureValueWrapper<bool>(role, info, active, &activeChanged)))
            return false;
    }
    if (const char* name = publisher.GetExposedName(operation)) {
        CParamInfo info(1, 0, 4, 0, name);
        if (!publisher.AddConstParam(
                name, NewConstCaptureValueWrapper<int>(role, info, current, &operationChanged)))
            return false;
    }
    return true;
}

} // namespace

// Turns a list separated by semicolons into a bit mask, ignoring case and unknown words.
// "Copy;link" gives kDragDropCopy | kDragDropLink, while null or empty text gives 0. Blanks are
// not trimmed, so "copy; move" yields copy alone.
int ReadDragOperations(const char* text) {
    int operations = 0;
    for (const char* entry = text ? text : "";;) {
        const char* end = std::strchr(entry, ';');
        std::string word(entry, end ? static_cast<std::size_t>(end - entry) : std::strlen(entry));
        // The lambda takes unsigned char because std::tolower is undefined for negative values,
        // which a plain char may hold.
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (word == "copy")
            operations |= GUI::kDragDropCopy;
        else if (word == "move")
            operations |= GUI::kDragDropMove;
        else if (word == "link")
            operations |= GUI::kDragDropLink;
        // The test sits after the word is handled, so the last entry, which has no semicolon
        // behind it, is counted too.
        if (!end)
            return operations;
        entry = end + 1;
    }
}

// Reads a size in skin units and drops the fraction, so 12.9 becomes 12. Callers treat -1 as "not
// given", which makes a written -1 the same as a missing attribute.
int ReadSkinSize(const Containers::IConstNamedAttributes& attributes, const char* name) {
    const double value = attributes.GetStrictDoubleAttribute(name, -1.0);
    // Refuses values whose conversion to int would overflow, which the language leaves undefined.
    if (!std::isfinite(value) || value >= 2147483647.0 || value <= -2147483647.0)
        return -1;
    return static_cast<int>(value);
}

// Converts a skin length to pixels, rounding halves away from zero: 5 at scale 1.5 is 7.5 and
// becomes 8, and -5 becomes -8.
int ScaleSkinLength(double length, double scale) {
    const double value = length * scale;
    // True only for NaN, which would pass both limit tests below and reach the cast.
    if (!(value == value))
        return 0;
    // Limiting before the cast keeps it in range, and infinite products end here as well.
    if (value >= kMaxSkinLength)
        return kMaxSkinLength;
    if (value <= -kMaxSkinLength)
        return -kMaxSkinLength;
    return static_cast<int>(value < 0.0 ? value - 0.5 : value + 0.5);
}

// Handles buffering and blending for a light widget, then passes on the widget's own recursive
// graphics as the drag image, so no extra object is needed.
bool CSkinUIElementsHandler::ApplyLightWidgetAttributes(GUI::ILightWidget& widget,
                                                        const Attributes& attributes,
                                                        bool mouseSensitive) {
    // When "buffered" is present it decides alone, even if false; "anti_flicker" counts only in
    // its absence.
    const bool buffered = attributes.GetAttribute("buffered")
                              ? attributes.IsAttributeTrue("buffered")
                              : attributes.IsAttributeTrue("anti_flicker");
    // Buffering is only ever switched on here; a false value leaves the widget's own setting.
    if (buffered)
        widget.SetBuffered(true);
    if (const char* mode = attributes.GetAttribute("blend_mode"))
        widget.SetBlendMode(GetBlendModeFromName(mode));
    return ApplyCommonWidgetAttributes(widget, attributes, mouseSensitive,
                                       &widget.GetRecursiveGraphics());
}

// Settles buffering, update priority and the drag image of a native widget before the common
// attributes.
bool CSkinUIElementsHandler::ApplyNativeWidgetAttributes(GUI::IWidget& widget,
                                                         const Attributes& attributes,
                                                         bool mouseSensitive) {
    const char* offscreen = attributes.GetAttribute("offscreen_type");
    // Any text other than "card" or "none", and a missing attribute, keep 2.
    int buffering = 2;
    if (offscreen && std::strcmp(offscreen, "card") == 0)
        buffering = 1;
    else if (offscreen && std::strcmp(offscreen, "none") == 0)
        buffering = 0;
    widget.SetDoubleBuffered(buffering);
    // Runs after the choice above so that a present but untrue flag switches buffering off even
    // for "card".
    for (const char* name : {"anti_flicker", "buffered"})
        if (attributes.GetAttribute(name) && !attributes.IsAttributeTrue(name))
            widget.SetDoubleBuffered(0);

    // An explicit priority overrides the host's: any text but "high" turns deferred updates off,
    // even where the host's refresh priority is above 1.
    if (const char* priority = attributes.GetAttribute("redraw_priority"))
        widget.SetDeferredUpdate(std::strcmp(priority, "high") == 0);
    else if (m_host->GetRefreshPriority() > 1)
        widget.SetDeferredUpdate(true);
    Graphics::I2DGraphics* dragImage = nullptr;
    if (attributes.GetAttribute("drag_source_ids")) {
        // Created just for drag sources and handed to the target model, so nothing here deletes
        // it; the pointer is then lent to the drag source.
        auto* image = new CRecursiveWidgetGraphics(widget);
        HandOverObject(m_modelLoader.GetTargetModel(), image);
        dragImage = image;
    }
    return ApplyCommonWidgetAttributes(widget, attributes, mouseSensitive, dragImage);
}

// Sets the state of the widget first and publishes afterwards, so that published infos can start
// from values already applied. Returns false at the first refusal that ends the sequence, which
// leaves the later properties unpublished.
bool CSkinUIElementsHandler::ApplyCommonWidgetAttributes(GUI::IWidgetBase& widget,
                                                         const Attributes& attributes,
                                                         bool mouseSensitive,
                                                         Graphics::I2DGraphics* dragImage) {
    // The cursor is destroyed at the end of this if statement, so SetCursor receives it on loan.
    if (std::unique_ptr<GUI::CCursor> cursor{GetCursorAttribute(attributes)})
        widget.SetCursor(cursor.get());
    widget.SetVisible(!attributes.IsAttributeFalse("visible"));
    // Set only when the attribute exists, so that the widget type's own default survives;
    // "accept_focus" follows the same rule.
    if (attributes.GetAttribute("auto_focus"))
        widget.SetAutoFocus(!attributes.IsAttributeFalse("auto_focus"));
    if (attributes.GetAttribute("accept_focus"))
        widget.SetAcceptFocus(!attributes.IsAttributeFalse("accept_focus"));
    // Decides the default: a widget meant for the mouse, or one that can be dragged, is sensitive
    // unless told otherwise, and the rest must ask for it.
    if (mouseSensitive || attributes.GetAttribute("drag_source_ids"))
        widget.SetMouseSensitive(!attributes.IsAttributeFalse("mouse_sensitive"));
    else
        widget.SetMouseSensitive(attributes.IsAttributeTrue("mouse_sensitive"));

    bool result = m_modelLoader.ExposeEnabled(widget, attributes, nullptr);

    // Applied before the result is checked, so the opacity takes effect even when publishing the
    // enabled state was refused.
    if (double opacity = 1.0; ReadOpacity(attributes, opacity))
        widget.SetOpacity(static_cast<float>(opacity));
    if (!result)
        return false;

    CPropertyPublisher publisher(m_modelLoader, attributes);
    if (const char* ids = attributes.GetAttribute("drag_source_ids");
        !Core::StringUtils::IsEmpty(ids))
        result = ApplyDragSource(widget, attributes, publisher, dragImage, ids);
    // Presence is enough here, so an empty "drop_target_ids" still creates a target, whereas an
    // empty "drag_source_ids" creates no source.
    if (result && attributes.GetAttribute("drop_target_ids"))
        result = ApplyDropTarget(widget, attributes, publisher);
    if (!result)
        return false;
    // Published names are built on the id, so without one the work is done and counts as success.
    if (!publisher.GetId())
        return true;
    // Published as a constant parameter, since whether the mouse is over the widget can be
    // observed but not set.
    if (const char* name = publisher.GetExposedName("mouse_over")) {
        CParamInfo info(0, 0, 1, 0, name);
        result = publisher.AddConstParam(
            name, NewConstCaptureValueWrapper<bool>(&widget, info, &GUI::IWidgetBase::IsMouseOver,
                                                    &widget.GetMouseOverChangedEvent()));
    }
    if (result)
        result = PublishWidgetInputEvents(publisher, widget, GetScale());
    if (result) {
        if (const char* name = publisher.GetExposedName("focus")) {
            CParamInfo info(0, 0, 1, 0, name);
            // The refusal of an info attribute does not keep the parameter from being added;
            // AddParam runs first and the two results are then joined. The opacity below does the
            // same.
            result = publisher.ApplyInfoAttributes(info, "focus");
            result = publisher.AddParam(
                         name, NewCaptureValueWrapper<bool>(&widget, info, &GUI::IObject::HasFocus,
                                                            &GUI::IObject::SetFocus,
                                                            &widget.GetFocusChangedEvent())) &&
                     result;
        }
    }
    if (result) {
        if (const char* name = publisher.GetExposedName("opacity")) {
            // Takes the opacity from the widget, which by now includes the value set from the
            // attribute.
            CParamInfo info(2, 0, 1, widget.GetOpacity(), name);
            result = publisher.ApplyInfoAttributes(info, "opacity");
            result = publisher.AddParam(name, NewCaptureValueWrapper<float>(
                                                  &widget, info, &GUI::IObject::GetOpacity,
                                                  &GUI::IObject::SetOpacity,
                                                  &widget.GetOpacityChangedEvent())) &&
                     result;
        }
    }
    return result;
}

// Makes the widget a drag source. It works without an id too; the id matters only for publishing
// the enabled and dragging state.
bool CSkinUIElementsHandler::ApplyDragSource(GUI::IWidgetBase& widget, const Attributes& attributes,
                                             CPropertyPublisher& publisher,
                                             Graphics::I2DGraphics* dragImage, const char* ids) {
    ISkinModel& model = m_modelLoader.GetTargetModel();
    auto* source = new CModelDragSourceCapture();
    // Handing the object over straight after creation means that no later return can leak it.
    HandOverObject(model, source);
    model.AddDisconnectableObject(source, false);
    // Without the attribute the source keeps its own default operations; an empty text sets none.
    if (const char* operations = attributes.GetAttribute("drag_operations"))
        source->SetAllowedOperations(ReadDragOperations(operations));
    // For a native widget this image exists whenever the code gets here, because it is created if
    // the attribute is merely present, while this method also needs ids that are not empty.
    source->SetDragImage(dragImage);
    m_host->AddCaptureSource(source);
    // The ids are not looked up here but passed to a link command, which receives the source, this
    // handler and the widget by reference.
    m_modelLoader.AddLinkCommand(new CDragSourcesConnect(
        *source, *this, widget, ids, attributes.GetAttribute("drag_applicative_types"),
        attributes.GetAttribute("drag_context"),
        !attributes.IsAttributeFalse("reset_drag_source_on_move")));
    if (!publisher.GetId())
        return true;
    // The short circuit leaves the dragging state unpublished when the enabled state is refused.
    return m_modelLoader.ExposeEnabled(*source, attributes, "drag_") &&
           PublishRoleState(publisher, source, "dragging", &GUI::CDragDropSourceBase::IsDragging,
                            source->GetDraggingChangedEvent(), "drag_operation",
                            &GUI::CDragDropSourceBase::GetDragOperation,
                            source->GetDragOperationChangedEvent());
}

// The counterpart of ApplyDragSource for drops: the target is handed to the model, registered with
// the host and connected by a link command. It adds a "dropped" event to the published state.
bool CSkinUIElementsHandler::ApplyDropTarget(GUI::IWidgetBase& widget, const Attributes& attributes,
                                             CPropertyPublisher& publisher) {
    ISkinModel& model = m_modelLoader.GetTargetModel();
    auto* target = new CModelDropTargetCapture();
    HandOverObject(model, target);
    model.AddDisconnectableObject(target, false);
    m_host->AddCaptureSource(target);
    // Turns a missing attribute into an empty text, so no field below is built from null.
    auto text = [&attributes](const char* name) {
        const char* value = attributes.GetAttribute(name);
        return Core::CCharString(value ? value : "");
    };
    SDropTargetTexts texts;
    texts.ids = text("drop_target_ids");
    texts.fileTypes = text("drop_file_types");
    texts.applicativeTypes = text("drop_applicative_types");
    texts.context = text("drop_context");
    texts.fileNameStringIds = text("dropped_file_name_string_ids");
    texts.filePathStringIds = text("dropped_file_path_string_ids");
    texts.fileRootPaths = text("dropped_file_root_paths");
    m_modelLoader.AddLinkCommand(new CDropTargetsConnect(texts, *target, *this, widget));
    if (!publisher.GetId())
        return true;
    bool result =
        m_modelLoader.ExposeEnabled(*target, attributes, "drop_") &&
        PublishRoleState(publisher, target, "dropping", &GUI::CDragDropTargetBase::IsDropping,
                         target->GetDroppingChangedEvent(), "drop_operation",
                         &GUI::CDragDropTargetBase::GetDropOperation,
                         target->GetDropOperationChangedEvent());
    if (result) {
        if (const char* name = publisher.GetExposedName("dropped"))
            result = publisher.AddEvent(name, &target->GetDroppedEvent());
    }
    return result;
}

// Resizes graphics to the given dimensions, scaled. A missing dimension keeps its current value
// unscaled, which is where it differs from ApplySystemWidgetSize.
bool CSkinUIElementsHandler::ApplyGraphicsSize(Graphics::I2DSize& graphics,
                                               const Attributes& attributes) {
    const int width = ReadSkinSize(attributes, "width");
    const int height = ReadSkinSize(attributes, "height");
    Core::C2DSize size = graphics.GetSize();
    const double scale = GetScale();
    if (width != -1)
        size.width = ScaleSkinLength(width, scale);
    if (height != -1)
        size.height = ScaleSkinLength(height, scale);
    graphics.SetSize(size);
    return true;
}

// Scales both dimensions, the widget's current one included where none is given. At scale 2, a 100
// x 20 widget with a width of 50 becomes 100 x 40, where ApplyGraphicsSize would give 100 x 20. A
// second call would scale a missing dimension again, so call it once per widget.
bool CSkinUIElementsHandler::ApplySystemWidgetSize(Graphics::I2DSize& widget,
                                                   const Attributes& attributes) {
    const int width = ReadSkinSize(attributes, "width");
    const int height = ReadSkinSize(attributes, "height");
    const Core::C2DSize current = widget.GetSize();
    const double scale = GetScale();
    widget.SetSize(Core::C2DSize(ScaleSkinLength(width != -1 ? width : current.width, scale),
                                 ScaleSkinLength(height != -1 ? height : current.height, scale)));
    return true;
}

void CSkinUIElementsHandler::ApplyStateImages(Graphics::CImageCatalog& catalog,
                                              const Attributes& attributes) {
    struct SState {
        const char* suffix;
        int index;
    };
    // Pairs each attribute suffix with its slot in the catalog; the plain "image" has no suffix
    // and goes to slot 1. The slots do not follow the order of the list.
    constexpr SState kStates[] = {
        {nullptr, 1}, {"_disabled", 0}, {"_hover", 3}, {"_focus", 2}, {"_pushed", 4}};
    for (const SState& state : kStates) {
        CSkinParser::NameParts parts;
        parts.SetSize(state.suffix ? 2 : 1, false);
        parts[0] = "image";
        if (state.suffix)
            parts[1] = state.suffix;
        // Reset for each state, so a state without an image cannot pick up the previous one.
        Graphics::ISharedImageResource* image = nullptr;
        Graphics::I2DDrawer* mouseMask = nullptr;
        LoadImageAttribute(attributes, parts, image, mouseMask);
        // The mask goes to the catalog only along with an image. If the image is missing, the mask
        // has no taker and is deleted here; deleting null does nothing.
        if (image)
            catalog.SetNormalImage(state.index, image, mouseMask);
        else
            delete mouseMask;
    }
}

// Applies opacity, visibility and position to a 3D object and publishes the first two. Unlike the
// common widget attributes, a refused opacity does not stop "visible" from being published.
bool CSkinUIElementsHandler::Apply3DObjectAttributes(GUI::OpenGL::I3DObject& object,
                                                     const Attributes& attributes) {
    // Unusable numbers become 1 before the clamp, which would let NaN through; 1.7 becomes 1 and
    // -0.2 becomes 0.
    object.SetOpacity(std::clamp(ReadFiniteFloat(attributes, "opacity", 1.0f), 0.0f, 1.0f));
    object.SetVisible(!attributes.IsAttributeFalse("visible"));
    // A missing coordinate is set to 0 and does not keep the object's current one.
    object.SetPosition(ReadFiniteFloat(attributes, "x_position", 0.0f),
                       ReadFiniteFloat(attributes, "y_position", 0.0f),
                       ReadFiniteFloat(attributes, "z_position", 0.0f));

    CPropertyPublisher publisher(m_modelLoader, attributes);
    bool result = true;
    if (const char* name = publisher.GetExposedName("opacity")) {
        CParamInfo info(2, 0, 1, object.GetOpacity(), name);
        bool published = publisher.ApplyInfoAttributes(info, "opacity");
        published = publisher.AddParam(name, NewCaptureValueWrapper<float>(
                                                 &object, info, &GUI::OpenGL::I3DObject::GetOpacity,
                                                 &GUI::OpenGL::I3DObject::SetOpacity,
                                                 &object.GetChangedEvent())) &&
                    published;
        result = published;
    }
    if (const char* name = publisher.GetExposedName("visible")) {
        CParamInfo info(0, 0, 1, object.IsVisible() ? 1 : 0, name);
        // The texts stand in value order, so 0 reads "false" and 1 reads "true".
        info.SetValueToText(new DataModel::Objects::CEnumToText("false;true", 0), true);
        bool published = publisher.ApplyInfoAttributes(info, "visible");
        published = publisher.AddParam(name, NewCaptureValueWrapper<bool>(
                                                 &object, info, &GUI::OpenGL::I3DObject::IsVisible,
                                                 &GUI::OpenGL::I3DObject::SetVisible,
                                                 &object.GetChangedEvent())) &&
                    published;
        // Joined with the earlier result, so that a refused opacity is still reported.
        result = published && result;
    }
    return result;
}

} // namespace Tovik::AppEngine
