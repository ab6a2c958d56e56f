// The plain value elements: PARAM, STRING, PROPERTY and PARAM_ANIMATOR.

#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/loader/ConnectCommands.h"
#include "appengine/skin/loader/LoaderAdapters.h"
#include "appengine/skin/model/EventConnectors.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "core/log/MessageLog.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/time/CaptureParamAnimation.h"

#include <cstring>
#include <string>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;

// An absent id and an empty one fail alike, with an error that names the kind of element. On
// failure id holds null or an empty text, so callers must look at the result before they use it.
bool CSkinModelFactory::ReadElementId(const IConstNamedAttributes& attributes, const char* kind,
                                      const char*& id) const {
    id = attributes.GetAttribute("id");
    if (id && *id)
        return true;
    Log(0, (std::string("Cannot create ") + kind + ", id field is empty.").c_str());
    return false;
}

// Compiles the code into a command and connects it to the value-changed event of the parameter.
// Without a script engine or a command the method just returns: the parameter stays usable without
// a handler and StartParam still succeeds.
void CSkinModelFactory::AttachValueChangedScript(DataModel::ICaptureParam& param, const char* id,
                                                 const char* code) {
    IAppScriptEngine* engine = GetScriptEngine();
    if (!engine)
        return;
    // The file and line of the element go along with the code, so that the script can be traced to
    // its place in the document.
    Core::ICommand* command = engine->CreateScriptCommand(code, id, m_reader->GetCurrentFile(),
                                                          m_reader->GetCurrentLine() - 1);
    if (!command)
        return;
    // The connector below keeps working with this command, so the model must own the command
    // before the connector is added.
    AddOwnedObject(*m_targetModel, command);
    m_targetModel->AddDisconnectableObject(
        new CEventConnector(&param.GetValueChangedEvent(), command), true);
}

bool CSkinModelFactory::StartParam(const IConstNamedAttributes& attributes) {
    const char* id = nullptr;
    if (!ReadElementId(attributes, "parameter", id))
        return false;
    // An id that nothing requires is a success, not an error: the element is skipped and no object
    // is made.
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* param = new DataModel::Objects::CCaptureParam();
    // Only "false" switches clamping off ("0" keeps it).
    param->m_clipValue = !attributes.HasAttributeValue("clip_value", "false");
    // Owned by the model before the description reader runs: what the reader gives the model
    // (the value texts of an enumeration) refers to the description and must go first.
    AddOwnedObject(*m_targetModel, param);
    // Described before it is published: the model makes the sub-objects (".min", ".default",
    // the metadata items) from the description as it stands when the parameter is added.
    const bool read = ReadParamInfo(param->m_info, attributes, nullptr);
    // The start value comes from the description, so it can be set only after ReadParamInfo has
    // filled in the default.
    param->SetValue(param->m_info.GetDefault());
    // The last argument is false because AddOwnedObject has already given the parameter to the
    // model. STRING and PROPERTY pass true here, as they have no such earlier step.
    if (!m_targetModel->AddParam(id, param, m_requiredObjects, false))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    // A faulty description is reported only now, when the parameter is already published with its
    // persistence settings. Other elements can still find it, but its script is not attached.
    if (!read)
        return false;
    const char* script = attributes.GetAttribute("on_value_changed_script");
    // A pass that only precompiles leaves the handler out, so value changes run no script there.
    if (script && !m_preCompileOnly)
        AttachValueChangedScript(*param, id, script);
    return true;
}

bool CSkinModelFactory::StartString(const IConstNamedAttributes& attributes) {
    const char* id = nullptr;
    if (!ReadElementId(attributes, "string", id))
        return false;
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* string = new DataModel::Objects::CCaptureString(nullptr);
    const bool read = ReadStringInfo(string->m_info, attributes, nullptr);
    // The string is created with null and gets its real start value from the description, before
    // the model publishes it.
    string->SetValue(string->m_info.GetDefault());
    m_targetModel->AddString(id, string, m_requiredObjects, true);
    ApplyPersistenceAttributes(id, attributes);
    // Reports the outcome of reading the description. The string has been added by then, so false
    // does not mean that it is absent from the model.
    return read;
}

bool CSkinModelFactory::StartProperty(const IConstNamedAttributes& attributes) {
    const char* id = nullptr;
    if (!ReadElementId(attributes, "property", id))
        return false;
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* property =
        new DataModel::Objects::CCaptureCustomProperty(m_targetModel->GetPropertyCreatedCommand());
    // The description is read before the property is added, for the same reason as in StartParam.
    // There is no default to copy into a value here.
    const bool read = ReadObjectInfo(property->m_info, attributes, nullptr);
    m_targetModel->AddProperty(id, property, m_requiredObjects, true);
    ApplyPersistenceAttributes(id, attributes);
    return read;
}

// Publishes the animation under its own id and leaves the connection to param_id to a queued link
// command. The target is looked up when that command runs, so it may stand after the animator in
// the document.
bool CSkinModelFactory::StartParamAnimator(const IConstNamedAttributes& attributes) {
    const char* id = attributes.GetAttribute("id");
    const char* target = attributes.GetAttribute("param_id");
    if (!id || !*id || !target || !*target) {
        Log(0, "Cannot create parameter animator, id or param_id field is empty.");
        return false;
    }
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* animation =
        new DataModel::Objects::CCaptureParamAnimation(m_targetModel->GetTimerProvider());
    ReadObjectInfo(animation->GetEditableInfo(), attributes, nullptr);
    const char* type = attributes.GetAttribute("type");
    if (type && *type) {
        // "boolean" gives 0, "integer" and "enumeration" give 1, and any other text gives 2,
        // including one that is not known here. Without a type, m_typeOverride keeps the value it
        // was created with.
        if (std::strcmp(type, "boolean") == 0)
            animation->m_typeOverride = 0;
        else if (std::strcmp(type, "integer") == 0 || std::strcmp(type, "enumeration") == 0)
            animation->m_typeOverride = 1;
        else
            animation->m_typeOverride = 2;
    }
    if (!m_targetModel->AddDisconnectableParam(id, animation, m_requiredObjects, true))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    // The false marks a second registration only: ownership went to the model with the true passed
    // to AddDisconnectableParam.
    m_targetModel->AddPausableObject(animation, false);
    AddLinkCommand(
        new TConnectCommand<DataModel::Objects::CCaptureParamAnimation, DataModel::ICaptureParam>(
            *m_objects, animation, &DataModel::Objects::CCaptureParamAnimation::Connect, target,
            true, GetTargetWatcher()));
    bool result = ExposeRefreshTime(*animation, attributes, nullptr);
    // The call stands to the left of && so that it runs even when ExposeRefreshTime has failed.
    // One faulty sub-object does not suppress the other.
    result = ExposeEnabled(*animation, attributes, nullptr) && result;
    // -1 serves as "not given" and leaves the animation's own duration untouched.
    const int duration = attributes.GetIntAttribute("duration_ms", -1);
    if (duration != -1)
        animation->SetDuration(duration);
    return result;
}

} // namespace Tovik::AppEngine
