#include "datamodel/guiwidgets/DropDownListButtonAction.h"

#include "gui/WidgetInterfaces.h"
#include "gui/WidgetScreenPosition.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "gui/menus/Menu.h"

namespace Tovik::DataModel::GUIWidgets {

namespace {

// Counts one execution for as long as it runs, also when it leaves by an exception.
class CExecutionScope {
public:
    CExecutionScope(int& count, Core::CEventProvider& changed)
        : m_count(count)
        , m_changed(changed) {
        if (++m_count == 1)
            m_changed.Notify();
    }
    ~CExecutionScope() {
        if (--m_count == 0)
            m_changed.Notify();
    }
    CExecutionScope(const CExecutionScope&) = delete;
    CExecutionScope& operator=(const CExecutionScope&) = delete;

private:
    int& m_count;
    Core::CEventProvider& m_changed;
};

} // namespace

CDropDownListButtonAction::CDropDownListButtonAction(GUI::ILightWidget* widget,
                                                     ICaptureParam* param)
    : m_widget(widget)
    , m_control(param)
    , m_textViewer(&m_menuValue) {}

CDropDownListButtonAction::~CDropDownListButtonAction() = default;

void CDropDownListButtonAction::Execute() {
    const CExecutionScope scope(m_executing, m_executingChanged);
    ShowMenu();
}

const Controls::IParamViewerConfig& CDropDownListButtonAction::PrepareLabels() {
    if (const Objects::IConstParamInfo* display = m_displayConfig.GetParamInfo()) {
        m_menuValue.m_info.Set(*display);
        m_displayConfig.SetZoomOffset(m_control.GetZoomOffset());
        m_displayConfig.SetReverse(m_control.IsReversed());
        m_displayConfig.SetPositionsCount(m_control.GetPositionsCount());
        m_displayConfig.SetZoom(m_control.GetZoom());
        m_displayConfig.EnablePositionsZoom(m_control.IsPositionsZoomEnabled());
        return m_displayConfig;
    }
    if (const Objects::IConstParamInfo* info = m_control.GetParamInfo())
        m_menuValue.m_info.Set(*info);
    return m_control;
}

void CDropDownListButtonAction::ShowMenu() {
    if (m_widget == nullptr)
        return;
    GUI::IWidget* host = m_widget->GetHostWidget();
    if (host == nullptr)
        return;
    // Compared as a real number, so that no count is converted out of range: a continuous
    // parameter (or NaN) has no menu, and neither has one of more positions than a menu can
    // list without freezing the window's thread.
    const double count = m_control.GetVisiblePositionsCount();
    if (!(count >= 1) || count >= kMaxMenuEntries + 1)
        return;
    const int entries = static_cast<int>(count);
    // A single position stands at 0 (no 0 / 0).
    const double step = count > 1 ? 1 / (count - 1) : 0;

    GUI::CPopupMenu menu;
    const Controls::IParamViewerConfig& mapping = PrepareLabels();
    for (int i = 0; i < entries; ++i) {
        m_menuValue.SetValue(mapping.PositionToValue(i * step));
        m_textViewer.Update(); // a new description shows even with an unchanged value
        auto* entry = new Objects::CAction();
        entry->GetActionInfo().SetName(m_textViewer.GetValue());
        menu.AddItem(entry, true, nullptr);
    }
    if (!m_control.IsValueOutOfRange() && m_control.IsValueInView()) {
        const int current = static_cast<int>(m_control.GetPosition() * (count - 1) + 0.5);
        if (current < entries)
            menu.SetItemChecked(current, true);
    }

    m_control.BeginCapture();
    const Core::C2DSize size = m_widget->GetSize();
    Core::C2DPoint centre{size.width / 2, size.height / 2};
    GUI::WidgetPointToScreen(*m_widget, centre);
    const int chosen = menu.Show(*host, centre);
    if (chosen != -1)
        m_control.SetPosition(chosen * step);
    m_control.EndCapture();
}

} // namespace Tovik::DataModel::GUIWidgets
