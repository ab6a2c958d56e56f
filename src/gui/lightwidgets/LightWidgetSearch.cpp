/*
 * Answers which light widget takes a click, the focus, a drag or a drop at a point through one
 * depth-first descent, Search, that varies only in the test it is given. Each step moves the point
 * into the child's coordinates, and the first hit ends the search. A hit carries the widget with
 * what was found in it, and the public functions unpack it. The rest scan the tree without a
 * point, convert host positions or climb the parent chain; nothing is kept between calls.
 */
#include "gui/lightwidgets/LightWidgetSearch.h"

#include "gui/lightwidgets/LightWidgetInterfaces.h"

#include <memory>
#include <vector>

namespace Tovik::GUI {

namespace {

using ChildrenIterator = std::unique_ptr<Containers::IIterator<ILightWidget>>;

// Copies the child pointers so that Search can walk them backwards; a null iterator counts as no
// children.
std::vector<ILightWidget*> ChildrenOf(ILightWidget& widget) {
    std::vector<ILightWidget*> children;
    ChildrenIterator it(widget.CreateChildrenIterator());
    if (it)
        for (it->First(); !it->IsEnd(); it->Next())
            children.push_back(it->GetCurrent());
    return children;
}

// Both bounds are exclusive: a child at x 10 with width 20 takes x 11 to 29, while 10 and 30 fall
// outside it.
bool StrictlyInside(const ILightWidget& child, const Core::C2DPoint& point) {
    const Core::C2DPoint origin = child.GetPosition();
    const Core::C2DSize size = child.GetSize();
    return point.x > origin.x && point.x < origin.x + size.width && point.y > origin.y &&
           point.y < origin.y + size.height;
}

// The shared descent; `test` answers for one widget at a point in its own coordinates.
template <class Hit, class Test>
Hit Search(ILightWidget& widget, const Core::C2DPoint& point, const Test& test) {
    if (!widget.IsShown())
        return {};
    const std::vector<ILightWidget*> children = ChildrenOf(widget);
    // Children are drawn in iterator order, so the last one lies on top and must be asked first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        ILightWidget& child = **it;
        if (!child.IsShown() || !StrictlyInside(child, point))
            continue;
        const Core::C2DPoint origin = child.GetPosition();
        // For a child at (30, 10), the point (50, 25) becomes (20, 15). An empty hit does not end
        // the loop: a sibling lying underneath may still answer.
        const Hit hit = Search<Hit>(child, {point.x - origin.x, point.y - origin.y}, test);
        if (hit)
            return hit;
    }
    // Reached only when no child answered, which makes the deepest widget win over its ancestors.
    return test(widget, point);
}

struct SWidgetHit {
    ILightWidget* widget = nullptr;
    explicit operator bool() const { return widget != nullptr; }
};
template <class Found>
struct SPairHit {
    ILightWidget* widget = nullptr;
    Found* found = nullptr;
    // Looks at the found object alone, as the tests below fill in the widget even when it has no
    // source or target there.
    explicit operator bool() const { return found != nullptr; }
};

SWidgetHit FindWidget(ILightWidget& from, const Core::C2DPoint& point, bool needsFocus) {
    return Search<SWidgetHit>(from, point, [needsFocus](ILightWidget& w, const Core::C2DPoint& p) {
        const bool answers = w.IsEnabled() && w.IsMouseSensitive() &&
                             (!needsFocus || w.AcceptsFocus()) && w.HitTest(p);
        return SWidgetHit{answers ? &w : nullptr};
    });
}

} // namespace

ILightWidget* FindMouseWidgetAt(ILightWidget& from, const Core::C2DPoint& point) {
    return FindWidget(from, point, false).widget;
}

ILightWidget* FindFocusWidgetAt(ILightWidget& from, const Core::C2DPoint& point) {
    return FindWidget(from, point, true).widget;
}

SLightDragSourceHit FindDragSourceAt(ILightWidget& from, const Core::C2DPoint& point) {
    using Hit = SPairHit<IDragDropSource>;
    const Hit hit = Search<Hit>(from, point, [](ILightWidget& w, const Core::C2DPoint& p) {
        return w.IsEnabled() ? Hit{&w, w.GetDragSourceAt(p)} : Hit{};
    });
    return hit ? SLightDragSourceHit{hit.widget, hit.found} : SLightDragSourceHit{};
}

SLightDropTargetHit FindDropTargetAt(ILightWidget& from, const Core::C2DPoint& point) {
    using Hit = SPairHit<IDragDropTarget>;
    const Hit hit = Search<Hit>(from, point, [](ILightWidget& w, const Core::C2DPoint& p) {
        return w.IsEnabled() ? Hit{&w, w.GetDropTargetAt(p)} : Hit{};
    });
    return hit ? SLightDropTargetHit{hit.widget, hit.found} : SLightDropTargetHit{};
}

bool ContainsMouseSensitiveWidget(ILightWidget& root) {
    if (!root.IsShown())
        return false;
    if (root.IsEnabled() && root.IsMouseSensitive())
        return true;
    for (ILightWidget* child : ChildrenOf(root))
        if (ContainsMouseSensitiveWidget(*child))
            return true;
    return false;
}

Core::C2DPoint ToWidgetPosition(const ILightWidget& widget, const Core::C2DPoint& point) {
    const Core::C2DPoint origin = widget.GetPositionInHost();
    return {point.x - origin.x, point.y - origin.y};
}

Private::CTranslatedMouseEvent TranslateForWidget(const ILightWidget& widget,
                                                  const IMouseEvent& event) {
    Private::CTranslatedMouseEvent translated(event);
    const Core::C2DPoint origin = widget.GetPositionInHost();
    translated.SetOffset({-origin.x, -origin.y});
    return translated;
}

bool IsWidgetOrDescendant(const ILightWidget* widget, const ILightWidget* ancestor) {
    if (ancestor == nullptr)
        return false;
    for (; widget != nullptr; widget = widget->GetParent())
        if (widget == ancestor)
            return true;
    return false;
}

} // namespace Tovik::GUI
