#pragma once

#include "appengine/skinui/actions/ObjectFileActions.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/Disconnect.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/Forward.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/dnd/DragDropBase.h"

#include <vector>

namespace Tovik::GUI {
class IWidget;
class IWidgetBase;
} // namespace Tovik::GUI

namespace Tovik::AppEngine {

class CSkinUIElementsHandler;
class ISkinModel;

// The drag-and-drop roles of a skin widget: the source offers the data of the model objects it
// was bound to, the target hands dropped data to its receivers. Both are captures (a gesture of
// the skin while a drag or a drop is in progress) and disconnectable: once bound to their widget
// they leave it when the skin model disconnects, before anything is destroyed. The skin model
// owns them. GUI thread of the skin.
class CModelDragSourceCapture : public GUI::CDragDropSourceBase,
                                public Core::CCapture,
                                public virtual Core::IDisconnect {
public:
    // Registers with the widget (once bound); false when the widget refuses.
    bool AttachToWidget(GUI::IWidgetBase& widget);
    GUI::IWidgetBase* GetWidget() const { return m_widget; }

    int BeginDrag(const Core::C2DPoint& mouseDownPosition, const GUI::IMouseEvent& event) override;
    void EndDrag(GUI::DragDropOperation operation) override;
    void Disconnect() override;

private:
    GUI::IWidgetBase* m_widget = nullptr;
};

class CModelDropTargetCapture : public Core::CCapture,
                                public GUI::CDragDropTargetBase,
                                public virtual Core::IDisconnect {
public:
    bool AttachToWidget(GUI::IWidgetBase& widget);
    // An object that receives this target's drops (so that a move onto it keeps it).
    void AddTargetObject(Runtime::IDynamicObject* object) { m_objects.push_back(object); }
    // The object left the model: it is no longer one of this target's.
    void RemoveTargetObject(const Runtime::IDynamicObject* object);

    GUI::DragDropOperation OnDragEnter(System::IClipboard& data, const GUI::IMouseEvent& event,
                                       int allowed) override;
    void OnDragLeave() override;
    GUI::DragDropOperation QueryDropOperation(System::IClipboard& data,
                                              const GUI::IMouseEvent& event, int allowed) override;
    GUI::DragDropOperation OnDrop(System::IClipboard& data, const GUI::IMouseEvent& event,
                                  int allowed) override;
    void Disconnect() override;

private:
    std::vector<Runtime::IDynamicObject*> m_objects;
    GUI::IWidgetBase* m_widget = nullptr;
};

// Run after a completed move: puts the dragged object back to its defaults, as one gesture of
// the object, with the skin model disabled meanwhile. A move whose drop landed on the object
// itself or on the source's own widget resets nothing (the data never left).
class CCleanupCb : public Core::ICommand {
public:
    CCleanupCb(Runtime::IDynamicObject& object, ISkinModel& model,
               const CModelDragSourceCapture& source)
        : m_object(&object)
        , m_model(model)
        , m_source(source) {}
    void Execute() override;
    // The object left the model: a later move resets nothing.
    void Forget() { m_object = nullptr; }

private:
    Runtime::IDynamicObject* m_object;
    ISkinModel& m_model;
    const CModelDragSourceCapture& m_source;
};

// Binds a drag source, at the model's link step, to the objects of "drag_source_ids".
class CDragSourcesConnect : public Core::TIReturnCommand<bool> {
public:
    CDragSourcesConnect(CModelDragSourceCapture& source, CSkinUIElementsHandler& handler,
                        GUI::IWidgetBase& widget, const char* ids, const char* applicativeTypes,
                        const char* context, bool resetOnMove);
    bool Execute() override;

private:
    Core::CCharString m_ids;
    Core::CCharString m_applicativeTypes;
    Core::CCharString m_context;
    CModelDragSourceCapture& m_source;
    CSkinUIElementsHandler& m_handler;
    GUI::IWidgetBase& m_widget;
    bool m_resetOnMove;
};

// The texts of a drop target's attributes, one entry per target id (';'-separated).
struct SDropTargetTexts {
    Core::CCharString ids;
    Core::CCharString fileTypes;
    Core::CCharString applicativeTypes;
    Core::CCharString context;
    Core::CCharString fileNameStringIds;
    Core::CCharString filePathStringIds;
    Core::CCharString fileRootPaths;
};

// Binds a drop target, at the model's link step, to the objects of "drop_target_ids".
class CDropTargetsConnect : public Core::TIReturnCommand<bool> {
public:
    CDropTargetsConnect(const SDropTargetTexts& texts, CModelDropTargetCapture& target,
                        CSkinUIElementsHandler& handler, GUI::IWidgetBase& widget);
    bool Execute() override;

private:
    SDropTargetTexts m_texts;
    CModelDropTargetCapture& m_target;
    CSkinUIElementsHandler& m_handler;
    GUI::IWidgetBase& m_widget;
};

// Loads a dropped file (the first of the file list) into one object. The file is always loaded
// by its full path; the path string receives the path relative to the first root folder that
// holds it (else the full path) and the name string the file name without extension.
class CObjectFileDataReceiver : public GUI::IClipboardDataReceiver {
public:
    // fileTypes: ','-separated "*.ext" patterns, exact; empty or "*.*" accepts every file.
    CObjectFileDataReceiver(const char* applicativeType, const char* fileTypes,
                            const char* rootFolders);

    GUIActions::CObjectFileLoader& GetLoader() { return m_loader; }
    void SetPathString(DataModel::ICaptureString* string) { m_pathString = string; }
    void SetNameString(DataModel::ICaptureString* string) { m_nameString = string; }

    Containers::IConstValueIterator<const char*>* BuildAcceptedTypesIterator() override;
    bool CanReceiveData(System::IClipboard& data) override;
    bool ReceiveData(System::IClipboard& data) override;

private:
    GUIActions::CObjectFileLoader m_loader;
    Core::CCharString m_fileTypes;
    System::FolderList m_rootFolders;
    Core::CCharString m_supportedType;
    DataModel::ICaptureString* m_pathString = nullptr;
    DataModel::ICaptureString* m_nameString = nullptr;
};

// A native widget's own look (the widget and its children) as graphics: the drag image of a
// native drag source. Sized as the widget when drawn. Borrows the widget. GUI thread.
class CRecursiveWidgetGraphics : public Graphics::C2DGraphicsBase {
public:
    explicit CRecursiveWidgetGraphics(GUI::IWidget& widget);
    Core::C2DSize GetSize() const override;
    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool IsTransparent() override { return true; }

private:
    GUI::IWidget& m_widget;
};

} // namespace Tovik::AppEngine
