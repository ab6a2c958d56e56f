#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/Disconnect.h"
#include "datamodel/capture/Forward.h"
#include "gui/dnd/DragDropInterfaces.h"

namespace Tovik::AppEngine {

// Offers the data of one target object under one type name, chosen by the applicative type:
// "system::text" (the text of a string, or the displayed text of a parameter), "system::filepath"
// (a string's value as one dropped file) or, for any other type, the object's state in the
// private object format of that category and of the object's data type. Serves the copy action
// and drag sources. The target is borrowed; the model's thread.
class CObjectDataProvider : public virtual GUI::IClipboardDataProvider,
                            public virtual Core::IDisconnect {
public:
    CObjectDataProvider(const char* context, const char* applicativeType);

    void SetTargetObject(Runtime::IDynamicObject* target);
    const Core::CCharString& GetTypeName() const { return m_typeName; }

    Containers::IConstValueIterator<const char*>* BuildProvidedTypesIterator() const override;
    bool ProvideData(System::IClipboard& destination, const char* type) override;
    void Disconnect() override { m_target = nullptr; }

private:
    Core::CCharString m_context;
    Core::CCharString m_applicativeType;
    Runtime::IDynamicObject* m_target = nullptr;
    Core::CCharString m_typeName;
};

namespace GUIActions {

// Takes data of one type name (chosen as for CObjectDataProvider) into one target object. Data
// that does not convert or read leaves the target as it was. Serves the paste action and drop
// targets. Target and "alive" parameter are borrowed; the model's thread.
class CObjectDataReceiver : public virtual GUI::IClipboardDataReceiver,
                            public virtual Core::IDisconnect {
public:
    CObjectDataReceiver(const char* context, const char* applicativeType);

    void SetTargetObject(Runtime::IDynamicObject* target);
    void SetAliveParameter(DataModel::ICaptureParam* alive) { m_alive = alive; }
    const Core::CCharString& GetTypeName() const { return m_typeName; }

    Containers::IConstValueIterator<const char*>* BuildSupportedTypesIterator();
    Containers::IConstValueIterator<const char*>* BuildAcceptedTypesIterator() override {
        return BuildSupportedTypesIterator();
    }
    bool CanReceiveData(System::IClipboard& source) override;
    bool ReceiveData(System::IClipboard& source) override;
    void Disconnect() override;

private:
    bool ReceiveText(System::IClipboard& source);
    bool ReceiveFilePath(System::IClipboard& source);
    bool ReceiveObject(System::IClipboard& source);
    Core::CCharString GetObjectType() const;

    Core::CCharString m_context;
    Core::CCharString m_applicativeType;
    DataModel::ICaptureParam* m_alive = nullptr;
    Runtime::IDynamicObject* m_target = nullptr;
    Core::CCharString m_typeName;
};

// "CopyObject": empties the system clipboard and puts "object_id"'s data on it.
class CCopyObjectAction : public CBaseCustomAction {
public:
    CCopyObjectAction(const char* objectId, const char* applicativeType, const char* context);

    bool Link(IAppModelConnect& model) override;
    void Unlink() override { m_provider.Disconnect(); }
    void Execute() override;

private:
    CObjectDataProvider m_provider;
    Core::CCharString m_objectId;
};

// "PasteObject": takes the system clipboard's data into "object_id" ("Paste Error" shown when it
// cannot). With an "id", the parameter "<id>.enabled" follows whether the clipboard holds data
// this action accepts, checked every 500 ms while linked and only when the clipboard changed.
class CPasteObjectAction : public CBaseCustomAction {
public:
    CPasteObjectAction(const char* objectId, const char* applicativeType, const char* context,
                       const char* id);

    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;
    // The timer's work: refreshes the enabled parameter when the clipboard changed.
    void Refresh();

private:
    Core::CCharString m_enabledName;
    CObjectDataReceiver m_receiver;
    DataModel::ICaptureParam* m_enabled = nullptr;
    Core::CCharString m_objectId;
    System::ITimerProvider* m_timers = nullptr;
    int m_lastSequence = -1;
    Core::TCommand<CPasteObjectAction> m_refresh;
};

class CCopyObjectActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CCopyObjectActionFactory(); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

class CPasteObjectActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CPasteObjectActionFactory(); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace GUIActions

} // namespace Tovik::AppEngine
