/*
 * Ties skin widgets to model objects for drag and drop. The two connect commands look objects up
 * by id, build providers, receivers and reset commands for them, then attach the source or target
 * capture to the widget. When a drag begins, the source clears a per-thread drop record; a
 * successful drop on a target fills it, the reset commands consult it, and the source clears it
 * again once its drag has ended. Watch callbacks cut the links to objects that leave the model.
 * Dropped files take their own route, through a receiver that loads them into the bound object.
 */
#include "appengine/skinui/handler/DragDrop.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/ResetCommand.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/actions/ObjectClipboardActions.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "core/log/MessageLog.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/TargetWatcher.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "gui/WidgetInterfaces.h"
#include "gui/dnd/ClipboardFormatData.h"
#include "gui/dnd/TypeNamesIterator.h"
#include "serialization/Serialize.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::AppEngine {

namespace {

// Where the drop of the drag in progress landed. The drag loop runs the target's drop before the
// source's end, on the same GUI thread, so the source's reset commands can tell a move onto the
// dragged objects (or back onto the source's widget) from a move elsewhere.
struct SDropRecord {
    bool dropped = false;
    // The widget and object pointers are compared by address and never dereferenced, so the record
    // does not need what they point to to stay alive.
    const GUI::IWidgetBase* widget = nullptr;
    std::vector<const Runtime::IDynamicObject*> objects;
};

SDropRecord& GetDropRecord() {
    // Source and target captures hold no reference to each other; this one record per thread is
    // their shared state. It works only while the drop and the end of the drag run on the same
    // thread.
    thread_local SDropRecord record;
    return record;
}

void ClearDropRecord() {
    SDropRecord& record = GetDropRecord();
    record.dropped = false;
    record.widget = nullptr;
    record.objects.clear();
}

// The ';'-separated fields of the text (an empty text gives none; empty fields are kept).
std::vector<std::string> SplitList(const char* text, char separator) {
    std::vector<std::string> fields;
    if (!text || !*text)
        return fields;
    // "a;;b" gives "a", "" and "b", and "a;" gives "a" and "". Keeping the empty fields matters
    // because the callers pair several lists by position.
    for (const char* field = text;;) {
        const char* end = std::strchr(field, separator);
        fields.emplace_back(field,
                            end ? static_cast<std::size_t>(end - field) : std::strlen(field));
        if (!end)
            return fields;
        field = end + 1;
    }
}

// Null means that the list is shorter than the index, while an empty field comes back as "", so
// callers that need a text test for both. The pointer belongs to the vector's string and must not
// outlive it.
const char* FieldAt(const std::vector<std::string>& fields, std::size_t index) {
    return index < fields.size() ? fields[index].c_str() : nullptr;
}

void LogError(Core::IMessageLog* log, const std::string& text) {
    if (log)
        log->LogMessage(0, text.c_str(), 0);
}

// The last path component without its extension.
std::string GetFileTitle(const char* path) {
    std::string name(path);
    // Both slash kinds count as separators. "C:\skins\main.old.xml" gives "main.old", as only the
    // last extension goes; a name such as ".layout", whose single dot comes first, is kept whole.
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0)
        name.erase(dot);
    return name;
}

} // namespace

// ---- source

bool CModelDragSourceCapture::AttachToWidget(GUI::IWidgetBase& widget) {
    m_widget = &widget;
    return widget.AddDragSource(this);
}

int CModelDragSourceCapture::BeginDrag(const Core::C2DPoint& mouseDownPosition,
                                       const GUI::IMouseEvent& event) {
    // A drop that came from some other source also fills the record, and no EndDrag of this class
    // follows to clear it. Without this call, such a leftover could make the reset commands of the
    // new drag skip their work.
    ClearDropRecord();
    BeginCapture();
    const int allowed = CDragDropSourceBase::BeginDrag(mouseDownPosition, event);
    // When the base class allows no operation, the gesture opened above is closed here instead of
    // being left to EndDrag.
    if (allowed == GUI::kDragDropNone)
        EndCapture();
    return allowed;
}

