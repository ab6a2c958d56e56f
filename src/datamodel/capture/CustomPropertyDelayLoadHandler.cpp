/*
 * Waits for a value that finishes loading later and puts its finished form in place of the one the
 * property holds. SetValue registers the handler with the value's loader, the loader calls Execute
 * on whatever thread it finishes, and Apply does the work on the invoker's thread, directly or
 * through a posted command. Ownership of the finished value travels along that path and ends in
 * Apply, or in the command when the handler is gone.
 */
#include "datamodel/capture/CustomPropertyDelayLoadHandler.h"

#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "math/functions/DynamicPropertyValue.h"

namespace Tovik::DataModel::Objects {

// Carries one finished value to the invoker's thread.
class CCustomPropertyDelayLoadHandler::CApplyCommand : public Core::ICommand {
public:
    CApplyCommand(std::shared_ptr<CCustomPropertyDelayLoadHandler*> handler,
                  IDynamicPropertyValue* finished)
        : m_handler(std::move(handler))
        , m_finished(finished) {}
    // Deletes the value only if the command never ran, since Execute clears the pointer first.
    ~CApplyCommand() override { delete m_finished; }

    void Execute() override {
        IDynamicPropertyValue* finished = m_finished;
        m_finished = nullptr;
        if (CCustomPropertyDelayLoadHandler* handler = *m_handler)
            handler->Apply(finished);
        else
            delete finished;
    }

private:
    std::shared_ptr<CCustomPropertyDelayLoadHandler*> m_handler;
    IDynamicPropertyValue* m_finished;
};

CCustomPropertyDelayLoadHandler::CCustomPropertyDelayLoadHandler(ICaptureCustomProperty* object,
                                                                 System::IThreadInvoker* invoker)
    : m_object(object)
    , m_invoker(invoker)
    , m_self(std::make_shared<CCustomPropertyDelayLoadHandler*>(this)) {}

CCustomPropertyDelayLoadHandler::CCustomPropertyDelayLoadHandler(ValueFactory* factory,
                                                                 System::IThreadInvoker* invoker)
    : m_factory(factory)
    , m_invoker(invoker)
    , m_self(std::make_shared<CCustomPropertyDelayLoadHandler*>(this)) {}

CCustomPropertyDelayLoadHandler::~CCustomPropertyDelayLoadHandler() {
    *m_self = nullptr;
    m_registration.reset();
}

void CCustomPropertyDelayLoadHandler::SetValue(const IDynamicPropertyValue* value) {
    // Dropped before the null check, so binding to null also ends the previous listening.
    m_registration.reset();
    if (!value)
        return;
    // Listening changes nothing the property compares or saves; the value stays the property's.
    auto* held = const_cast<IDynamicPropertyValue*>(value);
    if (auto* loader = static_cast<IDynamicPropertyValueDelayLoader*>(
            held->GetInterface(IDynamicPropertyValueDelayLoader::InterfaceGUID)))
        m_registration.reset(loader->Listen(this));
}

void CCustomPropertyDelayLoadHandler::Execute(IDynamicPropertyValue* finished) {
    if (!m_invoker || m_invoker->IsInvokerThread()) {
        Apply(finished);
        return;
    }
    auto* command = new CApplyCommand(m_self, finished);
    if (!m_invoker->InvokeAsync(command, true))
        delete command; // refused: nothing ran, the value goes with the command
}

void CCustomPropertyDelayLoadHandler::Apply(IDynamicPropertyValue* finished) {
    // Released before the property is set, because setting may delete the value that this
    // registration belongs to. The handler then listens to nothing until the next SetValue.
    m_registration.reset();
    m_appliedValue = finished != nullptr;
    if (finished) {
        if (m_object)
            m_object->SetValue(*finished);
        else if (m_factory)
            m_factory->SetValue(*finished);
        delete finished;
    }
    // Fires after a failed load too; listeners tell the cases apart with HasAppliedValue, already
    // updated here.
    m_valueApplied.Notify();
}

} // namespace Tovik::DataModel::Objects
