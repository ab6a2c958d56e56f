// The root of a collection item's widget content: what the skin root does for a skin, without a
// skin widget, so that the item's widgets continue the container its collection stood in.

#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "appengine/skinui/widget/SkinWidgetOpenList.h"
#include "layout/LayoutCellInterfaces.h"

namespace Tovik::AppEngine {

bool CSkinUIElementsHandler::StartItemRoot(const Attributes& attributes, bool prototype) {
    Layout::ILayoutCell* container = GetInitialState().rootLayoutParent;
    SetTopLevelRoot(container == nullptr);
    const bool result = m_modelLoader.ApplyModelOptions(attributes, prototype);

    // The item's own open list collects the open commands of its widgets; the end of the build
    // links it into the list of the skin the collection stands in, so the item's widgets open
    // with that skin and their commands go with the item.
    ISkinWidgetOpenList& list = m_host->GetWidgetOpenList();
    list.SetEnabled(false);
    if (!prototype)
        PushOpenList(&list);
    if (m_parent)
        m_host->SetRefreshPriority(m_parent->GetRefreshPriority());
    // The end of the build shows the container as it is now: an item never shows a container
    // the skin keeps hidden.
    if (container)
        SetShowOnOpen(container->IsDisplayed());

    OpenScope();
    PushElementStyle(attributes, IsTopLevelRoot());
    return result;
}

bool CSkinUIElementsHandler::EndItemRoot() {
    CloseScope();
    return PostOpen();
}

} // namespace Tovik::AppEngine
