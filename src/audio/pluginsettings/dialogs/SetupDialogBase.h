#pragma once

#include "audio/pluginsettings/MIDILearner.h"
#include "core/Command.h"
#include "core/EventProvider.h"
#include "datamodel/capture/Forward.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/windows/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace Tovik::AppEngine {
class CSkinModel;
} // namespace Tovik::AppEngine

namespace Tovik::DataModel {
class CEventProviderMTProxy;
} // namespace Tovik::DataModel

namespace Tovik::Audio::Plugin {

// What the control setup dialog and the action trigger setup dialog share: a small modeless
// window that edits one live MIDI assignment record (TSetting) through controls bound to the
// named parameter objects of a private skin model, with a "Learn" button over an embedded
// continuous learner. Every edit applies at once; each one is bracketed by the gesture target's
// BeginCapture and EndCapture, and its start notifies the edit-started event right after the
// BeginCapture.
//
// The derived dialog adds the model objects in its constructor (each reads and writes the record
// or the learner, and follows GetRecordChangedEvent or the learner's own event) and names the
// header and control cells of its single table; the window builds the controls on each creation
// and deletes them on each destruction, while the model objects, the learner and the record stay:
// the window can be created again over the same objects. Closing the window (Escape, the close
// box, DestroySystemObject, deleting the dialog) switches learning off.
//
// The record's changed event fires on the thread that changed the record (the plug-in core
// applies a state on its own thread); while the window exists it is relayed onto the window's
// thread, at once when the change was made there, so the controls only ever refresh on it.
//
// Ownership: the record, the message source and the gesture target are borrowed and outlive the
// dialog; the model, the learner, the light widgets and the native controls are the dialog's.
// Threads: the window's (the editor's GUI thread), the learner's source included (the timer
// proxy of the plug-in's last message).
template <class TSetting>
class TGUISetupDialogBase : public GUI::CWindow, public GUI::CWidgetEventsTarget {
public:
    ~TGUISetupDialogBase() override;

    TGUISetupDialogBase(const TGUISetupDialogBase&) = delete;
    TGUISetupDialogBase& operator=(const TGUISetupDialogBase&) = delete;

    // Notified each time the user starts an edit on one of the dialog's controls.
    Core::CEventProvider& GetEditStartedEvent() { return m_editStarted; }

    // The private model whose named objects the controls edit.
    AppEngine::CSkinModel& GetModel() { return *m_model; }
    TMIDILearner<TSetting>& GetLearner() { return m_learner; }
    // What the window shows while it exists, for the opener's checks: the native controls in
    // the order of their cells, and the widget hosting the labels and the range texts.
    const std::vector<std::unique_ptr<GUI::CWidget>>& GetNativeControls() const {
        return m_nativeControls;
    }
    GUI::CLightWidgetAdapter& GetLightWidgetAdapter() { return m_adapter; }

    // CWindow: a window with a title bar and a close box, not resizable (its layout is computed
    // once, at creation).
    bool CreateSystemWindow(Platform::Win::HWND owner) override;
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }
    // The native controls go with the window's last message, after their own windows.
    void ProcessNativeEvent(GUI::INativeEvent& event) override;

    // False, and the window is not created, without a content widget.
    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;

protected:
    // One cell of the header row: two labels one above the other (the first bold, the second
    // bold or normal), or an empty group when first is null.
    struct SHeaderCell {
        const char* first;
        const char* second;
        bool secondBold;
    };
    enum class EControl { kEmpty, kCheckBox, kLearnButton, kEditBox, kResponseList, kRangeText };
    // One cell of the control row: the control bound to the named model object, of that size
    // (an empty group for kEmpty).
    struct SControlCell {
        EControl control;
        const char* object;
        int width;
        int height;
    };

    TGUISetupDialogBase(TSetting& setting, IConstMIDICCMessage& source,
                        Core::ICapture& gestureTarget);

    // The title and the two rows of the derived dialog.
    virtual std::string GetTitleText() const = 0;
    virtual std::vector<SHeaderCell> GetHeaderCells() const = 0;
    virtual std::vector<SControlCell> GetControlCells() const = 0;
    // The label of the response list's item (null past the last one).
    virtual const char* GetResponseItem(int) const { return nullptr; }

    // The record's changed event as the model objects see it: relayed onto the window's thread.
    Core::IEventProvider* GetRecordChangedEvent() { return &m_recordChanged; }
    // For the derived constructors: a model object, owned by the model, under its name.
    void AddModelObject(const char* name, DataModel::ICaptureParam* object);
    // The learner's switch as "learn" (boolean, default 0).
    void AddLearnObject();

private:
    struct SBuild;
    void BuildHeaderRow(SBuild& build);
    void BuildControlRow(SBuild& build);
    // Created in the adapter's window and kept in the native-controls list; null when it could
    // not be created.
    GUI::CWidget* MakeNativeControl(const SControlCell& cell, DataModel::ICaptureParam& param);
    // Joins the control's edit events to the gesture and edit-started commands.
    void ConnectControl(const Core::IConstCapture& control);
    // What the window's destruction undoes: learning off, the controls disconnected from the
    // dialog's commands, the light widgets deleted, the record's relay gone. Nothing when there is
    // nothing to undo. The native controls stay until their windows are gone (the window system
    // destroys a window's whole subtree after its destroy notification, so a child window cannot
    // go earlier), and the model objects they are bound to stay longer still.
    void Teardown();

    TSetting& m_setting;
    Core::ICapture& m_gestureTarget;
    std::unique_ptr<AppEngine::CSkinModel> m_model;
    TMIDILearner<TSetting> m_learner;
    // The record's event relayed onto the window's thread, while the window exists.
    Core::CEventProvider m_recordChanged;
    Core::TCommand<Core::CEventProvider> m_recordChangedCommand;
    std::unique_ptr<DataModel::CEventProviderMTProxy> m_recordRelay;
    GUI::CLightWidgetAdapter m_adapter;
    std::vector<std::unique_ptr<GUI::CWidget>> m_nativeControls;
    Core::TCommand<Core::ICapture> m_beginGestureCommand;
    Core::TCommand<Core::ICapture> m_endGestureCommand;
    std::vector<const Core::IConstCapture*> m_connectedControls;
    Core::CEventProvider m_editStarted;
    Core::TCommand<Core::CEventProvider> m_editStartedCommand;
};

extern template class TGUISetupDialogBase<IMIDICCSetting>;
extern template class TGUISetupDialogBase<IMIDIActionTriggerSetting>;

} // namespace Tovik::Audio::Plugin
