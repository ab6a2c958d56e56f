#pragma once

#include "aax/CallLog.h"
#include "aax/EffectParameters.h"
#include "aax/HostInstance.h"
#include "aax/RecordingController.h"
#include "aax/RecordingDescription.h"

#include <cstdint>
#include <memory>
#include <mutex>

class AAX_ITransport;

namespace Tovik::Host {

// The longest block plug-ins size their buffers for; the host program may hand longer blocks (up
// to kLargestUserBlock), which the plug-in's adapter runs in slices.
inline constexpr int kMaxBlockFrames = 1024;

// The host's channel layouts as stem formats, (format index << 16) + channel count.
inline constexpr std::int32_t kMonoStem = 1;
inline constexpr std::int32_t kStereoStem = (1 << 16) | 2;
// The component properties that carry a component's input and output stem formats.
inline constexpr std::int32_t kInputStemProperty = 51;
inline constexpr std::int32_t kOutputStemProperty = 52;

// The first component of the effect that takes and gives the stem format; null when none does.
const Platform::AAXHost::CRecordingComponentDescriptor*
FindComponent(const Platform::AAXHost::CRecordingEffectDescriptor& effect, std::int32_t stem);

// One running instance of the effect, as a host keeps it: the controller at the file's sample
// rate and channel layout, the transport (or none), the effect-parameters object created through
// the description's creation procedure and initialised, and the algorithm context of the
// component that serves the layout.
//
// Construction throws CHostError: EExitStatus::kInput for a channel count other than 1 or 2,
// kPlugin when the effect has no component for it, no creation procedure, or fails to initialise.
// Destruction uninitialises and deletes the effect-parameters object.
//
// Threads: the host program calls the plug-in from one thread (its file work runs on others),
// which plays both of a host's parts: Process is the audio thread's (it allocates nothing),
// everything else the main thread's, between blocks.
// A host that runs the audio thread beside its other threads has each of them hold MainThread()
// around every call of the main thread's part, so that the plug-in sees one main thread; Process
// only tries that lock, to hand the packets posted since the last block to the algorithm, and
// keeps the packets it has when the lock is taken. The transport must outlive the session.
class CHostSession {
public:
    CHostSession(const Platform::AAXHost::CRecordingEffectDescriptor& effect, double sampleRate,
                 int channels, AAX_ITransport* transport);
    ~CHostSession();

    CHostSession(const CHostSession&) = delete;
    CHostSession& operator=(const CHostSession&) = delete;

    AAX_IEffectParameters& Parameters() { return *m_parameters; }
    std::mutex& MainThread() { return m_mainThread; }

    // Runs one block, one buffer per channel.
    void Process(const float* const* inputs, float* const* outputs, int frames);
    // The main thread's turn between blocks: the plug-in's requests to change its own parameters
    // are granted, and it may send what waits for the host.
    void Idle();

private:
    struct SUninitialize {
        void operator()(AAX_IEffectParameters* parameters) const;
    };

    std::mutex m_mainThread;
    Platform::AAXHost::CCallLog m_log;
    Platform::AAXHost::CRecordingController m_controller;
    std::unique_ptr<AAX_IEffectParameters, SUninitialize> m_parameters;
    std::unique_ptr<Platform::AAXHost::CHostInstance> m_instance;
};

} // namespace Tovik::Host
