#pragma once

#include "audio/dsp/AudioInit.h"
#include "core/runtime/TypeInfo.h"

namespace Tovik::Audio::DSP {

class IProcessInfo;

// Adapts the host's audio settings to a hosted processor before it is initialised (a model
// object named "AudioInitConfig" may, for instance, ask for other channel counts). Called on the
// thread that sets the instance up, never the audio thread.
class IAudioInitConfig {
public:
    // Fills result with the settings the processor described by info should run with when the
    // host asks for requested, and returns &result.
    virtual CAudioSettingsRecord* Configure(CAudioSettingsRecord& result, const IProcessInfo& info,
                                            const CAudioSettingsRecord& requested) = 0;
    virtual ~IAudioInitConfig() = default;
};

} // namespace Tovik::Audio::DSP

namespace Tovik::Runtime {

template <>
struct TTypeInfoTraits<Audio::DSP::IAudioInitConfig> {
    static constexpr const char* Name = "IAudioInitConfig";
    static constexpr const char* GUID = "{A0BE585B-1E48-4115-926B-735420DD2024}";
};

} // namespace Tovik::Runtime
