/*
 * Forwards a text widget's reads to whichever string is connected and relays its change events;
 * with none, reads give null or the fallback description. Connect handles every switch, including
 * the constructor's first string and the destructor's release, so the listener is registered with
 * one string at a time.
 */
#include "datamodel/controls/StringViewer.h"

#include "core/CharString.h"
#include "datamodel/capture/ValueEquality.h"

namespace Tovik::DataModel::Controls {

namespace {

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

} // namespace

CBaseStringViewer::CBaseStringViewer(IConstCaptureString* string)
    : m_listener(this, &CBaseStringViewer::NotifyValueChanged) {
    Connect(string);
}

CBaseStringViewer::~CBaseStringViewer() {
    Connect(nullptr);
}

void CBaseStringViewer::Connect(IConstCaptureString* string) {
    // A copy: the previous string may change or go before the new one is read.
    Core::CCharString previous;
    if (m_string) {
        previous = OrEmpty(m_string->GetValue());
        m_string->GetValueChangedEvent().RemoveListener(&m_listener);
    }
    // Set before listening and notifying, so a listener that reads back gets the new string; a
    // null string returns without an event.
    m_string = string;
    if (!m_string)
        return;
    m_string->GetValueChangedEvent().AppendListener(&m_listener);
    if (!Objects::StringEquals()(OrEmpty(m_string->GetValue()), previous))
        m_valueChanged.Notify();
}

const char* CBaseStringViewer::GetValue() const {
    return m_string ? m_string->GetValue() : nullptr;
}

const Objects::IConstStringInfo& CBaseStringViewer::GetInfo() const {
    return m_string ? m_string->GetInfo() : m_fallbackInfo;
}

const Objects::IConstStringInfo& CBaseStringViewer::GetInfo() {
    return m_string ? m_string->GetInfo() : m_fallbackInfo;
}

char* CBaseStringViewer::GetValueAsText() const {
    return m_string ? m_string->GetValueAsText() : nullptr;
}

} // namespace Tovik::DataModel::Controls
