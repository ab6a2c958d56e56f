#pragma once

#include "aax/Types.h"

#include <cstdint>

// What the host hands to a component's process procedure, and the MIDI traffic of its nodes.
//
// A component declares its algorithm-context fields by index (AAX_IComponentDescriptor); for one
// instance, the host fills an AAX_SAlgorithmContext whose field i points to what field i was
// declared as:
//   data-in port      -> the bytes of the latest packet posted to that field (AAX_IController)
//   audio input       -> const float* const*   one buffer per input channel
//   audio output      -> float* const*         one buffer per output channel
//   buffer length     -> const std::int32_t*   the block's sample count
//   side-chain input  -> const std::int32_t*   the host channel that carries the side chain
//   MIDI node         -> AAX_IMIDINode*
// Undeclared fields are null. The host owns everything the fields point to for the duration of
// the process call.

inline constexpr int AAX_kMaxContextFields = 16;

struct AAX_SAlgorithmContext {
    void* fields[AAX_kMaxContextFields] = {};

    template <class T>
    T Field(int index) const {
        return index >= 0 && index < AAX_kMaxContextFields ? static_cast<T>(fields[index])
                                                           : nullptr;
    }
};

// The native process procedure of a component: runs every instance context of [first, last) on
// the host's audio thread. Never throws.
using AAX_ProcessProc = void (*)(AAX_SAlgorithmContext* const* first,
                                 AAX_SAlgorithmContext* const* last);

// One MIDI message of a node: time stamp in samples into the block, the number of message bytes
// used (at most 4) and the bytes. The host's node buffers hold these back to back, 16 bytes each.
struct AAX_CMidiPacket {
    std::uint32_t timestamp = 0;
    std::uint32_t length = 0;
    std::uint8_t data[4] = {};
    std::uint8_t reserved[4] = {};
};
static_assert(sizeof(AAX_CMidiPacket) == 16, "node buffers hold 16-byte packets");

// The packets that arrived for one block on an input node.
struct AAX_CMidiStream {
    std::uint32_t count = 0;
    const AAX_CMidiPacket* packets = nullptr;
};

// A MIDI node of one instance, implemented by the host. The input node's stream is valid for the
// process call that handed the node over; an output node takes packets during that call. Called on
// the audio thread: implementations must not block.
class AAX_IMIDINode {
public:
    virtual ~AAX_IMIDINode() = default;
    // The packets that arrived for this block (null when the node has none).
    virtual const AAX_CMidiStream* GetNodeBuffer() const = 0;
    // Hands one packet to the host; fails when the node cannot take it.
    virtual AAX_Result PostMIDIPacket(const AAX_CMidiPacket& packet) = 0;
};
