#pragma once

#include "core/Command.h"
#include "core/MTEventProvider.h"
#include "core/Ownership.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/capture/ValueFactory.h"

#include <memory>

namespace Tovik::System {
class IThreadInvoker;
} // namespace Tovik::System

namespace Tovik::DataModel::Objects {

// What a custom-property value offers when it finishes loading later, on another thread (a
// hosted plug-in's state that loads asynchronously). Listen registers the listener and returns
// a registration that the caller owns; deleting it stops the listening. When loading ends, the
// value executes the listener once with its finished form, which the listener then owns (null
// when loading failed). The listener may delete the registration and replace and delete the
// value that calls it: neither may be touched by the value once the listener has returned.
class IDynamicPropertyValueDelayLoader {
public:
    static constexpr const char* InterfaceGUID = "{E798CCC4-918C-4C8F-8FF1-13D2242030A7}";

    virtual Core::IDestroy* Listen(Core::TIArgCommand<IDynamicPropertyValue*>* listener) = 0;
    virtual ~IDynamicPropertyValueDelayLoader() = default;
};

// Follows the value that a custom property holds: when that value loads later, the handler
// takes the finished form and sets it on the property on the model's thread (the invoker's;
// at once on the reporting thread without an invoker), then notifies its value-applied event.
// SetValue rebinds it to another value, dropping the listening on the previous one.
//
// Ownership: the property and the invoker are borrowed and outlive the handler; a finished value
// is owned until it is applied. A finished value that arrives after the handler is gone is
// deleted without being applied.
// Threads: SetValue, the application and destruction run on the model's thread; Execute may come
// from any thread. The value-applied event is thread-safe. Not for the audio thread.
class CCustomPropertyDelayLoadHandler : public virtual Core::TIArgCommand<IDynamicPropertyValue*> {
public:
    CCustomPropertyDelayLoadHandler(ICaptureCustomProperty* object,
                                    System::IThreadInvoker* invoker);
    // Over a property whose value lives on another thread (the plug-in's input custom
    // properties): the finished form is set through the value factory.
    using ValueFactory = Core::TIValueFactory<const IDynamicPropertyValue&>;
    CCustomPropertyDelayLoadHandler(ValueFactory* factory, System::IThreadInvoker* invoker);
    ~CCustomPropertyDelayLoadHandler() override;

    CCustomPropertyDelayLoadHandler(const CCustomPropertyDelayLoadHandler&) = delete;
    CCustomPropertyDelayLoadHandler& operator=(const CCustomPropertyDelayLoadHandler&) = delete;

    // The value the property now holds (it stays the property's); null listens to nothing.
    void SetValue(const IDynamicPropertyValue* value);
    // The value's report of its finished form (owned from here on).
    void Execute(IDynamicPropertyValue* finished) override;

    Core::IEventProvider& GetValueAppliedEvent() { return m_valueApplied; }
    // Whether the last application carried a value.
    bool HasAppliedValue() const { return m_appliedValue; }
    // Whether the bound value is still loading (its finished form not yet applied).
    bool IsLoadPending() const { return m_registration != nullptr; }

private:
    class CApplyCommand;

    void Apply(IDynamicPropertyValue* finished);

    ICaptureCustomProperty* m_object = nullptr;
    ValueFactory* m_factory = nullptr;
    System::IThreadInvoker* m_invoker;
    System::CMTEventProvider m_valueApplied;
    std::unique_ptr<Core::IDestroy> m_registration;
    bool m_appliedValue = false;
    // Commands posted to the invoker reach the handler through this box, which the destructor
    // empties, so that a late command never touches a destroyed handler.
    std::shared_ptr<CCustomPropertyDelayLoadHandler*> m_self;
};

} // namespace Tovik::DataModel::Objects
