/*
 * Forwards the editor operations to the borrowed GUI and keeps no state besides that pointer.
 */
#include "audio/plugingui/editor/PluginEditor.h"

#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

namespace Tovik::Audio::Plugin {

bool CPluginEditor::Open(Platform::Win::HWND__* parent, void*, void*) {
    // The result is kept because SetVisible follows whatever it was, and the caller must learn how
    // opening went.
    const bool opened = m_gui->Open(parent);
    m_gui->SetVisible(true);
    return opened;
}

void CPluginEditor::Close() {
    m_gui->Close();
}

bool CPluginEditor::SetZoom(double factor) {
    return m_gui->SetScaleFactor(factor);
}

Core::C2DSize CPluginEditor::GetSize() const {
    Core::C2DSize size;
    return m_gui->GetSize(size);
}

Core::IEventProvider& CPluginEditor::GetSizeChangedEvent() {
    return *m_gui->GetSizeChangedEvent();
}

} // namespace Tovik::Audio::Plugin
