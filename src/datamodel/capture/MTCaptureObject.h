#pragma once

#include "core/MTEventProvider.h"
#include "datamodel/capture/CaptureObject.h"

#include <memory>

namespace Tovik::DataModel {

// The thread-safe capture objects of the pointer kinds (strings, curves, surfaces, custom
// properties): TCaptureObject over CMTEventProvider, whose listener lists and notifications run
// under their own critical sections, and whose value holder guards the held text or object.
//
// Threads: writers as TCaptureObject (serialised by the lock given to the constructor; without
// one, one writing thread at a time). GetValue hands out the held text or object itself, which
// the next change frees: it is for the writing thread and the listeners it runs. Any other thread
// reads through GetValueCopy (a snapshot taken under the holder's guard) or a proxy;
// GetValueAsText reads a snapshot too. Not for the audio thread (storing and copying allocate).
template <class TInfo, class TInfoClass>
class TMTCaptureObject
    : public virtual TCaptureObject<TInfo, TInfoClass, System::CMTEventProvider> {
public:
    using Base = TCaptureObject<TInfo, TInfoClass, System::CMTEventProvider>;
    using Kind = typename Base::Kind;

    explicit TMTCaptureObject(Core::ILock* lock)
        : Base(lock) {}

    // The caller's own copy of the value: a new[] text (null for a null text) or a clone.
    auto GetValueCopy() const { return this->m_value.GetValueCopy(); }

    char* GetValueAsText() const override {
        auto copy = GetValueCopy();
        if constexpr (std::is_pointer_v<typename Base::T>)
            return Kind::ValueToText(copy.get(), this->m_info);
        else
            return Kind::ValueToText(*copy, this->m_info);
    }
};

} // namespace Tovik::DataModel
