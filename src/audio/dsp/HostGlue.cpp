/*
 * Control values become parameter values and back through a CControlMapping built afresh for each
 * call, so nothing is cached between calls. New objects are wired up by asking them for
 * interfaces, in the order metadata, named objects, settings, and the model variant reaches the
 * same code through a command that a registered lender runs. The remaining functions answer from
 * their arguments alone. The one piece of shared state is the atomic lender pointer; while it is
 * null, objects are connected without named objects.
 */
#include "audio/dsp/HostGlue.h"

#include "audio/dsp/AudioInit.h"
#include "audio/dsp/ConnectInterfaces.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/midi/MIDICCSetting.h"
#include "core/files/Path.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/info/ObjectInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/PositionMapper.h"
#include "math/functions/Function.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Tovik::Audio::DSP {
namespace {

using DataModel::Objects::IConstParamInfo;

// One end of a setting's range kept inside the parameter's range; NaN becomes the parameter's
// bound on the same side.
double ClampToParamRange(double value, double bound, const IConstParamInfo& info) {
    // Tested first because std::clamp compares with < and would hand a NaN straight back.
    if (std::isnan(value))
        return bound;
    // A parameter may run downwards, and std::clamp is undefined when its lower bound exceeds the
    // upper. With GetMin 10 and GetMax 0 the limits become 0 and 10.
    const double lowest = std::min(info.GetMin(), info.GetMax());
    const double highest = std::max(info.GetMin(), info.GetMax());
    return std::clamp(value, lowest, highest);
}

// What a mapping needs of a setting: its curve pair and its range as positions of the
// parameter.
struct CControlMapping {
    // Borrowed from the parameter, so a mapping must not outlive the info it was built from.
    const DataModel::Objects::IParamPositionMapper& mapper;
    const Math::IFunction* curve = nullptr;
    const Math::IFunction* inverse = nullptr;
    // low may lie above high when the setting's range is reversed; the formulas below then simply
    // run the other way.
    double low = 0.0;
    double high = 0.0;

    CControlMapping(const IConstParamInfo& info, const Plugin::SMIDICCRecord& setting)
        : mapper(*info.GetPositionMapper()) {
        // Both directions evaluate these functions without a null test, so they rely on this call
        // setting the pair.
        DataModel::Objects::GetParamValueCurveFunctions(setting.curve, curve, inverse);
        low = mapper.ValueToPosition(ClampToParamRange(setting.min, info.GetMin(), info));
        high = mapper.ValueToPosition(ClampToParamRange(setting.max, info.GetMax(), info));
    }
};

template <class I>
I* FindInterface(Runtime::IDynamicObject& target) {
    // The GUID and the cast must name the same interface. A null answer stays null, which the
    // callers test.
    return static_cast<I*>(target.GetInterface(Runtime::TTypeInfoTraits<I>::GUID));
}

// Atomic because registration and use may happen on different threads.
std::atomic<ModelProxyFactoryLender> g_modelProxyFactoryLender{nullptr};

} // namespace

double NormalizedToParamValue(const IConstParamInfo& info, const Plugin::IMIDICCSetting& setting,
                              double normalized) {
    return NormalizedToParamValue(info, setting.GetRecord(), normalized);
}

double ParamValueToNormalized(const IConstParamInfo& info, const Plugin::IMIDICCSetting& setting,
                              double value) {
    return ParamValueToNormalized(info, setting.GetRecord(), value);
}

double NormalizedToParamValue(const IConstParamInfo& info, const Plugin::SMIDICCRecord& setting,
                              double normalized) {
    const CControlMapping m(info, setting);
    // The curve bends the control before it is spread over the range in position space. With low
    // 0.2, high 0.8 and a curve result of 0.25 the position is 0.35; with the ends swapped it is
    // 0.65.
    return m.mapper.PositionToValue(m.low + m.curve->Evaluate(normalized) * (m.high - m.low));
}

double ParamValueToNormalized(const IConstParamInfo& info, const Plugin::SMIDICCRecord& setting,
                              double value) {
    const CControlMapping m(info, setting);
    // Undoes the spread before the curve: for low 0.2 and high 0.8, position 0.35 gives 0.15 / 0.6
    // = 0.25. Reversed ends give the same share, since both differences change sign.
    double position = m.mapper.ValueToPosition(value) - m.low;
    // With equal ends there is no width to divide by, so the bare difference goes on to the clamp.
    if (m.low != m.high)
        position /= m.high - m.low;
    // The upper bound first, so that NaN (which fails every comparison) ends at 1.
    position = !(position <= 1.0) ? 1.0 : (position < 0.0 ? 0.0 : position);
    return m.inverse->Evaluate(position);
}

