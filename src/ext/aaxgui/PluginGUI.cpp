#include "ext/aaxgui/PluginGUI.h"

#include "audio/plugin/AudioPluginDescription.h"
#include "core/Command.h"
#include "core/EventProvider.h"
#include "ext/aax/PluginDefinition.h"
#include "ext/aax/PluginParametersBase.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "gui/input/Win32Events.h"

#include <new>

namespace TovikExt::AAXPlugin {

using Tovik::Audio::Plugin::IPluginGUI;

CAAXPluginGUI::CAAXPluginGUI() {
    m_standBy.SetVisible(false);
    Tovik::GUI::SetAsyncAltKeyState(true);
}

CAAXPluginGUI::~CAAXPluginGUI() {
    // A host may delete the effect GUI without closing its view or uninitialising it first: the
    // editor it opened (in the host's view or in stand-by) must not stay open without it.
    IPluginGUI* editor =
        m_resizeCommand || GetViewContainer() || m_standBy.IsCreated() ? GetEditor() : nullptr;
    if (editor && editor->GetWindowHandle())
        editor->Close();
    DropResizeCommand(editor);
    m_standBy.DestroySystemObject();
}

AAX_IEffectGUI* CAAXPluginGUI::Create() {
    try {
        return new CAAXPluginGUI();
    } catch (...) {
        return nullptr;
    }
}

AAX_Result CAAXPluginGUI::FetchEditor(IPluginGUI*& editor) const {
    editor = nullptr;
    AAX_IEffectParameters* parameters = GetEffectParameters();
    if (!parameters)
        return AAX_SUCCESS;
    // The effect parameters hand out the editor's IPluginGUI address itself.
    IPluginGUI* data = nullptr;
    std::uint32_t size = 0;
    const AAX_Result result =
        parameters->GetCustomData(CAAXPluginParametersBase::kEditorData, sizeof data, &data, &size);
    if (result != AAX_SUCCESS)
        return result;
    // A success that hands over no pointer opens nothing: the host is told so.
    if (size != sizeof data)
        return AAX_ERROR_NULL_OBJECT;
    editor = data;
    return AAX_SUCCESS;
}

IPluginGUI* CAAXPluginGUI::GetEditor() const {
    IPluginGUI* editor = nullptr;
    FetchEditor(editor);
    return editor;
}

void CAAXPluginGUI::DropResizeCommand(IPluginGUI* editor) {
    if (!m_resizeCommand)
        return;
    Tovik::Core::IEventProvider* event = editor ? editor->GetSizeChangedEvent() : nullptr;
    if (event) {
        event->DetachListener(m_resizeCommand, true);
    } else {
        delete m_resizeCommand;
        m_resizeCommand = nullptr;
    }
}

AAX_Result CAAXPluginGUI::Uninitialize() {
    IPluginGUI* editor = GetEditor();
    // Opened in the stand-by window only: it must not lose its window with that one.
    if (editor && !GetViewContainer() && editor->GetWindowHandle())
        editor->Close();
    DropResizeCommand(editor);
    return AAX_CEffectGUI::Uninitialize();
}

AAX_Result CAAXPluginGUI::CreateViewContainer() {
    IPluginGUI* editor = nullptr;
    const AAX_Result result = FetchEditor(editor);
    if (result != AAX_SUCCESS || !editor)
        return result;
    AAX_IViewContainer* container = GetViewContainer();
    if (!container)
        return AAX_SUCCESS;
    const std::int32_t kind = container->GetType();
    if (kind != AAX_eViewContainer_NativeWindow)
        return kind;
    DropResizeCommand(editor);
    m_resizeCommand =
        new Tovik::Core::TCommand<CAAXPluginGUI>(this, &CAAXPluginGUI::OnEditorSizeChanged);
    if (Tovik::Core::IEventProvider* event = editor->GetSizeChangedEvent())
        event->AppendListener(m_resizeCommand);
    editor->Open(static_cast<Tovik::Platform::Win::HWND>(container->GetPtr()));
    editor->SetVisible(true);
    // The editor has moved into the host's window: the stand-by window has nothing left to hold.
    m_standBy.DestroySystemObject();
    return AAX_SUCCESS;
}

AAX_Result CAAXPluginGUI::DeleteViewContainer() {
    IPluginGUI* editor = nullptr;
    const AAX_Result result = FetchEditor(editor);
    if (result != AAX_SUCCESS || !editor)
        return result;
    DropResizeCommand(editor);
    editor->Close();
    return AAX_SUCCESS;
}

AAX_Result CAAXPluginGUI::GetViewSize(AAX_Point* size) const {
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    *size = AAX_Point{};
    IPluginGUI* editor = GetEditor();
    if (!editor)
        return AAX_SUCCESS;
    if (!editor->GetWindowHandle()) {
        if (!m_standBy.IsCreated())
            m_standBy.Create(nullptr);
        const Tovik::GUI::IWidget* content = m_standBy.GetContentWidget();
        editor->Open(content ? content->GetHandle() : nullptr);
    }
    Tovik::Core::C2DSize editorSize;
    editor->GetSize(editorSize);
    size->vert = static_cast<float>(editorSize.height);
    size->horz = static_cast<float>(editorSize.width);
    return AAX_SUCCESS;
}

AAX_Result CAAXPluginGUI::OnEditorResized() {
    IPluginGUI* editor = GetEditor();
    AAX_IViewContainer* container = GetViewContainer();
    if (!editor || !container)
        return AAX_SUCCESS;
    Tovik::Core::C2DSize editorSize;
    editor->GetSize(editorSize);
    AAX_Point size;
    size.vert = static_cast<float>(editorSize.height);
    size.horz = static_cast<float>(editorSize.width);
    return container->SetViewSize(size);
}

namespace {

// The description offers the host the effect GUI as soon as the library is loaded.
const bool g_effectGUIRegistered = (SetCreateEffectGUIProc(&CAAXPluginGUI::Create), true);

} // namespace

} // namespace TovikExt::AAXPlugin
