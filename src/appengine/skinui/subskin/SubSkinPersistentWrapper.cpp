/*
 * Keeps one cached value in step with a sub-skin widget. Source and model events only pass a
 * change notice on, and the cache is refreshed when it is read. A write goes the other way: it
 * fills the cache first, then hands its source and state to the widget. After Disconnect, reads
 * return the last cached value and writes do nothing.
 */
#include "appengine/skinui/subskin/SubSkinPersistentWrapper.h"

#include "appengine/skinui/subskin/GUISubSkinLightWidget.h"
#include "datamodel/capture/persistence/NestedStateScope.h"

namespace Tovik::AppEngine {

CSubSkinPersistentWrapper::CSubSkinPersistentWrapper(CGUISubSkinLightWidget& widget)
    : m_widget(&widget)
    , m_sourceCommand(this, &CSubSkinPersistentWrapper::OnSourceChanged)
    , m_modelCommand(this, &CSubSkinPersistentWrapper::OnModelChanged) {
    widget.GetSourceFileEvent().AddListener(&m_sourceCommand);
    widget.GetSourceTextEvent().AddListener(&m_sourceCommand);
    ISkinModel& model = widget.GetSkinData().GetModel();
    if (Core::IEventProvider* changed = model.GetPersistentChangedEvent())
        changed->AddListener(&m_modelCommand);
    m_value.SetPropertyCreatedCommand(model.GetPropertyCreatedCommand());
}

CSubSkinPersistentWrapper::~CSubSkinPersistentWrapper() {
    Disconnect();
}

// The cleared pointer makes a second call harmless, so the destructor may follow an explicit call.
void CSubSkinPersistentWrapper::Disconnect() {
    if (!m_widget)
        return;
    m_widget->GetSourceFileEvent().RemoveListener(&m_sourceCommand);
    m_widget->GetSourceTextEvent().RemoveListener(&m_sourceCommand);
    if (Core::IEventProvider* changed =
            m_widget->GetSkinData().GetModel().GetPersistentChangedEvent())
        changed->RemoveListener(&m_modelCommand);
    m_widget = nullptr;
}

// Changes raised while a stored value is being applied are still announced, but do not mark the
// cache stale.
void CSubSkinPersistentWrapper::OnModelChanged() {
    if (!m_restoring)
        m_stale = true;
    NotifyValueChanged();
}

const DataModel::Objects::IDynamicPropertyValue& CSubSkinPersistentWrapper::GetValue() const {
    if (!m_widget)
        return m_value;
    // A state captured at level 0 and read at level 2 is captured again, even if the model did not
    // change.
    if (m_stale || m_capturedWithin != CNestedStateScope::GetTaken()) {
        m_capturedWithin = CNestedStateScope::GetTaken();
        m_value.ClearState();
        m_widget->CaptureModelState(m_value.GetState());
        m_stale = false;
    }
    // Read every time, because a source change does not set m_stale.
    m_value.SetSource(m_widget->GetCurrentSource(), m_widget->GetSourceType());
    return m_value;
}

void CSubSkinPersistentWrapper::StoreValue(const DataModel::Objects::IDynamicPropertyValue& value) {
    if (!m_widget)
        return;
    m_restoring = true;
    const auto* data = static_cast<const CSubSkinPersistentData*>(
        value.GetConstInterface(CSubSkinPersistentData::ClassGUID));
    if (data && m_widget->MayRestoreSource(data->GetSource().c_str(), data->GetSourceKind())) {
        m_value.SetSource(data->GetSource().c_str(), data->GetSourceKind());
        m_value.SetState(data->GetState());
    } else {
        // Nothing stored, or a source the skin does not let a stored state choose: the element's
        // own file, with the sub-skin's defaults.
        m_value.SetSource(m_widget->GetDefaultSource(), CSubSkinPersistentData::kSourceFile);
        m_value.ClearState();
    }
    m_widget->SetSource(m_value.GetSource().c_str(), m_value.GetSourceKind(), &m_value.GetState());
    // The next read at the same nesting level returns the stored state instead of capturing the
    // model.
    m_stale = false;
    m_restoring = false;
    NotifyValueChanged();
}

} // namespace Tovik::AppEngine
