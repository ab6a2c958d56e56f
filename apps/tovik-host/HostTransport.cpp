#include "tovik-host/HostTransport.h"

namespace Tovik::Host {

CHostTransport::CHostTransport(double sampleRate, double tempo, int numerator, int denominator)
    : m_transport(m_log)
    , m_sampleRate(sampleRate)
    , m_tempo(tempo) {
    m_log.SetEnabled(false);
    m_transport.SetSampleRate(sampleRate);
    m_transport.SetTempo(tempo);
    m_transport.SetMeter(numerator, denominator);
    m_transport.SetPlaying(true);
    MoveToFrame(0);
}

void CHostTransport::MoveToFrame(std::int64_t frame) {
    // From the frame count each time, so that no rounding builds up over a long file.
    m_transport.SetPositionInQuarterNotes(static_cast<double>(frame) * m_tempo /
                                          (60.0 * m_sampleRate));
}

} // namespace Tovik::Host
