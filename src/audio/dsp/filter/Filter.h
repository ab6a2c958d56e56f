#pragma once

#include "audio/dsp/filter/AudioProcessData.h"
#include "core/ContainerInterfaces.h"
#include "datamodel/info/Forward.h"

namespace Tovik::Core {
class IDirty;
} // namespace Tovik::Core

namespace Tovik::Math {
class IFunction;
class IBinaryFunction;
} // namespace Tovik::Math

namespace Tovik::Serialization {
class ISerializable;
} // namespace Tovik::Serialization

namespace Tovik::Audio::DSP {

class IConstFilterProductInfo;
class IConstFilterProperties;
class IIOConfiguration;
class IOutputDataSync;
class IProcessInfo;

// Object kind codes of FindOutputObject: the same numbering as the property sets' kinds
// (EFilterObjectKind): 0 parameters, 1 strings, 2 curves, 3 surfaces, 4 custom properties.

// What a DSP effect is to the rest of the system. The plug-in core creates a filter once,
// initialises it for a sample rate and a layout, passes it input values, runs it block by block
// and reads the values it publishes.
//
// Descriptions: the info vectors belong to the filter for its whole life. Output value vectors are
// parallel to their info vectors; each dirty vector holds one flag per output object, set by the
// filter when the value changed and cleared by the reader.
//
// Threads: the filter holds no lock; its owner serialises every call. Process, ProcessSilence,
// SetBypass and the per-block queries run on the audio thread and must not allocate or block;
// Init, Clone and the description queries run where the owner initialises.
class IFilter {
public:
    // A new filter of the same kind, owned by the caller.
    virtual IFilter* Clone() const = 0;
    virtual const IConstFilterProductInfo& GetProductInfo() const = 0;
    virtual void Init(double sampleRate, const CAudioInitSettings& settings) = 0;
    // Keeps its place for later use; nothing calls it.
    virtual void ReservedNotification() = 0;

    virtual const Containers::IConstVector<DataModel::Objects::IConstParamInfo>&
    GetInputParamsInfo() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstStringInfo>&
    GetInputStringsInfo() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCurveInfo>&
    GetInputCurvesInfo() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>&
    GetInputSurfacesInfo() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>&
    GetInputPropertiesInfo() const = 0;
    virtual void SetInputParams(const IConstFilterProperties& properties) = 0;

    // The filter's layouts; a filter that processes audio always has one.
    virtual const IProcessInfo* GetProcessInfo() const = 0;
    // The layout in use; null only without a process info.
    virtual const IIOConfiguration* GetCurrentIOConfiguration() const = 0;
    // Samples of output after the input stops; negative means endless.
    virtual int GetTailSize() const = 0;
    virtual int GetLatency() const = 0;
    virtual bool NeedsProcessingOnSilence(const CAudioProcessData& data) const = 0;
    virtual void Process(const CAudioProcessData& data) = 0;
    // The inputs are known to be silent; answers whether the filter produced output.
    virtual bool ProcessSilence(const CAudioProcessData& data) = 0;
    virtual void Reset() = 0;
    // True when the filter takes the block as it comes, bypass and latency included.
    virtual bool WantsDirectProcessing(const CAudioProcessData& data) const = 0;
    virtual void SetBypass(bool bypassed) = 0;
    virtual bool KeepsTailOnBypass() const = 0;
    virtual bool IsMIDIThruOnBypass() const = 0;

    // The filter's own state document; null when it has none.
    virtual Serialization::ISerializable* GetInternalDSPState() = 0;
    virtual void UpdateInternalDSPState() = 0;
    virtual void ApplyInternalDSPState() = 0;
    // Null when the filter has none.
    virtual IOutputDataSync* GetOutputDataSync() = 0;
    virtual void UpdateOutputParams() = 0;
    virtual void UpdateOutputCurves() = 0;

    virtual const Containers::IConstVector<DataModel::Objects::IConstParamInfo>&
    GetOutputParamsInfo() const = 0;
    virtual const Containers::IConstValueVector<double>& GetOutputParamsValues() const = 0;
    // Output parameters that only the editor shows.
    virtual const Containers::IConstVector<DataModel::Objects::IConstParamInfo>&
    GetPrivateOutputParamsInfo() const = 0;
    virtual const Containers::IConstValueVector<double>& GetPrivateOutputParamsValues() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstStringInfo>&
    GetOutputStringsInfo() const = 0;
    virtual const Containers::IConstValueVector<const char*>& GetOutputStringsValues() const = 0;
    virtual Containers::IVector<Core::IDirty>& GetOutputStringsDirty() = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCurveInfo>&
    GetOutputCurvesInfo() const = 0;
    virtual const Containers::IConstValueVector<const Math::IFunction&>&
    GetOutputCurvesValues() const = 0;
    virtual Containers::IVector<Core::IDirty>& GetOutputCurvesDirty() = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>&
    GetOutputSurfacesInfo() const = 0;
    virtual const Containers::IConstValueVector<const Math::IBinaryFunction&>&
    GetOutputSurfacesValues() const = 0;
    virtual Containers::IVector<Core::IDirty>& GetOutputSurfacesDirty() = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>&
    GetOutputPropertiesInfo() const = 0;
    virtual const Containers::IConstValueVector<const DataModel::Objects::IDynamicPropertyValue&>&
    GetOutputPropertiesValues() const = 0;
    virtual Containers::IVector<Core::IDirty>& GetOutputPropertiesDirty() = 0;

    // Keeps its place for later use; nothing calls it.
    virtual int ReservedQuery() = 0;
    // The index of the output object of the kind that plays the role; -1 when none does.
    virtual int FindOutputObject(int kind, const char* role) const = 0;

    virtual ~IFilter() = default;
};

} // namespace Tovik::Audio::DSP