void CModelDragSourceCapture::EndDrag(GUI::DragDropOperation operation) {
    // The base call must come first: the reset commands read the drop record, so clearing it
    // earlier would make a move back onto the source look like a move elsewhere and reset the
    // object. The capture closes last, so that the resets still fall within the gesture.
    CDragDropSourceBase::EndDrag(operation);
    ClearDropRecord();
    EndCapture();
}

void CModelDragSourceCapture::Disconnect() {
    if (m_widget)
        m_widget->RemoveDragSource(this);
    m_widget = nullptr;
}

// ---- target

bool CModelDropTargetCapture::AttachToWidget(GUI::IWidgetBase& widget) {
    m_widget = &widget;
    return widget.AddDropTarget(this);
}

GUI::DragDropOperation CModelDropTargetCapture::OnDragEnter(System::IClipboard& data,
                                                            const GUI::IMouseEvent& event,
                                                            int allowed) {
    BeginCapture();
    return CDragDropTargetBase::OnDragEnter(data, event, allowed);
}

void CModelDropTargetCapture::OnDragLeave() {
    CDragDropTargetBase::OnDragLeave();
    EndCapture();
}

GUI::DragDropOperation CModelDropTargetCapture::QueryDropOperation(System::IClipboard& data,
                                                                   const GUI::IMouseEvent& event,
                                                                   int allowed) {
    BeginCapture();
    const GUI::DragDropOperation result =
        CDragDropTargetBase::QueryDropOperation(data, event, allowed);
    // A refused hover closes the gesture at once; with an operation on offer it stays open for the
    // next hover, the leave or the drop.
    if (result == GUI::kDragDropNone)
        EndCapture();
    return result;
}

GUI::DragDropOperation CModelDropTargetCapture::OnDrop(System::IClipboard& data,
                                                       const GUI::IMouseEvent& event, int allowed) {
    BeginCapture();
    // The drop performs only what the receivers that take the data accept (a dropped file is
    // copied, never reported as moved), narrowed by the keys held.
    const GUI::DragDropOperation accepted = CDragDropTargetBase::OnDragOver(data, event, allowed);
    GUI::DragDropOperation result = GUI::kDragDropNone;
    // Both base methods are called by qualified name on purpose. The OnDragLeave override would
    // end the capture itself, and the common EndCapture below already does that for both branches.
    if (accepted == GUI::kDragDropNone)
        CDragDropTargetBase::OnDragLeave();
    else
        result = CDragDropTargetBase::OnDrop(data, event, accepted);
    if (result != GUI::kDragDropNone) {
        // Written only for a drop that was performed, so a refused or failed one leaves the record
        // as BeginDrag cleared it. The object list is a snapshot, which later changes to m_objects
        // do not touch.
        SDropRecord& record = GetDropRecord();
        record.dropped = true;
        record.widget = m_widget;
        record.objects.assign(m_objects.begin(), m_objects.end());
    }
    EndCapture();
    return result;
}

void CModelDropTargetCapture::RemoveTargetObject(const Runtime::IDynamicObject* object) {
    // Removes every entry equal to the pointer, so an object bound through two ids loses both of
    // them at once. An object that is not listed is ignored.
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
}

void CModelDropTargetCapture::Disconnect() {
    // Clearing m_widget afterwards lets a repeated Disconnect skip the widget, and keeps
    // GetWidget-style comparisons in the drop record from matching it later.
    if (m_widget)
        m_widget->RemoveDropTarget(this);
    m_widget = nullptr;
    // The receivers hold the skin's objects, which go after this: a drop whose listener tore the
    // skin down must not hand them its data.
    RemoveReceivers();
    m_objects.clear();
}

// ---- reset after a move

