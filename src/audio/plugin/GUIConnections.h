#pragma once

#include "audio/plugin/AudioPluginDescription.h"
#include "core/ContainerInterfaces.h"
#include "datamodel/capture/Forward.h"

namespace Tovik::Core {
class ICommand;
template <class T>
class TIValue;
template <class T>
class TIConstValue;
} // namespace Tovik::Core

namespace Tovik::DataModel {
template <class T, class TInfo>
class TICaptureObjectFactory;
template <class T, class TInfo>
class TIConstCaptureObjectFactory;
class IConstObjectInfo;
namespace Objects {
class ICustomPropertyInitFactory;
} // namespace Objects
} // namespace Tovik::DataModel

namespace Tovik::Serialization {
class IHistoryManager;
} // namespace Tovik::Serialization

namespace Tovik::Audio::DSP {
class IProcessInfo;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::Plugin {

class IAudioPluginModel;
class IPresetsManager;
class IPresetsMessages;
class ICustomPropertyFactory;
class IMIDIController;
class IAudioPluginDataPath;
class IAudioPluginDefaultSettings;

template <class V, class I>
using IInputFactories = Containers::IVector<DataModel::TICaptureObjectFactory<V, I>>;
template <class V, class I>
using IOutputFactories = Containers::IVector<DataModel::TIConstCaptureObjectFactory<V, I>>;
using IInputStrings = IInputFactories<const char*, DataModel::Objects::IConstStringInfo>;
using IInputCurves = IInputFactories<const Math::IFunction&, DataModel::Objects::IConstCurveInfo>;
using IInputSurfaces =
    IInputFactories<const Math::IBinaryFunction&, DataModel::Objects::IConstSurfaceInfo>;
using IInputProperties = IInputFactories<const DataModel::Objects::IDynamicPropertyValue&,
                                         DataModel::Objects::IConstCustomPropertyInfo>;
using IOutputStrings = IOutputFactories<const char*, DataModel::Objects::IConstStringInfo>;
using IOutputCurves = IOutputFactories<const Math::IFunction&, DataModel::Objects::IConstCurveInfo>;
using IOutputSurfaces =
    IOutputFactories<const Math::IBinaryFunction&, DataModel::Objects::IConstSurfaceInfo>;
using IOutputProperties = IOutputFactories<const DataModel::Objects::IDynamicPropertyValue&,
                                           DataModel::Objects::IConstCustomPropertyInfo>;
using ICaptureParams = Containers::IVector<DataModel::ICaptureParam>;

// The settings record of connections that reach no instance (new, or assigned null): the
// options' defaults but for the third editor switch, which is off until an instance's copy says
// what its product chose.
constexpr AudioPluginOptions UnconnectedGUISettings() {
    AudioPluginOptions options;
    options.editorOption3 = false;
    return options;
}

// Everything the editor may reach of a plug-in instance: pointers to the instance's members,
// valid while the instance lives and the editor is connected. Absent members read as null.
// Read on the editor's thread; each member states its own thread rules.
struct PluginGUITable {
    const DSP::IConstFilterProductInfo* productInfo = nullptr;
    const IPackageInfo* packageInfo = nullptr;
    const DSP::IProcessInfo* ioConfigurations = nullptr;
    Core::TIValue<int>* ioConfigurationParam = nullptr;
    Core::TIConstValue<int>* connectedInputsCount = nullptr;
    Core::TIConstValue<int>* connectedOutputsCount = nullptr;
    Core::TIConstValue<int>* inputBussesCount = nullptr;
    Core::TIConstValue<int>* outputBussesCount = nullptr;
    Core::TIConstValue<int>* latency = nullptr;
    ICaptureParams* inputParams = nullptr;
    IInputStrings* inputStrings = nullptr;
    IInputCurves* inputCurves = nullptr;
    IInputSurfaces* inputSurfaces = nullptr;
    IInputProperties* inputProperties = nullptr;
    ICaptureParams* outputParams = nullptr;
    ICaptureParams* privateOutputParams = nullptr;
    IOutputStrings* outputStrings = nullptr;
    IOutputCurves* outputCurves = nullptr;
    IOutputSurfaces* outputSurfaces = nullptr;
    IOutputProperties* outputProperties = nullptr;
    IAudioPluginModel* model = nullptr;
    Serialization::ISerializable* pluginState = nullptr;
    IAudioPluginDefaultSettings* defaultSettings = nullptr;
    IMIDIController* midiController = nullptr;
    // The MIDI controller settings' description in the state (its "locked" metadata).
    const DataModel::IConstObjectInfo* midiControllerInfo = nullptr;
    Core::TIValue<bool>* midiInputDefault = nullptr;
    Core::TIValue<bool>* midiOutputDefault = nullptr;
    Core::TIValue<int>* midiProgramChangeChannel = nullptr;
    Core::TIValue<bool>* cycleNextPrevPresetInBank = nullptr;
    const IAudioPluginDataPath* dataPaths = nullptr;
    Core::TIConstValue<double>* sampleRate = nullptr;
    Core::TIConstValue<double>* maxBlockSize = nullptr;
    AudioPluginOptions guiSettings = UnconnectedGUISettings();
    Core::ICommand* editorTickCommand = nullptr;
    DataModel::Objects::ICustomPropertyInitFactory* customPropertyInitFactory = nullptr;
    IPresetsManager* presetsManager = nullptr;
    // What the last read of a preset or state reported, for the editor to show.
    IPresetsMessages* presetsMessages = nullptr;
    Serialization::IHistoryManager* historyManager = nullptr;
    // Makes the DSP state property; null when the filter keeps no internal DSP state.
    ICustomPropertyFactory* dspStateProperty = nullptr;
    // The host adapter's engine and transport; null when it offers none.
    IAudioEngineControl* processingStatus = nullptr;
    IConnectNotify* connectNotify = nullptr;
    ICpuMeter* cpuLoad = nullptr;
};

// The editor's view of the table, with the host format's name ("AAX" under the AAX adapter).
class IPluginGUIConnections {
public:
    virtual const PluginGUITable& GetTable() const = 0;
    // Never null; at most 255 characters.
    virtual const char* GetHostName() const = 0;
    virtual ~IPluginGUIConnections() = default;
};

// The table as a value with its own copy of the host name. One thread at a time.
class CGUIConnections : public virtual IPluginGUIConnections {
public:
    static constexpr int HostNameSize = 256;

    CGUIConnections() = default;
    CGUIConnections(const CGUIConnections& other) { Assign(&other); }
    CGUIConnections& operator=(const CGUIConnections& other) {
        Assign(&other);
        return *this;
    }
    ~CGUIConnections() override = default;

    const PluginGUITable& GetTable() const override { return m_table; }
    const char* GetHostName() const override { return m_hostName; }

    PluginGUITable& GetTable() { return m_table; }
    // Keeps the first 255 characters (the buffer's last byte is the terminator); null empties.
    void SetHostName(const char* name);
    // Copies every entry of the other connections; null clears them all.
    void Assign(const IPluginGUIConnections* other);

private:
    PluginGUITable m_table;
    char m_hostName[HostNameSize] = {};
};

} // namespace Tovik::Audio::Plugin
