#pragma once

namespace TovikExt::AAXPlugin {

// The algorithm-context fields every component of the effect declares, by index: what the
// describe routine declares and the render reads.
enum EContextField : int {
    kBypassField = 0,       // master-bypass packets (4 bytes; the render reads the adapter)
    kAlgorithmField = 1,    // address of the instance's CAAXPluginAlgo (8-byte packet)
    kAudioInField = 2,      // const float* const* input channels
    kAudioOutField = 3,     // float* const* output channels
    kBufferLengthField = 4, // const std::int32_t* block length
    kMIDIInField = 5,       // AAX_IMIDINode* input node
    kMIDIOutField = 6,      // AAX_IMIDINode* output node
    kSideChainField = 7,    // const std::int32_t* side-chain channel (layouts with a side chain)
};

} // namespace TovikExt::AAXPlugin