void CCleanupCb::Execute() {
    // Forget has been called: the object left the model and must not be touched.
    if (!m_object)
        return;
    const SDropRecord& record = GetDropRecord();
    // With object A dragged from widget W, a drop back on W or on another widget that has A among
    // its targets keeps A's data. A drop on a widget bound only to B resets A. If no target of
    // this class took the drop, for instance in another application, the record is empty and A is
    // reset as well.
    if (record.dropped &&
        ((record.widget && record.widget == m_source.GetWidget()) ||
         std::find(record.objects.begin(), record.objects.end(), m_object) != record.objects.end()))
        return;
    // Objects without ICapture are still reset, just not grouped into a gesture of their own.
    auto* capture = Runtime::QueryInterface<Core::ICapture>(*m_object);
    if (capture)
        capture->BeginCapture();
    // The earlier state is remembered so that a model that was already disabled stays disabled
    // after the reset.
    const bool enabled = m_model.IsEnabled();
    if (enabled)
        m_model.SetEnabled(false);
    ResetObject(*m_object);
    if (enabled)
        m_model.SetEnabled(true);
    if (capture)
        capture->EndCapture();
}

// ---- binding

CDragSourcesConnect::CDragSourcesConnect(CModelDragSourceCapture& source,
                                         CSkinUIElementsHandler& handler, GUI::IWidgetBase& widget,
                                         const char* ids, const char* applicativeTypes,
                                         const char* context, bool resetOnMove)
    : m_ids(ids)
    , m_applicativeTypes(applicativeTypes)
    , m_context(context)
    , m_source(source)
    , m_handler(handler)
    , m_widget(widget)
    , m_resetOnMove(resetOnMove) {}

bool CDragSourcesConnect::Execute() {
    CSkinModelFactory& loader = m_handler.GetModelLoader();
    ISkinModel& model = loader.GetTargetModel();
    Core::IMessageLog* log = m_handler.GetMessageLog();
    const std::vector<std::string> ids = SplitList(m_ids, ';');
    const std::vector<std::string> types = SplitList(m_applicativeTypes, ';');
    bool result = true;
    // An empty list is reported but does not stop the method: the loop has nothing to do and the
    // source is still attached to the widget, with false as the result.
    if (ids.empty()) {
        LogError(log, "drag_source_ids string is empty");
        result = false;
    }
    // One bad id does not stop the others. It turns the result false and is skipped, while its
    // index still counts, so that ids[i] keeps its partner types[i].
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i].empty())
            continue;
        auto* object =
            loader.GetObjects().GetTypedObject<Runtime::IDynamicObject>(ids[i].c_str(), true);
        if (!object) {
            result = false;
            continue;
        }
        if (!Runtime::QueryInterface<Serialization::IValueSerialize>(*object)) {
            LogError(log, ids[i] + ": cannot use as drag source, object is not serializable.");
            result = false;
            continue;
        }
        auto* provider = new CObjectDataProvider(m_context, FieldAt(types, i));
        // The provider is handed to the model right after it is created; nothing here deletes it.
        // The source and the watch callback keep using the bare pointer, so it must stay alive as
        // long as they can reach it.
        HandOverObject(model, provider);
        provider->SetTargetObject(object);
        // AddProvider stands on the left of && so that it runs even after an earlier id has
        // failed.
        result = m_source.AddProvider(*provider) && result;
        // Stays null unless objects are reset on a move, which is why the watch callback tests it.
        CCleanupCb* cleanup = nullptr;
        if (m_resetOnMove) {
            cleanup = new CCleanupCb(*object, model, m_source);
            HandOverObject(model, cleanup);
            m_source.AddResetCommand(cleanup);
        }
        // An object that leaves the model (an item of a shrinking collection) is let go.
        loader.GetTargetWatcher()->Watch(ids[i].c_str(), [provider, cleanup] {
            provider->SetTargetObject(nullptr);
            if (cleanup)
                cleanup->Forget();
        });
    }
    // Attaching also comes before the && for a reason: the widget gets its source for the ids that
    // did bind, even when others failed.
    return m_source.AttachToWidget(m_widget) && result;
}