void CompleteChannelCounts(int& inputs, int& outputs) {
    // The order matters: 0 in and 2 out becomes 2 and 2, 1 in and 0 out becomes 1 and 1, and only
    // a pair still at 0 after both copies reaches the stereo default.
    if (inputs == 0)
        inputs = outputs;
    if (outputs == 0)
        outputs = inputs;
    if (inputs == 0 && outputs == 0)
        inputs = outputs = 2;
}

void GetChannelCounts(const IIOConfiguration& configuration, int& inputs, int& outputs) {
    inputs = configuration.GetInputs().GetCount();
    outputs = configuration.GetOutputs().GetCount();
    CompleteChannelCounts(inputs, outputs);
}

bool HasSideChainInput(const IIOConfiguration& configuration) {
    return configuration.GetInputBusses().GetCount() > 1;
}

bool SupportsSideChainInput(const IProcessInfo& processInfo) {
    const Containers::IConstVector<IIOConfiguration>& alternatives =
        processInfo.GetIOConfigurations();
    const int count = alternatives.GetCount();
    if (count <= 0)
        return HasSideChainInput(processInfo);
    for (int i = 0; i < count; ++i) {
        const IIOConfiguration* alternative = alternatives.GetItem(i);
        // Null entries are skipped, but they still count as alternatives, so a list of nulls
        // answers false and never falls back to the current configuration.
        if (alternative && HasSideChainInput(*alternative))
            return true;
    }
    return false;
}

void ConnectDynamicObject(Runtime::IDynamicObject& target,
                          const DataModel::IConstObjectInfo* metadataSource,
                          Runtime::INamedObjectsFactory* namedObjects,
                          const CAudioSettingsRecord* settings) {
    if (metadataSource) {
        // Metadata items are created from the description's factory without changing the
        // description, as every metadata reader does.
        auto* metadata =
            const_cast<Runtime::IClonableNamedObjectsFactory*>(metadataSource->GetObjectsFactory());
        auto* connect = FindInterface<Plugin::IMetadataConnect>(target);
        if (metadata && connect)
            connect->ConnectMetadata(*metadata);
    }
    if (namedObjects) {
        if (auto* connect = FindInterface<Plugin::IPreferencesConnect>(target))
            connect->ConnectPreferences(*namedObjects);
    }
    // Settings come last, so an object already has its metadata and named objects when Init runs.
    if (settings) {
        if (auto* init = FindInterface<IAudioInit>(target)) {
            // Init is given a local copy, which ends with this block; an object that needs the
            // settings later must keep its own.
            const CAudioSettingsRecord copy = *settings;
            init->Init(copy);
        }
    }
}

void ConnectDynamicObjectToModel(Runtime::IDynamicObject& target,
                                 const DataModel::IConstObjectInfo* metadataSource,
                                 AppEngine::ISkinModel* model,
                                 const CAudioSettingsRecord* settings) {
    // Loaded once, so the pointer that is tested is the one that is called even if another thread
    // unregisters in between.
    const ModelProxyFactoryLender lender = g_modelProxyFactoryLender.load();
    if (!model || !lender) {
        ConnectDynamicObject(target, metadataSource, nullptr, settings);
        return;
    }
    // Carries the other arguments through the lender's callback. It holds references and raw
    // pointers and lives on this stack frame, which is enough only because the lender runs it
    // before returning.
    class CConnect : public Core::TIArgCommand<Runtime::INamedObjectsFactory&> {
    public:
        CConnect(Runtime::IDynamicObject& target, const DataModel::IConstObjectInfo* metadata,
                 const CAudioSettingsRecord* settings)
            : m_target(target)
            , m_metadata(metadata)
            , m_settings(settings) {}
        void Execute(Runtime::INamedObjectsFactory& namedObjects) override {
            ConnectDynamicObject(m_target, m_metadata, &namedObjects, m_settings);
        }

    private:
        Runtime::IDynamicObject& m_target;
        const DataModel::IConstObjectInfo* m_metadata;
        const CAudioSettingsRecord* m_settings;
    } connect(target, metadataSource, settings);
    // The target is connected inside this call, while the borrowed factory is alive; a lender that
    // skipped Execute would leave it wholly unconnected, without metadata and settings too.
    lender(*model, connect);
}

void SetModelProxyFactoryLender(ModelProxyFactoryLender lender) {
    g_modelProxyFactoryLender.store(lender);
}

char* GetPathAttribute(const Containers::IConstNamedAttributes& attributes, const char* name,
                       const char* baseFolder) {
    const char* text = attributes.GetAttribute(name);
    if (!text)
        return nullptr;
    System::CPath path(text);
    if (path.MakeAbsolute(baseFolder))
        path.Normalize(); // a leading ".." of the path may cancel part of the base
    char* result = path.Detach();
    // An empty path is returned as an allocated empty string, so null keeps its single meaning of
    // a missing attribute and delete[] fits either result.
    return result ? result : new char[1]{'\0'};
}

} // namespace Tovik::Audio::DSP
