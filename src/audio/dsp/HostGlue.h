#pragma once

#include "core/Command.h"

// Small functions that the host adapters, the MIDI control code, the plug-in internals and the
// skin loaders share. Unless a function says otherwise, it holds no state, takes no lock and may
// run on any thread.

namespace Tovik::AppEngine {
class ISkinModel;
} // namespace Tovik::AppEngine

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::DataModel {
class IConstObjectInfo;
} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {
class IConstParamInfo;
} // namespace Tovik::DataModel::Objects

namespace Tovik::Runtime {
class IDynamicObject;
class INamedObjectsFactory;
} // namespace Tovik::Runtime

namespace Tovik::Audio::Plugin {
class IMIDICCSetting;
struct SMIDICCRecord;
} // namespace Tovik::Audio::Plugin

namespace Tovik::Audio::DSP {

class IIOConfiguration;
class IProcessInfo;
struct CAudioSettingsRecord;

// Control values (a MIDI controller value over 127, a host's normalised automation value) to
// parameter values and back, through the setting's value range and response curve in the
// parameter's position space. The setting's range ends are first kept inside the parameter's
// range (a NaN end becomes that side's bound), so a range read from a document never reaches a
// logarithmic mapper outside what it maps. The normalised value is not clamped;
// ParamValueToNormalized clamps its result's position to [0, 1] (NaN gives 1).
// Allocation-free and lock-free: fit for the audio thread.
double NormalizedToParamValue(const DataModel::Objects::IConstParamInfo& info,
                              const Plugin::IMIDICCSetting& setting, double normalized);
double ParamValueToNormalized(const DataModel::Objects::IConstParamInfo& info,
                              const Plugin::IMIDICCSetting& setting, double value);
// The same over one record of a setting (read once, so that its range and curve agree).
double NormalizedToParamValue(const DataModel::Objects::IConstParamInfo& info,
                              const Plugin::SMIDICCRecord& setting, double normalized);
double ParamValueToNormalized(const DataModel::Objects::IConstParamInfo& info,
                              const Plugin::SMIDICCRecord& setting, double value);

// A missing side takes the other's count; with neither, both become 2 (stereo).
void CompleteChannelCounts(int& inputs, int& outputs);
// The configuration's input and output channel counts, completed as above.
void GetChannelCounts(const IIOConfiguration& configuration, int& inputs, int& outputs);
// More than one input bus: the busses after the first are side chains.
bool HasSideChainInput(const IIOConfiguration& configuration);
// With alternative configurations, whether any of them has a side chain; without, whether the
// process information's own configuration has one.
bool SupportsSideChainInput(const IProcessInfo& processInfo);

// Connects a freshly made dynamic object (typically a custom property value) to its context,
// asking it for each interface in turn: IMetadataConnect with the metadata source's objects
// factory (when both exist), IPreferencesConnect with namedObjects (when given), and IAudioInit
// with a copy of the settings (when given). Objects that lack an interface are left alone.
// Runs on the thread that owns the target; not for the audio thread.
void ConnectDynamicObject(Runtime::IDynamicObject& target,
                          const DataModel::IConstObjectInfo* metadataSource,
                          Runtime::INamedObjectsFactory* namedObjects,
                          const CAudioSettingsRecord* settings);
// ConnectDynamicObject with, as named objects, a factory of multi-thread proxies of the skin
// model's objects that lives for this call only. Without a model (or without a skin model layer
// in the library) the target gets no named objects.
void ConnectDynamicObjectToModel(Runtime::IDynamicObject& target,
                                 const DataModel::IConstObjectInfo* metadataSource,
                                 AppEngine::ISkinModel* model,
                                 const CAudioSettingsRecord* settings);

// How the skin model layer lends a proxy factory over a model's objects: it runs connect with
// that factory, which lives until connect returns. The layer registers it when the library loads
// (before any model exists); null unregisters. Any thread.
using ModelProxyFactoryLender = void (*)(
    AppEngine::ISkinModel& model, Core::TIArgCommand<Runtime::INamedObjectsFactory&>& connect);
void SetModelProxyFactoryLender(ModelProxyFactoryLender lender);

// The attribute as a file path: normalised (either separator, "." and ".." resolved); an
// absolute path as it is, a relative one under baseFolder (as it is when there is no base). A
// new[] string that the caller frees with delete[]; null when the attribute is missing.
// Allocates: not for the audio thread.
char* GetPathAttribute(const Containers::IConstNamedAttributes& attributes, const char* name,
                       const char* baseFolder);

} // namespace Tovik::Audio::DSP
