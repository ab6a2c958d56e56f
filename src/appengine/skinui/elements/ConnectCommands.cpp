/*
 * Turns the id attributes of an element into deferred connections between a widget's control and
 * model objects. The Connect methods choose the model interface to look up, then Queue creates a
 * pair of commands, one that the model loader runs to connect and one that the host gets to
 * disconnect. The two share a target watcher: the disconnect command owns it and the link command
 * borrows it. The control is borrowed by both, so it has to stay alive for as long as either can
 * still run.
 */
#include "appengine/skinui/elements/ConnectCommands.h"

#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "datamodel/controls/ActionControl.h"
#include "datamodel/controls/CurveViewer.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/controls/ParamTextViewer.h"
#include "datamodel/controls/ParamViewer.h"
#include "datamodel/controls/StringViewer.h"
#include "datamodel/controls/SurfaceViewer.h"

#include <string>

// The connections of widget controls to the model objects their elements name: nothing is looked
// up while the document is read (an element may name an object declared further down); each
// connection is a command that the model loader runs at its link step.

namespace Tovik::AppEngine {

namespace {

using Attributes = CSkinUIElementsHandler::Attributes;

// The id text the element gives for the connection; "action" stands before "action_id".
const char* ReadConnectionId(const Attributes& attributes, const char* prefix, const char* suffix) {
    // The suffix is wrapped in a string so that its text is compared, not its address. Only a null
    // result for "action" falls through to "action_id", so when an element gives both, "action"
    // wins.
    if (std::string(suffix) == "action_id") {
        if (const char* action = attributes.GetAttribute(PrefixedName(prefix, "action").c_str()))
            return action;
    }
    // May be null when the element names nothing; the link command turns that into "" and copies
    // the text, so the pointer is needed only until that command is built.
    return attributes.GetAttribute(PrefixedName(prefix, suffix).c_str());
}

// Disconnects a control when its skin lets go, together with the watcher that makes the control
// let go of a model object that leaves the dictionary before that; owns the watcher.
class CDisconnectControl : public Core::ICommand {
public:
    // Keeps a reference to the control, not a copy, and builds the watcher over the dictionary
    // that the link command searches too.
    CDisconnectControl(Core::IDisconnect& control, Runtime::IConstDynamicObjectsDictionary& objects)
        : m_control(control)
        , m_watcher(objects) {}

