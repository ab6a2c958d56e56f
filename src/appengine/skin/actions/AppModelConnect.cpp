/*
 * Runs the two passes in which a skin's custom actions meet their model. The first pass links a
 * throwaway action to a model that answers null and records each identifier asked for as required.
 * The second pass creates the action again, publishes it only if its own id is among those
 * required, and queues a link command that later resolves the real objects. The required objects
 * held by the loader join the passes, so an element's references must be recorded before AddAction
 * tests an id.
 */
#include "appengine/skin/actions/AppModelConnect.h"

#include "appengine/skin/actions/CustomActionWrapper.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "core/log/MessageLog.h"
#include "core/runtime/TargetWatcher.h"

#include <memory>
#include <string>

namespace Tovik::AppEngine {

Runtime::IDynamicObject* CLinkAppModel::GetObject(const char* identifier) {
    Runtime::IDynamicObject* object =
        identifier ? m_appModel.GetObjects().GetObject(identifier) : nullptr;
    // Without a callback the lookup leaves nothing behind; with one, each object found adds a
    // watch.
    if (object && m_unlink)
        m_appModel.GetTargetWatcher()->Watch(identifier, m_unlink);
    return object;
}

System::IThreadInvoker* CLinkAppModel::GetThreadInvoker() {
    return m_appModel.GetTargetModel().GetThreadInvoker();
}

System::ITimerProvider* CLinkAppModel::GetTimerProvider() {
    return m_appModel.GetTargetModel().GetTimerProvider();
}

Runtime::IDynamicObject* CPreProAppModel::GetObject(const char* identifier) {
    if (identifier && *identifier)
        m_appModel.GetRequiredObjects().Expose(identifier);
    return nullptr;
}

System::IThreadInvoker* CPreProAppModel::GetThreadInvoker() {
    return m_appModel.GetTargetModel().GetThreadInvoker();
}

System::ITimerProvider* CPreProAppModel::GetTimerProvider() {
    return m_appModel.GetTargetModel().GetTimerProvider();
}

bool CCustomActionConnect::Execute() {
    Core::IMessageLog* previous = m_action.SetMessageLog(m_appModel.GetMessageLog());
    // The callback can run long after this call has returned, so it captures a copy of the
    // action's pointer and nothing of the command or the local model.
    ICustomAction* action = &m_action;
    CLinkAppModel model(m_appModel, [action] { action->Unlink(); });
    const bool linked = m_action.Link(model);
    m_action.SetMessageLog(previous);
    return linked;
}

bool CCustomActionFactoriesMap::CFactoryEntry::PreProcessAction(
    const Containers::IConstNamedAttributes& attributes) const {
    if (!m_appModel || !m_factory.Get())
        return false;
    std::unique_ptr<ICustomAction> action(m_factory->CreateAction(attributes));
    if (!action)
        return false;
    // Every lookup of this pass answers null, so a log left in place would report each identifier
    // as a missing object.
    Core::IMessageLog* previous = action->SetMessageLog(nullptr);
    CPreProAppModel model(*m_appModel);
    // The result is ignored because null answers make Link fail for any object the action needs;
    // only the identifiers it asked for matter. Unlink then drops whatever Link registered before
    // the action is deleted.
    action->Link(model);
    action->Unlink();
    action->SetMessageLog(previous);
    return true;
}

bool CCustomActionFactoriesMap::CFactoryEntry::AddAction(
    const Containers::IConstNamedAttributes& attributes) const {
    if (!m_appModel || !m_factory.Get())
        return false;
    ICustomAction* action = m_factory->CreateAction(attributes);
    if (!action)
        return false;
    // The wrapper owns the action from here on; both go when the element publishes nothing.
    auto wrapper = std::make_unique<CCustomActionWrapper>(action);
    const char* id = attributes.GetAttribute("id");
    if (!id || !*id) {
        if (Core::IMessageLog* log = m_appModel->GetMessageLog()) {
            const std::string text = std::string("Cannot create action of type ") +
                                     static_cast<const char*>(m_name) + ": id field is empty.";
            log->LogMessage(0, text.c_str(), 0);
        }
        return false;
    }
    ISkinModelExposure& required = m_appModel->GetRequiredObjects();
    // An id nobody asked for is a success, not an error: the wrapper goes out of scope here and
    // deletes the action with it.
    if (!required.IsExposed(id))
        return true;
    // Linking is queued, not done here, since the action may name objects that are built after it.
    m_appModel->AddLinkCommand(new CCustomActionConnect(*m_appModel, *action));
    m_appModel->ExposeEnabled(*wrapper, attributes, nullptr);
    m_appModel->ReadObjectInfo(wrapper->GetActionInfo(), attributes, nullptr);
    // The model owns the wrapper even when it refuses the id, so the queued link stays valid.
    m_appModel->GetTargetModel().AddDisconnectableAction(id, wrapper.release(), &required, true);
    return true;
}

} // namespace Tovik::AppEngine