CDropTargetsConnect::CDropTargetsConnect(const SDropTargetTexts& texts,
                                         CModelDropTargetCapture& target,
                                         CSkinUIElementsHandler& handler, GUI::IWidgetBase& widget)
    : m_texts(texts)
    , m_target(target)
    , m_handler(handler)
    , m_widget(widget) {}

bool CDropTargetsConnect::Execute() {
    CSkinModelFactory& loader = m_handler.GetModelLoader();
    ISkinModel& model = loader.GetTargetModel();
    Core::IMessageLog* log = m_handler.GetMessageLog();
    const std::vector<std::string> ids = SplitList(m_texts.ids, ';');
    const std::vector<std::string> types = SplitList(m_texts.applicativeTypes, ';');
    const std::vector<std::string> fileTypes = SplitList(m_texts.fileTypes, ';');
    const std::vector<std::string> names = SplitList(m_texts.fileNameStringIds, ';');
    const std::vector<std::string> paths = SplitList(m_texts.filePathStringIds, ';');
    const std::vector<std::string> roots = SplitList(m_texts.fileRootPaths, ';');
    const IConstAppObjectsDictionary& objects = loader.GetObjects();
    Runtime::CTargetWatcher& watcher = *loader.GetTargetWatcher();
    bool result = true;
    // The lists run in parallel with ids: for "a;b" with file types ";*.xml", only b gets a file
    // type. Lists that are too short give null from FieldAt, and an empty id is skipped without
    // counting as a failure.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i].empty())
            continue;
        auto* object = objects.GetTypedObject<Runtime::IDynamicObject>(ids[i].c_str(), true);
        if (!object) {
            result = false;
            continue;
        }
        if (!Runtime::QueryInterface<Serialization::IValueDeSerialize>(*object)) {
            LogError(log, ids[i] + ": cannot use as drop target, object is not deserializable.");
            result = false;
            continue;
        }
        const char* type = FieldAt(types, i);
        // This type marks a target that takes the dropped file itself. It gets no data receiver,
        // but always a file receiver, even when no file types are listed for it.
        const bool filePath = type && std::strcmp(type, "system::filepath") == 0;
        auto* alive = objects.GetTypedObject<DataModel::ICaptureParam>("alive", true);
        m_target.AddTargetObject(object);
        // Either receiver may stay null, depending on the type and the file types; a target with
        // an ordinary type and a file type gets both. The watch callback at the end of the loop
        // therefore tests each one.
        GUIActions::CObjectDataReceiver* dataReceiver = nullptr;
        if (!filePath) {
            dataReceiver = new GUIActions::CObjectDataReceiver(m_texts.context, type);
            HandOverObject(model, dataReceiver);
            dataReceiver->SetTargetObject(object);
            if (alive)
                dataReceiver->SetAliveParameter(alive);
            m_target.AddReceiver(*dataReceiver, GUI::kDragDropCopy | GUI::kDragDropMove);
        }
        CObjectFileDataReceiver* fileReceiver = nullptr;
        const char* fileType = FieldAt(fileTypes, i);
        if ((fileType && *fileType) || filePath) {
            fileReceiver = new CObjectFileDataReceiver(type, fileType, FieldAt(roots, i));
            HandOverObject(model, fileReceiver);
            fileReceiver->GetLoader().SetTargetObject(object);
            if (alive)
                fileReceiver->GetLoader().SetAliveParameter(alive);
            // The name and path strings are optional and are watched under their own ids, apart
            // from the target object. If one leaves the model, the receiver stops writing it and
            // goes on loading files.
            if (const char* name = FieldAt(names, i); name && *name) {
                fileReceiver->SetNameString(
                    objects.GetTypedObject<DataModel::ICaptureString>(name, true));
                watcher.Watch(name, [fileReceiver] { fileReceiver->SetNameString(nullptr); });
            }
            if (const char* path = FieldAt(paths, i); path && *path) {
                fileReceiver->SetPathString(
                    objects.GetTypedObject<DataModel::ICaptureString>(path, true));
                watcher.Watch(path, [fileReceiver] { fileReceiver->SetPathString(nullptr); });
            }
            m_target.AddReceiver(*fileReceiver, GUI::kDragDropCopy);
        }
        // An object that leaves the model (an item of a shrinking collection) is let go.
        watcher.Watch(ids[i].c_str(), [target = &m_target, object, dataReceiver, fileReceiver] {
            target->RemoveTargetObject(object);
            if (dataReceiver)
                dataReceiver->SetTargetObject(nullptr);
            if (fileReceiver)
                fileReceiver->GetLoader().SetTargetObject(nullptr);
        });
    }
    return m_target.AttachToWidget(m_widget) && result;
}

