/*
 * Ties a native edit control to a captured text value in both directions. Text reaches the value
 * through WriteTextToValue, either with each change or when Enter or the loss of focus commits it,
 * and comes back through InvalidateAll, which rewrites the window only where the texts differ.
 * m_modified marks an edit not yet committed, m_settingText marks text the box sets itself, and
 * m_synchronising keeps a refresh from starting inside a write or another refresh. The value must
 * outlive the box, whose destructor still uses it.
 */
#include "gui/controls/TextEditBox.h"

#include "core/text/WideCharConverter.h"
#include "gui/controls/NativeControl.h"
#include "gui/windows/Cursor.h"
#include "gui/windows/WindowFunctions.h"
#include "win/Controls.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"

#include <cstring>
#include <memory>

namespace Tovik::GUI::Widgets {

namespace Win = Platform::Win;

namespace {

constexpr unsigned kEditStyle = Win::WS_CHILD | Win::WS_TABSTOP | Win::ES_AUTOHSCROLL;
constexpr int kIBeamCursor = 12;
constexpr Win::WPARAM kCopyCharacter = 3;

bool TextsDiffer(const char* a, const char* b) {
    // Null equals only null, so it differs from an empty text, and strcmp never receives it.
    if (a == nullptr || b == nullptr)
        return a != b;
    return std::strcmp(a, b) != 0;
}

} // namespace

CTextEditBoxBase::CTextEditBoxBase(DataModel::TICaptureValue<const char*>& value)
    : m_value(&value)
    , m_valueListener(this, &CTextEditBoxBase::OnValueChanged)
    , m_textColor(Win::GetSysColor(Win::COLOR_WINDOWTEXT))
    , m_backgroundColor(Win::GetSysColor(Win::COLOR_WINDOW))
    , m_textBackgroundColor(Win::GetSysColor(Win::COLOR_WINDOW)) {
    m_value->GetValueChangedEvent().AppendListener(&m_valueListener);
    std::unique_ptr<CCursor> cursor(CCursor::CreateStandard(kIBeamCursor));
    SetCursor(cursor.get());
    SetSize({75, 23});
}

CTextEditBoxBase::~CTextEditBoxBase() {
    m_value->GetValueChangedEvent().RemoveListener(&m_valueListener);
    DeleteBrush();
}

bool CTextEditBoxBase::CreateSystemObject(IWidget& parent) {
    Win::InitCommonControls();
    if (!CreateNativeControl(m_showEdges ? Win::WS_EX_CLIENTEDGE : 0, Win::WC_EDITA, nullptr,
                             kEditStyle, &parent))
        return false;
    m_font.ApplyToWindow(GetHandle());
    SetTabStop(true);
    // Filled in under m_settingText, so the notifications this causes are not taken for typing.
    SetWindowTextFromValue(m_value->GetValue());
    return GetHandle() != nullptr;
}

// The result points into m_textBuffer, which the next call refills, so a caller that needs the
// text for longer must copy it.
const char* CTextEditBoxBase::GetText() {
    if (GetHandle() == nullptr)
        m_textBuffer.Assign("");
    else
        GetWindowTextUtf8(GetHandle(), m_textBuffer);
    return m_textBuffer;
}

void CTextEditBoxBase::SetText(const char* text) {
    System::CWideCharConverter converter;
    SendToControl(GetHandle(), Win::WM_SETTEXT, 0,
                  reinterpret_cast<Win::LPARAM>(converter.ToWide(text != nullptr ? text : "")));
}

void CTextEditBoxBase::SetWindowTextFromValue(const char* text) {
    // The control sends EN_UPDATE and EN_CHANGE before the send returns, so a flag held across the
    // call is enough to recognise them.
    m_settingText = true;
    SetText(text);
    m_settingText = false;
}

void CTextEditBoxBase::SelectAll() {
    const char* text = m_value->GetValue();
    if (text != nullptr)
        SendToControl(GetHandle(), Win::EM_SETSEL, 0, static_cast<Win::LPARAM>(std::strlen(text)));
}

void CTextEditBoxBase::SetTextColor(Win::COLORREF color) {
    if (color == m_textColor)
        return;
    m_textColor = color;
    InvalidateAll();
}

void CTextEditBoxBase::SetBackgroundColor(Win::COLORREF color) {
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    // The cached brush still has the old colour; OnControlColor makes a new one at the next
    // request. The text background needs no such step, being set on the device context each time.
    DeleteBrush();
    InvalidateAll();
}

void CTextEditBoxBase::SetTextBackgroundColor(Win::COLORREF color) {
    if (color == m_textBackgroundColor)
        return;
    m_textBackgroundColor = color;
    InvalidateAll();
}

void CTextEditBoxBase::SetFont(const Graphics::IFont& font) {
    m_font.SetFont(font, GetHandle());
}

Graphics::IFont* CTextEditBoxBase::GetFont() {
    return m_font.GetFont(GetHandle());
}

void CTextEditBoxBase::InvalidateAll() {
    // The repaint is done in every case; the conditions below hold back only the text.
    CWidget::InvalidateAll();
    // An edit not yet written to the value stays until it is committed.
    if (m_synchronising || m_modified || GetHandle() == nullptr)
        return;
    m_synchronising = true;
    const char* value = m_value->GetValue();
    if (TextsDiffer(GetText(), value))
        SetWindowTextFromValue(value);
    m_synchronising = false;
}

void CTextEditBoxBase::WriteTextToValue() {
    m_value->SetValue(GetText());
}

// With change-on-type every edit reaches the value as it is made: none waits for a commit, so
// nothing holds back a refresh from a change made elsewhere afterwards.
void CTextEditBoxBase::MarkEdited() {
    if (!m_changeOnType)
        m_modified = true;
}

void CTextEditBoxBase::CommitIfModified() {
    if (!m_modified)
        return;
    // Cleared before the write, because an InvalidateAll reached from SetValue skips the text
    // while this is set. This way the box can take up the value's own form of what was typed.
    m_modified = false;
    WriteTextToValue();
}

void CTextEditBoxBase::DeleteBrush() {
    if (m_brush != nullptr) {
        Win::DeleteObject(m_brush);
        m_brush = nullptr;
    }
}

void CTextEditBoxBase::ProcessNativeEvent(INativeEvent& event) {
    switch (event.GetMessage()) {
    case Win::WM_SETFOCUS:
        // Focus opens the capture and its loss closes it, so the writes made in between fall
        // within one capture unless Enter splits it.
        m_value->BeginCapture();
        CWidget::ProcessNativeEvent(event);
        event.SetResult(0);
        return;
    case Win::WM_KILLFOCUS:
        // Must precede EndCapture, so that the last write still belongs to the capture.
        CommitIfModified();
        m_value->EndCapture();
        break;
    case Win::WM_KEYDOWN:
        // The Delete key produces no WM_CHAR, so OnChar would not see this edit.
        if (event.GetWParam() == static_cast<Win::WPARAM>(Win::VK_DELETE))
            MarkEdited();
        break;
    case Win::WM_CHAR:
        OnChar(event);
        return;
    case kReflectedCommand: {
        const int code = GetNotificationCode(event);
        // The box's own refresh shows the value: nothing to write back. Any other change (typed,
        // pasted, cut, dropped) is the user's.
        if ((code == Win::EN_UPDATE || code == Win::EN_CHANGE) && !m_settingText) {
            // One edit brings both notifications, EN_UPDATE before the control redraws and
            // EN_CHANGE after. Writing only on the first gives one write for each edit.
            if (m_changeOnType) {
                // The value may answer in its own form ("1." as "1.0"): the text being typed
                // stays until the next change, rather than moving under the caret.
                if (code == Win::EN_UPDATE) {
                    m_synchronising = true;
                    WriteTextToValue();
                    m_synchronising = false;
                }
            } else {
                m_modified = true;
            }
        }
        break;
    }
    case Win::WM_PAINT:
        CWidget::ProcessNativeEvent(event);
        // The control has finished with the brush once default processing returns; the next colour
        // request creates another.
        DeleteBrush();
        return;
    case kReflectedCtlColorEdit:
    // An edit control that is disabled or read-only asks for its colours with the static message,
    // so both are answered alike.
    case kReflectedCtlColorStatic:
        OnControlColor(event);
        return;
    default:
        // Scaling starts from the kept logical font each time, so repeated DPI changes do not add
        // up rounding errors.
        if (IsDpiChangeMessage(event.GetMessage()))
            m_font.ApplyToWindow(GetHandle());
        break;
    }
    CWidget::ProcessNativeEvent(event);
}

void CTextEditBoxBase::OnChar(INativeEvent& event) {
    const Win::WPARAM character = event.GetWParam();
    if (character == static_cast<Win::WPARAM>(Win::VK_RETURN)) {
        CommitIfModified();
        // Enter ends one capture and starts the next while the box keeps the focus. Listeners are
        // notified last and so find the text already committed.
        m_value->EndCapture();
        m_value->BeginCapture();
        m_enterEvent.Notify();
        event.SetResult(0);
        // Qualified to repaint only, without the text refresh of this class's own InvalidateAll.
        CWidget::InvalidateAll();
        return;
    }
    if (character == static_cast<Win::WPARAM>(Win::VK_TAB)) {
        // Not passed on, because a single-line edit control answers this character with a beep.
        event.SetResult(0);
        CWidget::InvalidateAll();
        return;
    }
    // Copying changes nothing; it must not hide an edit made before it either.
    if (character != kCopyCharacter)
        MarkEdited();
    CWidget::ProcessNativeEvent(event);
    CWidget::InvalidateAll();
}

void CTextEditBoxBase::OnControlColor(INativeEvent& event) {
    // LPARAM names the control that asks for colours; a request for another window gets 0 and no
    // brush.
    if (reinterpret_cast<Win::HWND>(event.GetLParam()) != GetHandle() || GetHandle() == nullptr) {
        event.SetResult(0);
        return;
    }
    auto hdc = reinterpret_cast<Win::HDC>(event.GetWParam());
    if (hdc != nullptr) {
        Win::SetTextColor(hdc, m_textColor);
        Win::SetBkColor(hdc, m_textBackgroundColor);
    }
    // The brush fills the box, while SetBkColor above colours the area behind the characters, so
    // the two may differ. Windows does not delete a brush returned this way, so it remains the
    // box's to free.
    if (m_brush == nullptr)
        m_brush = Win::CreateSolidBrush(m_backgroundColor);
    event.SetResult(reinterpret_cast<Win::LRESULT>(m_brush));
}

} // namespace Tovik::GUI::Widgets
