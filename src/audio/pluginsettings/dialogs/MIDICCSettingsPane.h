#pragma once

#include "audio/plugin/MIDICCSetting.h"
#include "audio/plugin/MIDIController.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "gui/controls/ScrollablePane.h"
#include "gui/input/ForwardingTargets.h"

#include <memory>
#include <vector>

namespace Tovik::Layout {
class ILayoutCell;
class CTableLayoutCell;
} // namespace Tovik::Layout

namespace Tovik::DataModel::Objects {
class CCaptureParamLink;
class CMultipleCaptureParamLink;
} // namespace Tovik::DataModel::Objects

namespace Tovik::GUI {
class CLightWidgetAdapter;
}

namespace Tovik::Audio::Plugin {

// The scrollable table of the settings dialog's "Control Input" and "Control Output" pages: one
// row per parameter with its MIDI assignment (automation switch on an output table, MIDI switch,
// channel, controller number, a "Learn" button, response curve, minimum and maximum in the
// parameter's units), a first row that sets one value in every row, and above the table the
// "Use global setting" switch (which disables every editing control while on) and, on an input
// table, "Send MIDI events when parameters values change".
//
// Every control writes its record at once and follows the record's changed event; opening the
// pane writes nothing. At most one row learns at a time: its channel and controller number
// follow the last control change until its button is released or another row's goes down.
// Ranges are enforced by the controls' descriptions: a text, a drag, a learned message or an
// "All Parameters" link writes a channel, controller number or curve only within its range.
//
// The content exists only while the pane's window does: it is built from the records' current
// values when the window is created and released when the window is destroyed (learn links
// detached first, then the links, the controls and last the values that read the records), so
// the records may change or go once the window is gone.
//
// Ownership: the last message, the parameters, the assignments and the switches are borrowed
// and must outlive the pane's window; the opener hands working copies of the records, which the
// pane edits in place. Threads: the window's thread only; the last message must notify there
// (the timer proxy of the plug-in's last message), so learning never runs on the audio thread.
class CMIDICCSettingsPane : public GUI::Widgets::CScrollablePane,
                            public virtual GUI::IWidgetEventsTarget {
public:
    using IParams = Containers::IConstVector<
        DataModel::TIConstCaptureObject<double, DataModel::Objects::IConstParamInfo>>;

    // useGlobal may be null (no "Use global setting" switch); the others are required.
    CMIDICCSettingsPane(IConstMIDICCMessage* lastMessage, const IParams* parameters,
                        IMIDICCSettings* assignments, Core::TIValue<bool>* useGlobal);
    ~CMIDICCSettingsPane() override;

    CMIDICCSettingsPane(const CMIDICCSettingsPane&) = delete;
    CMIDICCSettingsPane& operator=(const CMIDICCSettingsPane&) = delete;

    // CWidget
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }

    // IWidgetEventsTarget
    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;
    void OnParentChanged(const GUI::IEvent& event) override { m_forwarder.OnParentChanged(event); }
    void OnSize(const GUI::ISizeEvent& event) override { m_forwarder.OnSize(event); }
    void OnMove(const GUI::IPositionEvent& event) override { m_forwarder.OnMove(event); }
    void OnEnable(const GUI::IEnableEvent& event) override { m_forwarder.OnEnable(event); }
    void OnReserved(const GUI::IEvent& event) override { m_forwarder.OnReserved(event); }

    // Set by the owner after construction, before the window exists. The send switch is shown
    // on an input table only.
    Core::TIValue<bool>* sendMIDIEvents = nullptr;
    bool outputTable = false;

protected:
    // The table of the content while the window exists, else null.
    const Layout::CTableLayoutCell* GetTableLayout() const { return m_table; }

private:
    class CBuilder;
    friend class CBuilder;

    void BuildContent();
    void ReleaseContent();

    IConstMIDICCMessage* m_lastMessage;
    const IParams* m_parameters;
    IMIDICCSettings* m_assignments;
    Core::TIValue<bool>* m_useGlobal;

    GUI::CWidgetEventsTarget m_forwarder;
    std::unique_ptr<GUI::CLightWidgetAdapter> m_lightWidgets;
    std::vector<std::unique_ptr<GUI::CWidget>> m_nativeChildren;
    std::vector<std::unique_ptr<DataModel::IConstCaptureParam>> m_values;
    std::vector<std::unique_ptr<DataModel::Objects::CCaptureParamLink>> m_learnLinks;
    std::vector<std::unique_ptr<DataModel::Objects::CMultipleCaptureParamLink>> m_multipleLinks;
    // The layout of the content (placing the light-widget host), and its table.
    std::unique_ptr<Layout::ILayoutCell> m_layout;
    Layout::CTableLayoutCell* m_table = nullptr;
};

} // namespace Tovik::Audio::Plugin
