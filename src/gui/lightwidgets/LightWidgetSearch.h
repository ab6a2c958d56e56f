#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "gui/input/Win32Events.h"

namespace Tovik::GUI {

class ILightWidget;
class IDragDropSource;
class IDragDropTarget;

// Finding the light widget that takes input at a point of a tree. Each search starts at a widget
// with a point in that widget's coordinates and descends from the topmost (last) child down; a
// hidden widget hides its whole subtree, while a disabled or insensitive one only keeps itself from
// answering (its children can still be found). A point on a child's left or top edge belongs to the
// parent. Window thread only.

// The deepest enabled, mouse-sensitive widget hit at the point.
ILightWidget* FindMouseWidgetAt(ILightWidget& from, const Core::C2DPoint& point);
// The same, restricted to widgets that accept the focus.
ILightWidget* FindFocusWidgetAt(ILightWidget& from, const Core::C2DPoint& point);

struct SLightDragSourceHit {
    ILightWidget* widget = nullptr;
    IDragDropSource* source = nullptr;
};
struct SLightDropTargetHit {
    ILightWidget* widget = nullptr;
    IDragDropTarget* target = nullptr;
};
// The deepest enabled widget with a drag source (drop target) that takes a drag (drop) there.
SLightDragSourceHit FindDragSourceAt(ILightWidget& from, const Core::C2DPoint& point);
SLightDropTargetHit FindDropTargetAt(ILightWidget& from, const Core::C2DPoint& point);

// Whether the tree holds a shown, enabled and mouse-sensitive widget; a hidden widget hides its
// subtree.
bool ContainsMouseSensitiveWidget(ILightWidget& root);

// A host position in the widget's coordinates, and a host mouse event as the widget sees it.
Core::C2DPoint ToWidgetPosition(const ILightWidget& widget, const Core::C2DPoint& point);
Private::CTranslatedMouseEvent TranslateForWidget(const ILightWidget& widget,
                                                  const IMouseEvent& event);

// Whether `widget` is `ancestor` or lies below it (false when either is null).
bool IsWidgetOrDescendant(const ILightWidget* widget, const ILightWidget* ancestor);

} // namespace Tovik::GUI