    // The address of this watcher is kept by the link command, so it stays usable only while this
    // command exists.
    Runtime::CTargetWatcher& GetWatcher() { return m_watcher; }
    void Execute() override {
        // The watch ends first: its callback calls the connect method with null on the same
        // control, which should not happen once the control has been disconnected.
        m_watcher.Disconnect();
        m_control.Disconnect();
    }

private:
    Core::IDisconnect& m_control;
    Runtime::CTargetWatcher m_watcher;
};

// TObject is the interface looked up in the dictionary and TArg the parameter type of the connect
// method; they are separate because the method may take a const version of what is looked up. The
// control comes in twice, once as the target of the connect method and once as the IDisconnect to
// release.
template <class TControl, class TObject, class TArg>
void Queue(CSkinUIElementsHandler& handler, TControl& control, void (TControl::*connect)(TArg*),
           Core::IDisconnect& disconnect, const char* id) {
    CSkinModelFactory& loader = handler.GetModelLoader();
    // The host receives the disconnect command before the link command is queued. The link command
    // holds a bare pointer to the watcher inside it, so the host must not destroy it before the
    // link step has run.
    auto* disconnectCommand = new CDisconnectControl(disconnect, loader.GetObjects());
    handler.GetHost().AddDisconnectCommand(disconnectCommand);
    // Only the address of the dictionary is stored here; the lookup by id waits for Execute.
    loader.AddLinkCommand(new TConnectByRefCommand<TControl, TObject, TArg>(
        &loader.GetObjects(), &control, connect, id, &disconnectCommand->GetWatcher()));
}

// Callers name TObject and let TControl be deduced. The control must have a Connect that takes
// TObject* and must itself be an IDisconnect, since it is passed as its own disconnect target.
template <class TObject, class TControl>
void QueueConnect(CSkinUIElementsHandler& handler, TControl& control, const char* suffix,
                  const Attributes& attributes, const char* prefix) {
    using Method = void (TControl::*)(TObject*);
    Queue<TControl, TObject, TObject>(handler, control, static_cast<Method>(&TControl::Connect),
                                      control, ReadConnectionId(attributes, prefix, suffix));
}

} // namespace

void CSkinUIElementsHandler::ConnectParamControl(const char* suffix,
                                                 DataModel::Controls::CParamControl& control,
                                                 const Attributes& attributes, const char* prefix) {
    // Looks up the non-const interface, so an object that offers just IConstCaptureParam is
    // reported at the link step and the control stays unconnected. The viewers below ask for the
    // const interfaces instead.
    QueueConnect<DataModel::ICaptureParam>(*this, control, suffix, attributes, prefix);
}

void CSkinUIElementsHandler::ConnectParamTextControl(
    const char* suffix, DataModel::Controls::CParamTextControl& control,
    const Attributes& attributes, const char* prefix) {
    QueueConnect<DataModel::ICaptureParam>(*this, control, suffix, attributes, prefix);
}

void CSkinUIElementsHandler::ConnectStringControl(const char* suffix,
                                                  DataModel::Controls::CStringControl& control,
                                                  const Attributes& attributes,
                                                  const char* prefix) {
    QueueConnect<DataModel::ICaptureString>(*this, control, suffix, attributes, prefix);
}

void CSkinUIElementsHandler::ConnectSurfaceViewer(const char* suffix,
                                                  DataModel::Controls::CSurfaceViewer& viewer,
                                                  const Attributes& attributes,
                                                  const char* prefix) {
    QueueConnect<DataModel::IConstCaptureSurface>(*this, viewer, suffix, attributes, prefix);
}

void CSkinUIElementsHandler::ConnectCurveViewer(const char* suffix,
                                                DataModel::Controls::CCurveViewer& viewer,
                                                const Attributes& attributes, const char* prefix) {
    // One element can connect several viewers by calling this with the same suffix and different
    // prefixes, as the XY graph does with "x_" and "y_".
    QueueConnect<DataModel::IConstCaptureCurve>(*this, viewer, suffix, attributes, prefix);
}

void CSkinUIElementsHandler::ConnectParamTextViewer(const char* suffix,
                                                    DataModel::Controls::CParamTextViewer& viewer,
                                                    const Attributes& attributes,
                                                    const char* prefix) {
    QueueConnect<DataModel::IConstCaptureParam>(*this, viewer, suffix, attributes, prefix);
}

void CSkinUIElementsHandler::ConnectParamViewer(const char* suffix,
                                                DataModel::Controls::CParamViewer& viewer,
                                                const Attributes& attributes, const char* prefix) {
    QueueConnect<DataModel::IConstCaptureParam>(*this, viewer, suffix, attributes, prefix);
}

void CSkinUIElementsHandler::ConnectStringViewer(const char* suffix,
                                                 DataModel::Controls::CStringViewer& viewer,
                                                 const Attributes& attributes, const char* prefix) {
    QueueConnect<DataModel::IConstCaptureString>(*this, viewer, suffix, attributes, prefix);
}

void CSkinUIElementsHandler::ConnectActionControl(const char* suffix,
                                                  DataModel::Controls::CActionControl& control,
                                                  const Attributes& attributes,
                                                  const char* prefix) {
    // The shorter "action" attribute is considered only if the caller passes exactly "action_id"
    // as the suffix; any other suffix is read as it stands.
    QueueConnect<DataModel::Objects::IConstAction>(*this, control, suffix, attributes, prefix);
}

void CSkinUIElementsHandler::ConnectParamViewerConfig(
    DataModel::Controls::CParamViewerConfig& config, const Attributes& attributes,
    const char* prefix) {
    using Info = const DataModel::Objects::IConstParamInfo;
    // Calls Queue directly because QueueConnect uses one type for both lookup and parameter, while
    // here the lookup is for IConstParamInfo and Connect takes a pointer to const. The suffix is
    // fixed, so callers can vary only the prefix.
    Queue<DataModel::Controls::CParamViewerConfig, DataModel::Objects::IConstParamInfo, Info>(
        *this, config, &DataModel::Controls::CParamViewerConfig::Connect, config,
        ReadConnectionId(attributes, prefix, "param_info_id"));
}

} // namespace Tovik::AppEngine
