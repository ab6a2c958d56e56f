#pragma once

#include "core/runtime/TypeInfo.h"

namespace Tovik::Audio::Plugin {

// Processing options of a hosted plug-in that whoever runs it reads: whether its tail never
// ends, and the latency to assume (-1 when none is set).
class IAudioProcessingOptions {
public:
    virtual void SetInfiniteTail(bool infinite) = 0;
    virtual bool IsInfiniteTail() const = 0;
    virtual void SetLatency(int latency) = 0;
    virtual int GetLatency() const = 0;
    virtual ~IAudioProcessingOptions() = default;
};

} // namespace Tovik::Audio::Plugin

namespace Tovik::Runtime {

template <>
struct TTypeInfoTraits<Audio::Plugin::IAudioProcessingOptions> {
    static constexpr const char* Name = "IAudioProcessingOptions";
    static constexpr const char* GUID = "{CCD5643C-6A94-401C-97AB-8FDC61E96F56}";
};

} // namespace Tovik::Runtime
