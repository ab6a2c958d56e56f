// The MODEL element (the options of the whole model and its built-in objects) and the
// persistence lists PERSISTENT_PARAMS and PERSISTENT_OBJECTS.

#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/loader/ValueWrapperFactories.h"
#include "appengine/skin/model/EventConnectors.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "core/RefreshTime.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/wrappers/ModelPropertyWrappers.h"

#include <memory>
#include <string>
#include <vector>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;

// Passing false clears m_preCompileOnly, so a PARAM read after this also gets its
// on_value_changed_script attached.
bool CSkinModelFactory::StartModel(const IConstNamedAttributes& attributes) {
    return ApplyModelOptions(attributes, false);
}

// The mode is stored first because StartParam reads m_preCompileOnly later, while the elements are
// being built. The result is true whatever the attributes hold: a bad refresh period costs a
// warning and is skipped, it does not fail the element.
bool CSkinModelFactory::ApplyModelOptions(const IConstNamedAttributes& attributes,
                                          bool preCompileOnly) {
    m_preCompileOnly = preCompileOnly;
    // Nothing in this method enables the model again, so a caller gets it back disabled.
    m_targetModel->SetEnabled(false);

    ScriptEngineOptions options;
    // Both tests look for an explicit false, so the engine options stay on for any value that
    // IsAttributeFalse does not recognise.
    options.gcEnabled = !attributes.IsAttributeFalse("script_gc_enabled");
    options.jitEnabled = !attributes.IsAttributeFalse("script_jit_enabled");
    m_targetModel->SetScriptEngineOptions(options);

    // The objects the application put into the model before the document. A period below 1 ms
    // would spin the object's timer: it is ignored, with a warning.
    const auto readPeriod = [this, &attributes](const char* name) {
        const char* text = attributes.GetAttribute(name);
        if (!text)
            return -1;
        const int value = attributes.GetIntAttribute(name, -1);
        if (value >= 1)
            return value;
        Log(1, (std::string(name) + ": refresh period '" + text + "' is not 1 ms or more, ignored")
                   .c_str());
        return -1;
    };
    // Read once before the loop, so a bad common value is warned about once and not once per
    // object. The result -1 stands for both "not given" and "rejected".
    const int period = readPeriod("refresh_time_ms");
    IAppObjectsDictionary& objects = m_targetModel->GetObjects();
    std::vector<Core::CCharString> names;
    {
        // The names are gathered first and the iterator is gone at the end of this block, so no
        // iteration over the dictionary is open while its objects are being changed.
        std::unique_ptr<Containers::IConstValueIterator<const char*>> it(
            objects.CreateNamesIterator());
        for (it->First(); !it->IsEnd(); it->Next())
            names.emplace_back(it->GetValue());
    }
    for (const Core::CCharString& name : names) {
        Runtime::IDynamicObject* object = objects.GetObject(name);
        // A name without an object, or an object that has no IRefreshTime, leaves refresh null and
        // is passed over.
        auto* refresh = object ? Runtime::QueryInterface<Core::IRefreshTime>(*object) : nullptr;
        if (!refresh)
            continue;
        // The object's own attribute wins over the common one. For an object "meter",
        // meter_refresh_time="20" with refresh_time_ms="100" sets 20. If the own value is absent
        // or is "0", the object gets 100. With neither usable, its timer is left as it was.
        const std::string own = std::string(static_cast<const char*>(name)) + "_refresh_time";
        const int ownPeriod = readPeriod(own.c_str());
        if (ownPeriod != -1)
            refresh->SetRefreshTime(ownPeriod);
        else if (period != -1)
            refresh->SetRefreshTime(period);
    }

    if (const char* id = attributes.GetAttribute("id"))
        m_targetModel->SetName(id);
    // A nested model (a collection item) shares the built-in objects of its outer model.
    if (!m_outerModel)
        AddBuiltInObjects();
    return true;
}

void CSkinModelFactory::AddBuiltInObjects() {
    // The skin root and its MODEL element both ask for them: each is added once.
    IAppObjectsDictionary& objects = m_targetModel->GetObjects();
    // The second test is what makes a repeated call harmless, and it also keeps an object that the
    // application has already put under the same name.
    const auto wanted = [&](const char* name) {
        return m_requiredObjects->IsExposed(name) && !objects.GetObject(name);
    };
    if (wanted("alive")) {
        CParamInfo info(0, 0, 1, 1, "alive");
        info.SetValueToText(new DataModel::Objects::CEnumToText("asleep;alive", 0), true);
        m_targetModel->AddParam("alive", CreateEnabledParam(*m_targetModel, info),
                                m_requiredObjects, true);
    }
    // "alive" depends on the model alone and is therefore handled above this test. The gui objects
    // below work on m_uiHost and cannot exist without it.
    if (!m_uiHost)
        return;
    if (wanted("gui.BeginCapture"))
        m_targetModel->AddAction(
            "gui.BeginCapture",
            new DataModel::Objects::CCaptureActionWrapper(m_uiHost, &Core::ICapture::BeginCapture),
            m_requiredObjects, true);
    if (wanted("gui.EndCapture"))
        m_targetModel->AddAction(
            "gui.EndCapture",
            new DataModel::Objects::CCaptureActionWrapper(m_uiHost, &Core::ICapture::EndCapture),
            m_requiredObjects, true);
    if (wanted("gui.capturing")) {
        // Joins the begin and end events into one source, so that the parameter is told about both
        // changes of the capture state.
        auto* changes = new CoreUtilities::CEventProviderMux(m_uiHost->GetBeginCaptureEvent(),
                                                             m_uiHost->GetEndCaptureEvent());
        // Handed over first, so that the parameter listening to it is deleted before it.
        AddOwnedObject(*m_targetModel, changes);
        CParamInfo info(0, 0, 1, 0, "User Capture", nullptr,
                        "Reflects the state of GUI user capture");
        m_targetModel->AddConstParam("gui.capturing",
                                     CreateCapturingParam(*m_uiHost, changes, info),
                                     m_requiredObjects, true);
    }
}

bool CSkinModelFactory::StartPersistentObjects(const IConstNamedAttributes& attributes) {
    // param_ids takes precedence: object_ids is read only when param_ids is absent. An empty
    // param_ids still counts as present, because only null is tested.
    const char* list = attributes.GetAttribute("param_ids");
    if (!list)
        list = attributes.GetAttribute("object_ids");
    // The names go into m_persistentObjects, apart from the required objects that decide what is
    // built.
    AddRequiredObjects(list, &m_persistentObjects);
    return true;
}

} // namespace Tovik::AppEngine
