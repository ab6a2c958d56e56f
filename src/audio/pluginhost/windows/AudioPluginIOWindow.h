#pragma once

#include "core/Command.h"
#include "core/threads/AsyncCommand.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"
#include "gui/controls/Button.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/windows/Window.h"

#include <memory>
#include <vector>

namespace Tovik::Audio::DSP {
class CProcessorIOMap;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::Plugin {
class IAudioProcessor;
} // namespace Tovik::Audio::Plugin

namespace Tovik::GUI::Widgets {
class CDropDownList;
} // namespace Tovik::GUI::Widgets

namespace Tovik::GUI {
class CWidget;
} // namespace Tovik::GUI

namespace Tovik::Layout {
class ILayoutCell;
} // namespace Tovik::Layout

namespace Tovik::Audio::PluginHost {

// The modal dialog that edits how a hosted plug-in is wired to the host: how many input and output
// channels it runs with (automatic, or a fixed count up to what it declares), which host channel
// feeds each of its inputs and receives each of its outputs, and whether unused channels are
// muted. Every choice is written into the map at once; the caller hands a copy of its map and
// takes it over only when RunDialog answers true.
//
// Ownership: the map and the processor are borrowed and outlive the object. The caller makes the
// object, runs the dialog once and destroys it. Threads: the window's (the GUI thread) only.
class CAudioPluginIOWindow : public GUI::CWindow, public GUI::CWidgetEventsTarget {
public:
    CAudioPluginIOWindow(DSP::CProcessorIOMap* ioMap, Plugin::IAudioProcessor* processor,
                         int hostInputChannels, int hostOutputChannels);
    ~CAudioPluginIOWindow() override;
    CAudioPluginIOWindow(const CAudioPluginIOWindow&) = delete;
    CAudioPluginIOWindow& operator=(const CAudioPluginIOWindow&) = delete;

    // Creates the window (owned by the owner's top-level window when an owner is given: a window,
    // or a widget inside one), centres it, shows it and runs its modal loop with the owner
    // disabled. True only when the user confirmed with "Ok".
    bool RunDialog(GUI::IObject* owner);

    // What the window shows, for the opener's checks.
    GUI::Widgets::CButton& GetOkButton() { return m_okButton; }
    GUI::Widgets::CButton& GetCancelButton() { return m_cancelButton; }
    // The two count lists while the window exists (null otherwise) and the per-channel lists.
    GUI::CWidget* GetCountList(bool output) const;
    GUI::Widgets::CDropDownList* GetChannelList(bool output, int index) const;
    // Whether the title or row of the channels is shown (row -1: the title).
    bool IsChannelRowShown(bool output, int row) const;

    // CWindow: a dialog frame with a title bar and a close box.
    bool CreateSystemWindow(Platform::Win::HWND owner) override;
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }

    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;

private:
    using CCountParam = DataModel::TParamValueWrapper<DSP::CProcessorIOMap, int>;
    using CMuteParam = DataModel::TParamValueWrapper<DSP::CProcessorIOMap, bool>;
    using CChannelCommand = Core::TArgCommandWrapper<Core::TArgCommand<CAudioPluginIOWindow, int>>;
    struct SBuild;
    // One direction's columns: the lists, their commands, and while the window exists its cells.
    struct SChannels {
        int count = 0;
        int hostChannels = 0;
        std::vector<std::unique_ptr<GUI::Widgets::CDropDownList>> lists;
        std::vector<std::unique_ptr<CChannelCommand>> commands;
        Layout::ILayoutCell* title = nullptr;
        std::vector<Layout::ILayoutCell*> rows;
        GUI::CWidget* countList = nullptr;
    };

    void BuildLayout();
    void ClearLayout();
    void UpdateChannelRows();
    void FillChannelLists();
    void OnCountsChanged();
    void OnInputChannelSelected(int index);
    void OnOutputChannelSelected(int index);
    void OnOk();
    void OnCancel();

    DSP::CProcessorIOMap* m_ioMap;
    Plugin::IAudioProcessor* m_processor;
    std::unique_ptr<Layout::ILayoutCell> m_root;
    std::vector<std::unique_ptr<GUI::CWidget>> m_createdWidgets;
    CCountParam m_inputCount;
    CCountParam m_outputCount;
    CMuteParam m_mute;
    Core::TCommand<CAudioPluginIOWindow> m_countsChanged;
    SChannels m_inputs;
    SChannels m_outputs;
    System::TAsyncCommand<CAudioPluginIOWindow> m_okCommand;
    System::TAsyncCommand<CAudioPluginIOWindow> m_cancelCommand;
    GUI::Widgets::CButton m_okButton;
    GUI::Widgets::CButton m_cancelButton;
    bool m_accepted = false;
    bool m_updating = false;
};

} // namespace Tovik::Audio::PluginHost
