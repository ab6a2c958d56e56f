#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "core/EventProvider.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "gui/controls/NativeControlFont.h"
#include "gui/widgets/Widget.h"

namespace Tovik::GUI::Widgets {

// A single-line native edit box bound to a capturable text (not owned; it must outlive the box).
// The text follows the value; typing writes back to the value on every change (change-on-type,
// the default) or only when the user commits with Enter or by leaving the box, and then only
// when the text was edited. Having the focus is a gesture on the value. Text and background
// colours are the box's own. Flags, colours and font set before the window exists are applied
// when it is created. The window's thread only.
class CTextEditBoxBase : public CWidget {
public:
    explicit CTextEditBoxBase(DataModel::TICaptureValue<const char*>& value);
    ~CTextEditBoxBase() override;

    bool CreateSystemObject(IWidget& parent) override;
    void ProcessNativeEvent(INativeEvent& event) override;
    // Invalidates, then brings the window text in line with the value, unless the user's edit
    // is still to be written to it.
    void InvalidateAll() override;

    // The window text, valid until the next call; "" without window.
    const char* GetText();
    void SetText(const char* text);
    void SelectAll();
    DataModel::TICaptureValue<const char*>& GetTextValue() { return *m_value; }
    Core::IEventProvider& GetEnterEvent() { return m_enterEvent; }

    // Colours as 0x00BBGGRR.
    void SetTextColor(Platform::Win::COLORREF color);
    void SetBackgroundColor(Platform::Win::COLORREF color);
    void SetTextBackgroundColor(Platform::Win::COLORREF color);
    // Takes effect at the next creation of the window.
    void SetShowEdges(bool show) { m_showEdges = show; }
    void SetChangeOnType(bool changeOnType) { m_changeOnType = changeOnType; }
    void SetFont(const Graphics::IFont& font);
    Graphics::IFont* GetFont();

private:
    void OnValueChanged() { InvalidateAll(); }
    void WriteTextToValue();
    void CommitIfModified();
    // A change the user made in the box: unwritten until a commit, unless written as typed.
    void MarkEdited();
    void SetWindowTextFromValue(const char* text);
    void OnChar(INativeEvent& event);
    void OnControlColor(INativeEvent& event);
    void DeleteBrush();

    DataModel::TICaptureValue<const char*>* m_value;
    Core::TCommand<CTextEditBoxBase> m_valueListener;
    Core::CCharString m_textBuffer;
    bool m_synchronising = false;
    // Set while the box itself changes the window text, so that the change is not the user's.
    bool m_settingText = false;
    bool m_changeOnType = true;
    bool m_modified = false;
    Core::CEventProvider m_enterEvent;
    Platform::Win::COLORREF m_textColor;
    Platform::Win::COLORREF m_backgroundColor;
    Platform::Win::COLORREF m_textBackgroundColor;
    Platform::Win::HBRUSH m_brush = nullptr;
    CNativeControlFont m_font;
    bool m_showEdges = true;
};

} // namespace Tovik::GUI::Widgets
