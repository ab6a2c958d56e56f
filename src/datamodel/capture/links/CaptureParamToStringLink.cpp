/*
 * Renders a parameter as text and stores it in a string object. The converter and the source's
 * description each have a listener, and both lead through OnSettingsChanged to the same Update
 * that writes the text.
 */
#include "datamodel/capture/links/CaptureParamToStringLink.h"

#include "datamodel/info/ParamInfo.h"

#include <memory>

namespace Tovik::DataModel::Objects {

CCaptureParamToStringLink::CCaptureParamToStringLink(IConstCaptureParam* source,
                                                     ICaptureString* target)
    : TBaseCaptureObjectLink(source, target)
    , m_converter("%.1f", false, "{as_string}") {
    m_converter.GetChangedEvent().AppendListener(&m_converterChangedCommand);
    // The base attached the source with its own (empty) hooks.
    OnSourceAttached();
}

CCaptureParamToStringLink::~CCaptureParamToStringLink() {
    m_converter.GetChangedEvent().RemoveListener(&m_converterChangedCommand);
    // Only the listener is removed; calling OnSourceDetaching instead could also rewrite the
    // target's text during destruction.
    if (m_source)
        m_source->GetInfo().GetInfoChangedEvent().RemoveListener(&m_sourceInfoCommand);
}

void CCaptureParamToStringLink::Update() {
    if (!m_source || !m_target)
        return;
    char* text = nullptr;
    m_converter.ToText(*m_source, text);
    // The converter hands over an array that must be freed here; it stays alive until SetValue has
    // returned.
    std::unique_ptr<char[]> owned(text);
    m_target->SetValue(owned.get());
}

void CCaptureParamToStringLink::OnSourceDetaching() {
    if (!m_source)
        return;
    m_source->GetInfo().GetInfoChangedEvent().RemoveListener(&m_sourceInfoCommand);
    OnSettingsChanged();
}

void CCaptureParamToStringLink::OnSourceAttached() {
    if (!m_source)
        return;
    m_source->GetInfo().GetInfoChangedEvent().AppendListener(&m_sourceInfoCommand);
    OnSettingsChanged();
}

void CCaptureParamToStringLink::OnSettingsChanged() {
    if (!m_triggerOnModificationOnly)
        Update();
}

} // namespace Tovik::DataModel::Objects
