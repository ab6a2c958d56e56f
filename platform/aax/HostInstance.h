#pragma once

#include "aax/Context.h"

#include <array>
#include <cstdint>

namespace Tovik::Platform::AAXHost {

class CRecordingComponentDescriptor;
class CRecordingController;

// One effect instance's algorithm context as the host builds it for a described component: the
// data-in ports point at the controller's latest packets, the other declared fields at what the
// host set here (audio buffers, block length, side-chain channel, MIDI nodes). Undeclared fields
// stay null, and so does a declared MIDI node the host gave no node.
//
// The component and the controller must outlive the instance; the buffers and nodes must stay
// valid until the process call returns. Host thread that drives the block; Process does not
// allocate.
//
// A host whose main thread posts packets while the audio thread runs hands them over at a block
// boundary instead: after the first DeliverPackets the data-in ports point at the instance's copy
// of the packets delivered last, which only DeliverPackets changes. The host makes sure that no
// packet is posted during that call.
class CHostInstance {
public:
    CHostInstance(const CRecordingComponentDescriptor& component, CRecordingController& controller);

    void SetAudio(const float* const* inputs, float* const* outputs, std::int32_t length);
    void SetSideChainChannel(std::int32_t channel) { m_sideChainChannel = channel; }
    // For the field declared as a MIDI node.
    void SetMIDINode(int field, AAX_IMIDINode* node);
    // Copies the controller's latest packets for the data-in ports. Does not allocate.
    void DeliverPackets();

    // The context as the process procedure would see it now.
    AAX_SAlgorithmContext& Context();
    // Runs the component's process procedure over this one context; false when it has none.
    bool Process();

private:
    const CRecordingComponentDescriptor& m_component;
    CRecordingController& m_controller;
    AAX_SAlgorithmContext m_context;
    const float* const* m_inputs = nullptr;
    float* const* m_outputs = nullptr;
    std::int32_t m_length = 0;
    std::int32_t m_sideChainChannel = 0;
    AAX_IMIDINode* m_nodes[AAX_kMaxContextFields] = {};
    bool m_delivered = false;
    std::array<std::array<std::uint64_t, 8>, AAX_kMaxContextFields> m_packets{};
};

} // namespace Tovik::Platform::AAXHost
