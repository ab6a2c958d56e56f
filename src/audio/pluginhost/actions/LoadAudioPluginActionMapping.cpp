/*
 * Ties the action to its parameter mapping object. Linking builds that object and hands it the
 * linked controls, names and properties in one structure; the forwarding methods then pass
 * requests on to it and do nothing while it is absent. The remaining methods show messages over
 * the host widget and open or close the editor's change bracket, which must be called as a pair.
 */
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"

#include "gui/WidgetInterfaces.h"
#include "gui/windows/MessageBoxes.h"

namespace Tovik::Audio::PluginHost {

// The parameter mapping lives from Link to Unlink, since its listeners post to the invoker that
// Link finds; what the skin asks of it while unlinked does nothing.

void CLoadAudioPluginAction::LinkParameterMapping() {
    IParameterMappingOwner& owner = *this;
    // Replaces any earlier mapping. The invoker is read once, here, so it must be set before this
    // call.
    m_mapping = std::make_unique<CParameterMapping>(owner, m_invoker.load());
    SParameterMappingObjects objects;
    objects.pluginIndex = m_mappingIndex;
    objects.mappingProperty = m_mappingProperty;
    objects.controls = m_mappingControls;
    objects.nameStrings = m_mappingNames;
    objects.enabledParams = m_mappingEnabled;
    objects.messageString = m_messageString;
    objects.alive = m_alive;
    m_mapping->SetObjects(objects);
}

void CLoadAudioPluginAction::OnMappingPropertyChanged() {
    if (m_mapping)
        m_mapping->OnMappingPropertyChanged();
}

bool CLoadAudioPluginAction::MapParameter(int index) {
    // False also when there is no mapping.
    return m_mapping && m_mapping->MapParameter(index);
}

void CLoadAudioPluginAction::OnAssignParameterCommand(int index) {
    if (m_mapping)
        m_mapping->OnAssignParameterCommand(index);
}

void CLoadAudioPluginAction::MapAllParameters() {
    if (m_mapping)
        m_mapping->MapAllParameters();
}

void CLoadAudioPluginAction::ToggleLearnMode() {
    if (m_mapping)
        m_mapping->ToggleLearnMode();
}

bool CLoadAudioPluginAction::ShowMappingMessageBox(EBox box, const char* text,
                                                   const char* caption) {
    // Without a host widget there is no parent window, and false tells the caller that nothing was
    // shown.
    if (!m_hostWidget)
        return false;
    if (box == EBox::kError)
        GUI::ShowErrorMessage(m_hostWidget->GetHandle(), text, caption);
    else
        GUI::ShowWarningMessage(m_hostWidget->GetHandle(), text, caption);
    return true;
}

void CLoadAudioPluginAction::OpenChangeBracket() {
    if (m_editorChangeBracket)
        m_editorChangeBracket->BeginCapture();
}

void CLoadAudioPluginAction::CloseChangeBracket() {
    if (m_editorChangeBracket)
        m_editorChangeBracket->EndCapture();
}

} // namespace Tovik::Audio::PluginHost
