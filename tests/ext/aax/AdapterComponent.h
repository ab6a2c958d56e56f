#pragma once

#include "aax/RecordingDescription.h"
#include "ext/aax/ContextFields.h"
#include "ext/aax/PluginAlgo.h"

namespace Tovik::Testing {

// Declares on a host's component the context fields every component of the adapter has (the
// side-chain field too when asked) and the render's process procedure, as the describe routine
// declares them.
inline void DeclareAdapterFields(Platform::AAXHost::CRecordingComponentDescriptor& component,
                                 bool sideChain = false) {
    using namespace TovikExt::AAXPlugin;
    component.AddDataInPort(kBypassField, 4, 1);
    component.AddDataInPort(kAlgorithmField, 8, 1);
    component.AddAudioIn(kAudioInField);
    component.AddAudioOut(kAudioOutField);
    component.AddAudioBufferLength(kBufferLengthField);
    component.AddMIDINode(kMIDIInField, AAX_eMIDINode_Input, "in", 0xFFFF);
    component.AddMIDINode(kMIDIOutField, AAX_eMIDINode_Output, "out", 0xFFFF);
    if (sideChain)
        component.AddSideChainIn(kSideChainField);
    component.AddProcessProc(&CAAXPluginAlgo::ProcessProc, nullptr);
}

} // namespace Tovik::Testing
