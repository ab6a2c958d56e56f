#pragma once

#include "core/runtime/TypeInfo.h"

namespace Tovik::Audio::DSP {

// The audio settings of a plug-in instance as its dynamic property values see them (a hosted
// plug-in sizes its own processing after them). Filled by the plug-in core; a plain value.
struct CAudioSettingsRecord {
    double sampleRate = 0.0;
    int maxBlockSize = 0;
    int connectedInputsCount = 0;
    int connectedOutputsCount = 0;
    int inputBussesCount = 0;
    int outputBussesCount = 0;

    bool operator==(const CAudioSettingsRecord&) const = default;
};

// Answered by objects that prepare themselves for the instance's audio settings. Called on the
// thread that sets the instance up, never the audio thread.
class IAudioInit {
public:
    virtual void Init(const CAudioSettingsRecord& settings) = 0;
    virtual ~IAudioInit() = default;
};

} // namespace Tovik::Audio::DSP

namespace Tovik::Runtime {

template <>
struct TTypeInfoTraits<Audio::DSP::IAudioInit> {
    static constexpr const char* Name = "IAudioInit";
    static constexpr const char* GUID = "{8A9E5CCD-CA2F-4624-9AB6-BFC70768FEBE}";
};

} // namespace Tovik::Runtime