// ---- drag image

CRecursiveWidgetGraphics::CRecursiveWidgetGraphics(GUI::IWidget& widget)
    : m_widget(widget) {}

Core::C2DSize CRecursiveWidgetGraphics::GetSize() const {
    return m_widget.GetSize();
}

void CRecursiveWidgetGraphics::Draw(Graphics::IDrawSurface& surface) {
    m_widget.GetRecursiveDrawer().Draw(surface);
}

bool CRecursiveWidgetGraphics::HitTest(const Core::C2DPoint& point) {
    // The right and bottom edges are outside: a width of 100 accepts x from 0 to 99.
    const Core::C2DSize size = GetSize();
    return point.x >= 0 && point.y >= 0 && point.x < size.width && point.y < size.height;
}

// ---- dropped files

CObjectFileDataReceiver::CObjectFileDataReceiver(const char* applicativeType, const char* fileTypes,
                                                 const char* rootFolders)
    : m_loader(applicativeType ? applicativeType : "", "")
    , m_fileTypes(fileTypes ? fileTypes : "")
    , m_supportedType(Win32::GetHDropFormatName()) {
    System::AddFoldersFromList(m_rootFolders, rootFolders, ',');
}

Containers::IConstValueIterator<const char*>*
CObjectFileDataReceiver::BuildAcceptedTypesIterator() {
    return new GUI::CTypeNamesIterator(std::vector<const char*>{m_supportedType});
}

bool CObjectFileDataReceiver::CanReceiveData(System::IClipboard& data) {
    if (!Win32::HasHDropData(data))
        return false;
    const char* patterns = m_fileTypes;
    // Accepting everything is decided before the path is fetched, so files without an extension
    // pass here. "*.*" counts only when it is the entire list.
    if (!*patterns || std::strcmp(patterns, "*.*") == 0)
        return true;
    char* path = nullptr;
    if (!Win32::GetHDropFilePath(data, path) || !path)
        return false;
    // The path arrives in an array that this method has to release; the owner frees it on each
    // return below.
    const std::unique_ptr<char[]> owned(path);
    const char* dot = std::strrchr(path, '.');
    if (!dot)
        return false;
    // "photo.png" becomes "*.png" and is looked up in the list. The comparison is of whole
    // strings, so letter case and a blank after a comma both matter.
    const std::string pattern = std::string("*") + dot;
    for (const std::string& entry : SplitList(patterns, ','))
        if (entry == pattern)
            return true;
    return false;
}

bool CObjectFileDataReceiver::ReceiveData(System::IClipboard& data) {
    char* dropped = nullptr;
    if (!Win32::GetHDropFilePath(data, dropped) || !dropped)
        return false;
    const std::unique_ptr<char[]> owned(dropped);
    // Always by the full path: a relative one would be resolved against the current folder.
    if (!m_loader.LoadFromFile(dropped))
        return false;
    // The strings are written only after a successful load, so a file that fails to load leaves
    // the previous path and name in place.
    if (m_pathString) {
        Core::CCharString path(dropped);
        if (System::MakeRelativeToFolders(m_rootFolders, path) < 0)
            path = dropped;
        m_pathString->SetValue(path);
    }
    if (m_nameString)
        m_nameString->SetValue(GetFileTitle(dropped).c_str());
    return true;
}

} // namespace Tovik::AppEngine
