#pragma once

#include "aax/Types.h"

#include <cstdint>

class AAX_ITransport;

// The host's side of parameter automation. A parameter with a delegate asks the host to change
// its value instead of changing it itself: Touch, PostSetValueRequest, Release. The host answers
// by setting the value through AAX_IEffectParameters::SetParameterNormalizedValue (at once or
// later). Called on the host's main thread.
class AAX_IAutomationDelegate {
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX_Result RegisterParameter(const char* identifier) = 0;
    virtual AAX_Result UnregisterParameter(const char* identifier) = 0;
    virtual AAX_Result PostSetValueRequest(const char* identifier, double normalizedValue) = 0;
    virtual AAX_Result PostTouchRequest(const char* identifier) = 0;
    virtual AAX_Result PostReleaseRequest(const char* identifier) = 0;
};

// The host's side of one effect instance: its formats and rate, the transport, the automation
// delegate, and the channels by which the instance talks to the host (packets for the algorithm
// context's data-in ports, notifications, the latency). Implemented by the host; the effect's
// objects keep a pointer to it from initialisation until they are destroyed.
//
// Threads: the main thread, except SetSignalLatency, which the render may call on the audio
// thread (implementations must not block there).
class AAX_IController {
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(double& sampleRate) const = 0;
    // Stem formats: (format index << 16) + channel count.
    virtual AAX_Result GetInputStemFormat(std::int32_t& stemFormat) const = 0;
    virtual AAX_Result GetOutputStemFormat(std::int32_t& stemFormat) const = 0;
    virtual AAX_Result SetSignalLatency(std::int32_t samples) = 0;
    // Copies the bytes; the host places them in the instance's context field before the next
    // process call (a data-in port keeps the latest packet).
    virtual AAX_Result PostPacket(int field, const void* data, std::uint32_t size) = 0;
    virtual AAX_Result SendNotification(AAX_CTypeID type, const void* data, std::uint32_t size) = 0;
    // Null when the host has no transport.
    virtual AAX_ITransport* GetTransport() = 0;
    // Null when the host does not automate.
    virtual AAX_IAutomationDelegate* GetAutomationDelegate() = 0;
};
