#pragma once

#include "aax/RecordingTransport.h"

#include <cstdint>

class AAX_ITransport;

namespace Tovik::Host {

// The transport the host program gives the plug-in (at --tempo and --meter, 120 and 4/4 unless
// told): playing from position 0 at a constant tempo and meter and moved on block by block. The
// position counts quarter notes at the tempo whatever the meter (tempo / 60 of them per second);
// bars and beats follow the meter, so a bar of 6/8 starts every three quarter notes.
//
// The host's plug-in thread sets the position between blocks and the plug-in reads it during a
// block. Queries do not allocate (the transport's call log stays switched off).
class CHostTransport {
public:
    CHostTransport(double sampleRate, double tempo, int numerator, int denominator);

    CHostTransport(const CHostTransport&) = delete;
    CHostTransport& operator=(const CHostTransport&) = delete;

    // What the plug-in reads through its controller.
    AAX_ITransport& Transport() { return m_transport; }

    // Puts the play position at the first frame of the next block.
    void MoveToFrame(std::int64_t frame);

private:
    Platform::AAXHost::CCallLog m_log;
    Platform::AAXHost::CRecordingTransport m_transport;
    double m_sampleRate;
    double m_tempo;
};

} // namespace Tovik::Host
