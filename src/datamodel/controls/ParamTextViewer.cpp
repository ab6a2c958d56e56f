/*
 * Keeps a parameter's display text current: changes of the value, the description or the converter
 * all lead to Update, which stores and notifies only a different text. SetValue sends typed text
 * the other way and finishes with the same Update.
 */
#include "datamodel/controls/ParamTextViewer.h"

#include "core/text/StringUtils.h"
#include "datamodel/info/ParamInfo.h"

namespace Tovik::DataModel::Controls {

CBaseParamTextViewer::CBaseParamTextViewer(IConstCaptureParam* param) {
    Connect(param);
    if (m_param) {
        const int type = m_param->GetInfo().GetType();
        if (type == 0 || type == 1 || type == 3)
            m_converter.m_valueConverter.SetFormat("%.0f");
    }
    m_converter.GetChangedEvent().AppendListener(&m_updateListener);
}

CBaseParamTextViewer::~CBaseParamTextViewer() {
    CBaseParamTextViewer::Connect(nullptr);
    // The listener member is destroyed before the converter, so it has to come off first.
    m_converter.GetChangedEvent().RemoveListener(&m_updateListener);
}

void CBaseParamTextViewer::Connect(IConstCaptureParam* param) {
    if (m_param) {
        m_param->GetValueChangedEvent().RemoveListener(&m_updateListener);
        m_param->GetInfo().GetInfoChangedEvent().RemoveListener(&m_infoListener);
    }
    m_param = param;
    if (!m_param)
        return;
    m_param->GetValueChangedEvent().AppendListener(&m_updateListener);
    m_param->GetInfo().GetInfoChangedEvent().AppendListener(&m_infoListener);
    Update();
}

bool CBaseParamTextViewer::Update() {
    if (!m_param)
        return true;
    char* text = nullptr;
    m_converter.ToText(*m_param, text);
    // A null result compares as empty. An equal text is freed here; a different one is handed to
    // m_text.
    if (Core::StringUtils::AreEqual(text ? text : "", m_text)) {
        delete[] text;
        return true;
    }
    m_text.Attach(text);
    m_valueChanged.Notify();
    return true;
}

void CParamTextControl::SetValue(const char* text) {
    // A copy of its own: the text may be this control's, which the parameter's notification
    // replaces while the parameter still reads it.
    const Core::CCharString typed(text);
    m_text = typed;
    if (m_writableParam)
        m_writableParam->SetValueFromText(typed);
    // If the parameter ignores "abc" silently and still reads "5.0", listeners are notified with
    // "abc" stored, then again by Update with "5.0".
    m_valueChanged.Notify();
    Update();
}

} // namespace Tovik::DataModel::Controls
