#pragma once

#include "core/CharString.h"
#include "gui/dnd/DragDropInterfaces.h"

#include <map>

namespace Tovik::GUI {

class ILightWidget;

// Only the native window of a light-widget tree takes part in the system's drag and drop, so the
// tree is presented to it as one drag source and one drop target. Each picks, from the mouse
// position, the light widget whose source or target is meant and passes the call on with the
// position in that widget's coordinates. The root and the widgets' sources and targets are
// borrowed; the input manager creates these while widgets of the tree need them.
// Window thread only.

// The tree as a drag source: a drag belongs to the source found where it began, until it ends.
class CLightWidgetAdapterDragSource : public virtual IDragDropSource {
public:
    explicit CLightWidgetAdapterDragSource(ILightWidget& root)
        : m_root(&root) {}

    // A drag whose widget leaves the tree ends for it: later calls find no current source.
    void ForgetWidget(const ILightWidget* widget);

    bool CanDragAt(const Core::C2DPoint& point) override;
    Graphics::I2DGraphics* GetDragImage() override;
    void GetDragImagePosition(Core::C2DPoint& position) override;
    bool ProvidesType(const char* type) override;
    int BeginDrag(const Core::C2DPoint& mouseDownPosition, const IMouseEvent& event) override;
    bool SetDragOperation(DragDropOperation operation) override;
    void EndDrag(DragDropOperation operation) override;
    Containers::IConstValueIterator<const char*>* BuildProvidedTypesIterator() const override;
    bool ProvideData(System::IClipboard& destination, const char* type) override;

private:
    IDragDropSource* m_source = nullptr;
    ILightWidget* m_widget = nullptr;
    ILightWidget* m_root;
};

// The tree as a drop target: it lists the data types that the tree's targets take (counted, so a
// type stays listed while any target still takes it) and hands a drag over from one widget's
// target to the next as the mouse moves.
class CLightWidgetAdapterDropTarget : public IDragDropTarget {
public:
    explicit CLightWidgetAdapterDropTarget(ILightWidget& root)
        : m_root(&root) {}

    void AddSupportedType(const char* type);
    void RemoveSupportedType(const char* type);
    // A widget leaving the tree is no longer the current or cached one (it gets no leave).
    void ForgetWidget(const ILightWidget* widget);

    bool CanDropAt(const Core::C2DPoint& point) override;
    Containers::IConstValueIterator<const char*>* BuildSupportedTypesIterator() const override;
    DragDropOperation OnDragEnter(System::IClipboard& data, const IMouseEvent& event,
                                  int allowed) override;
    DragDropOperation OnDragOver(System::IClipboard& data, const IMouseEvent& event,
                                 int allowed) override;
    void OnDragLeave() override;
    DragDropOperation QueryDropOperation(System::IClipboard& data, const IMouseEvent& event,
                                         int allowed) override;
    DragDropOperation OnDrop(System::IClipboard& data, const IMouseEvent& event,
                             int allowed) override;

private:
    // Searches again unless the last search, at the same point, found a target.
    void Refresh(const Core::C2DPoint& point);
    void SearchAt(const Core::C2DPoint& point);
    // The cached target becomes the current one and is entered; none without one.
    DragDropOperation EnterCached(System::IClipboard& data, const IMouseEvent& event, int allowed);
    // Leaves the current target and enters the cached one when they differ; the enter's answer,
    // or none.
    DragDropOperation SwitchToCached(System::IClipboard& data, const IMouseEvent& event,
                                     int allowed);
    void Clear();

    std::map<Core::CCharString, int> m_supportedTypes;
    ILightWidget* m_root;
    IDragDropTarget* m_target = nullptr;
    ILightWidget* m_widget = nullptr;
    bool m_cacheValid = false;
    IDragDropTarget* m_cachedTarget = nullptr;
    ILightWidget* m_cachedWidget = nullptr;
    Core::C2DPoint m_cachedPoint;
};

} // namespace Tovik::GUI
