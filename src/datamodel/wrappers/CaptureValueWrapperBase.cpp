/*
 * Gives each property wrapper an event and a capture state, borrowed or its own, and turns its
 * current value into text. The value comes from the derived wrapper's GetValue.
 */
#include "datamodel/wrappers/CaptureValueWrapperBase.h"

#include <type_traits>

namespace Tovik::DataModel {

template <class TIInfo, class TInfo>
TCaptureValueWrapperBase<TIInfo, TInfo>::TCaptureValueWrapperBase(
    Core::IEventProvider* valueChangedEvent, Core::IConstCapture* capture)
    : m_valueChangedEvent(valueChangedEvent)
    , m_capture(capture) {
    // After construction both pointers are set, which the accessors rely on when they dereference
    // them unchecked.
    if (!m_valueChangedEvent) {
        m_ownEvent = std::make_unique<Core::CEventProvider>();
        m_valueChangedEvent = m_ownEvent.get();
    }
    if (!m_capture) {
        m_ownCapture = std::make_unique<Core::CCapture>();
        m_capture = m_ownCapture.get();
    }
}

template <class TIInfo, class TInfo>
TCaptureValueWrapperBase<TIInfo, TInfo>::~TCaptureValueWrapperBase() = default;

template <class TIInfo, class TInfo>
char* TCaptureValueWrapperBase<TIInfo, TInfo>::GetValueAsText() const {
    V value = this->GetValue();
    // Only the text form can be null, so the number form compiles without this fallback.
    if constexpr (std::is_same_v<V, const char*>) {
        if (!value)
            value = m_info.GetDefault();
    }
    return TCaptureKind<TIInfo>::ValueToText(value, m_info);
}

template <class TIInfo, class TInfo>
void TCaptureValueWrapperBase<TIInfo, TInfo>::NotifyWritten() const {
    if (m_ownEvent)
        m_ownEvent->Notify();
}

// The member templates are defined in this source, so another pair of description types needs its
// own instantiation here.
template class TCaptureValueWrapperBase<Objects::IConstParamInfo, Objects::CParamInfo>;
template class TCaptureValueWrapperBase<Objects::IConstStringInfo, Objects::CStringInfo>;

} // namespace Tovik::DataModel
