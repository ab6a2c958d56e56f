#include "datamodel/guiwidgets/GUISysParamDropDownList.h"

#include "datamodel/capture/CaptureParam.h"

#include <cmath>
#include <memory>

namespace Tovik::DataModel::GUIWidgets {

namespace {

// The item count of a visible positions count: none for a continuous or too fine a
// configuration (a NaN included).
int ItemsCount(double visiblePositions) {
    if (!(visiblePositions >= 1) || visiblePositions > CGUISysParamDropDownList::kMaxItems)
        return 0;
    return static_cast<int>(std::trunc(visiblePositions));
}

// The position of an item; a single item is position 0.
double ItemPosition(int index, int count) {
    return count > 1 ? index / (count - 1.0) : 0.0;
}

} // namespace

CGUISysParamDropDownList::CGUISysParamDropDownList(ICaptureParam* param, bool autoFill)
    : m_control(param)
    , m_textViewer(param)
    , m_fillCommand(this, &CGUISysParamDropDownList::FillItems)
    , m_eventsHandler(*this)
    , m_updateCommand(this, &CGUISysParamDropDownList::InvalidateAll)
    , m_autoFill(autoFill) {
    m_control.GetPositionChangedEvent().AppendListener(&m_updateCommand);
    if (m_autoFill) {
        m_control.GetChangedEvent().AppendListener(&m_fillCommand);
        m_textViewer.GetConverter().GetChangedEvent().AppendListener(&m_fillCommand);
    }
}

CGUISysParamDropDownList::~CGUISysParamDropDownList() {
    // The window goes while the handler and the control still take its last notifications.
    DestroySystemObject();
    if (m_autoFill) {
        m_textViewer.GetConverter().GetChangedEvent().RemoveListener(&m_fillCommand);
        m_control.GetChangedEvent().RemoveListener(&m_fillCommand);
    }
    m_control.GetPositionChangedEvent().RemoveListener(&m_updateCommand);
}

void CGUISysParamDropDownList::Connect(ICaptureParam* param) {
    m_textViewer.Connect(param);
    m_control.Connect(param);
}

bool CGUISysParamDropDownList::CreateSystemObject(GUI::IWidget& parent) {
    if (!CDropDownListWidgetBase::CreateSystemObject(parent))
        return false;
    if (m_autoFill)
        FillItems();
    else
        InvalidateAll();
    return true;
}

void CGUISysParamDropDownList::FillItems() {
    if (!m_autoFill || !IsCreated())
        return;
    const bool enabled = m_eventsHandler.m_enabled;
    m_eventsHandler.m_enabled = false;
    const int count = ItemsCount(m_control.GetVisiblePositionsCount());
    if (count > 0) {
        Clear();
        InitStorage(count, 128);
        if (const IConstCaptureParam* param = m_textViewer.GetParam()) {
            // Each item is the text of a parameter like the bound one, at the item's value.
            Objects::CCaptureParam scratch;
            scratch.m_info.Set(param->GetInfo());
            for (int i = 0; i < count; ++i) {
                scratch.SetValue(m_control.PositionToValue(ItemPosition(i, count)));
                char* text = nullptr;
                m_textViewer.GetConverter().ToText(scratch, text);
                const std::unique_ptr<char[]> owned(text);
                AddItem(text);
            }
        }
        InvalidateAll();
    }
    m_eventsHandler.m_enabled = enabled;
}

void CGUISysParamDropDownList::InvalidateAll() {
    const int count = GetCount();
    if (count > 0) {
        const int index = static_cast<int>(m_control.GetPosition() * (count - 1) + 0.5);
        // The base's selection redraws through this function: only a new index is set.
        if (index != GetSelection())
            SetSelection(index);
    }
    CDropDownListWidgetBase::InvalidateAll();
}

void CGUISysParamDropDownList::CGUISysParamDropDownListEventsHandler::OnSelectionAccepted() {
    if (m_enabled)
        m_list.m_control.BeginCapture();
}

void CGUISysParamDropDownList::CGUISysParamDropDownListEventsHandler::OnSelectionChanged(
    int index) {
    if (!m_enabled)
        return;
    const int count = m_list.GetCount();
    if (count > 0)
        m_list.m_control.SetPosition(ItemPosition(index, count));
    m_list.m_control.EndCapture();
}

void CGUISysParamDropDownList::CGUISysParamDropDownListEventsHandler::OnSelectionCancelled() {
    if (m_enabled)
        m_list.m_control.EndCapture();
}

} // namespace Tovik::DataModel::GUIWidgets
