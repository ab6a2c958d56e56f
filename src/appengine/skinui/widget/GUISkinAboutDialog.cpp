#include "appengine/skinui/widget/GUISkinAboutDialog.h"

#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "core/threads/AsyncCommand.h"
#include "datamodel/info/Action.h"

#include <string>

namespace Tovik::AppEngine {

namespace {

const char* TextOrEmpty(const char* text) {
    return text ? text : "";
}

} // namespace

CGUISkinAboutDialog::CGUISkinAboutDialog(const char* skinFile, double scale)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsHandler())
    , m_skinFile(skinFile)
    , m_scale(scale)
    , m_sizeListener(this, &CGUISkinAboutDialog::OnSkinSizeChanged)
    , m_skinWidget(std::make_unique<CGUISkinWidget>()) {
    m_skinWidget->GetSizeChangedEvent().AddListener(&m_sizeListener);
}

CGUISkinAboutDialog::~CGUISkinAboutDialog() {
    // The window goes first, while the skin and its close command still exist: a close queued on
    // the window's invoker is settled with the window, never after the command is gone.
    DestroySystemObject();
    m_skinWidget->GetSizeChangedEvent().RemoveListener(&m_sizeListener);
    m_skinWidget.reset();
}

void CGUISkinAboutDialog::SetProductInfo(const DataModel::Objects::IConstProductInfo& info) {
    m_productInfo.Assign(info);
}

void CGUISkinAboutDialog::SetVariable(const char* name, const char* value) {
    m_skinWidget->GetCustomAppModel().SetVariable(name, value);
}

bool CGUISkinAboutDialog::CreateSystemWindow(Platform::Win::HWND owner) {
    return CreateGenericWindow(owner, kFlagClose | kFlagSystemMenu | kFlagTitleBar);
}

bool CGUISkinAboutDialog::OnCreate(const GUI::IWindowCreateEvent& event) {
    SetCloseOnEscape(true);
    GUI::CWidgetEventsTarget::OnCreate(event);
    SetTitle((std::string("About ") + m_productInfo.GetName()).c_str());

    GUI::IWidget* content = GetContentWidget();
    if (content == nullptr)
        return false;

    m_skinWidget->UnloadSkin();
    ICustomAppModel& variables = m_skinWidget->GetCustomAppModel();
    variables.SetVariable("SOFTWARE_NAME", m_productInfo.GetName());
    variables.SetVariable("SOFTWARE_VERSION", TextOrEmpty(m_productInfo.GetVersion()));
    variables.SetVariable("SOFTWARE_COPYRIGHT", TextOrEmpty(m_productInfo.GetCopyright()));
    variables.SetVariable("SOFTWARE_COMMENT", m_productInfo.GetComment());

    // The window destroys itself on its own thread once the skin's action has returned.
    auto* close = new System::TAsyncCommand<GUI::ISystemObjectDestroy>(
        &GetThreadInvoker(), this, &GUI::ISystemObjectDestroy::DestroySystemObject);
    m_skinWidget->GetSkinData().GetModel().AddAction(
        "CloseWindow", new DataModel::Objects::CAction(close, true), nullptr, true);

    if (!m_skinWidget->LoadSkinFile(m_skinFile, m_scale))
        return false;
    // The content widget is the window's own: the skin's window is made directly inside it
    // (a widget's parent-widget creation would look for a host above it, and find none).
    if (!m_skinWidget->CreateSystemObject(*content)) {
        m_skinWidget->UnloadSkin();
        return false;
    }
    return true;
}

void CGUISkinAboutDialog::OnSkinSizeChanged() {
    if (GUI::IWidget* content = GetContentWidget())
        content->SetSize(m_skinWidget->GetSize());
}

} // namespace Tovik::AppEngine
