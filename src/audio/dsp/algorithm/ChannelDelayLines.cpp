/*
 * Each channel runs through its own ring: a step stores the incoming sample and yields the one
 * from m_delay samples earlier. Write only stores, Process stores and yields, and ProcessSilence
 * does the same with zeros as input. m_silentSamples, shared by the lines, counts the zeros fed
 * since the last real input and decides when the tail has ended. Rings get their storage from
 * Init, EnsureSize or SetDelay, which must therefore come before processing with a delay.
 */
#include "audio/dsp/algorithm/ChannelDelayLines.h"

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/streams/AudioStreamOperations.h"

#include <algorithm>
#include <climits>

namespace Tovik::Audio::DSP {

namespace {

// How many of the block's samples a stream holds (a step-0 stream stands for every position).
int Reach(const IAudioStream& stream, int n) {
    return stream.GetStep() == 0 ? n : std::min(n, stream.GetLength());
}

// Silences the outputs from index first on, which no line produced in this block.
void SilenceOutputsFrom(int first, IAudioStreams& outputs, int n) {
    for (int i = first; i < outputs.GetCount(); ++i)
        SilenceAudioStream(*outputs.GetItem(i), n);
}

} // namespace

CChannelDelayLines::CChannelDelayLines(int channelCount) {
    SetChannelCount(channelCount);
}

void CChannelDelayLines::SetChannelCount(int count) {
    const auto size = static_cast<std::size_t>(std::max(count, 0));
    if (size > m_lines.capacity())
        m_lines.reserve(size); // exactly the count, not a growth step
    m_lines.resize(size);
}

void CChannelDelayLines::EnsureSize(int size) {
    // The minimum size holds here too, so a later short delay cannot shrink a ring below what Init
    // asked for.
    const int wanted = std::max({size, m_minimumSize, 2});
    for (CChannelDelayLine& line : m_lines) {
        const int before = line.m_ring.GetCount();
        // SetCount answers with the size actually in force. A ring that keeps its size keeps its
        // history: going from delay 1000 to 1010 stays at 1024 and clears nothing.
        if (line.m_ring.SetCount(wanted) != before)
            ClearLine(line);
    }
}

void CChannelDelayLines::Init(int minimumSize, int channelCount) {
    if (channelCount >= 0)
        SetChannelCount(channelCount);
    // Stored before EnsureSize, which reads it.
    m_minimumSize = std::clamp(minimumSize, 0, kMaxDelay);
    EnsureSize(m_minimumSize);
    // EnsureSize clears only rings whose size changed; this clears the others.
    ClearAll();
}

void CChannelDelayLines::SetDelay(int delay) {
    delay = std::clamp(delay, 0, kMaxDelay);
    for (CChannelDelayLine& line : m_lines)
        line.m_delay = delay;
    EnsureSize(delay);
}

void CChannelDelayLines::ClearAll() {
    for (CChannelDelayLine& line : m_lines)
        ClearLine(line);
}

void CChannelDelayLines::ClearLine(CChannelDelayLine& line) {
    line.m_ring.Clear();
    line.m_cleared = true;
}

void CChannelDelayLines::Write(const CAudioProcessData& data) {
    if (!data.inputs)
        return;
    // Real input starts a new tail, so the count of silence begins again.
    m_silentSamples = 0;
    const int channels = std::min(GetChannelCount(), data.inputs->GetCount());
    for (int i = 0; i < channels; ++i) {
        CChannelDelayLine& line = m_lines[i];
        if (line.m_ring.GetCount() == 0)
            continue; // never sized: nothing to keep
        const IAudioStream& input = *data.inputs->GetItem(i);
        const float* in = input.GetReadBuffer();
        const int step = input.GetStep();
        const int reach = Reach(input, data.samplesCount);
        // Positions past the stream's end are stored as zeros, so the ring still advances by the
        // whole block and stays in time. The index is widened because s * step could overflow an
        // int.
        for (int s = 0; s < data.samplesCount; ++s)
            line.m_ring.Write(s < reach ? in[static_cast<long long>(s) * step] : 0.0f);
        line.m_cleared = false;
    }
}

void CChannelDelayLines::Process(const CAudioProcessData& data) {
    if (!data.inputs) {
        ProcessSilence(data);
        return;
    }
    if (!data.outputs)
        return;
    m_silentSamples = 0;
    const int n = data.samplesCount;
    const int channels =
        std::min({data.inputs->GetCount(), data.outputs->GetCount(), GetChannelCount()});
    for (int i = 0; i < channels; ++i) {
        CChannelDelayLine& line = m_lines[i];
        const IAudioStream& input = *data.inputs->GetItem(i);
        IAudioStream& output = *data.outputs->GetItem(i);
        // Without a delay the ring is bypassed. Its old samples are cleared so that a delay set
        // later does not replay them.
        if (line.m_delay == 0) {
            if (!line.m_cleared)
                ClearLine(line);
            CopyAudioStream(input, output, n);
            continue;
        }
        line.m_cleared = false;
        const float* in = input.GetReadBuffer();
        const int inStep = input.GetStep();
        const int inReach = Reach(input, n);
        float* out = output.GetWriteBuffer();
        const int outStep = output.GetStep();
        const int outReach = Reach(output, n);
        // All n steps run even when the output is shorter, or the history would lag. With delay 3
        // on an empty ring, inputs 1, 2, 3, 4 yield 0, 0, 0, 1. Each input sample is read before
        // the same position is written, so both streams may share a buffer with equal steps.
        for (int s = 0; s < n; ++s) {
            const float sample = line.m_ring.Step(
                s < inReach ? in[static_cast<long long>(s) * inStep] : 0.0f, line.m_delay);
            if (s < outReach)
                out[static_cast<long long>(s) * outStep] = sample;
        }
    }
    SilenceOutputsFrom(channels, *data.outputs, n);
}

bool CChannelDelayLines::ProcessSilence(const CAudioProcessData& data) {
    if (!data.outputs)
        return false;
    const int n = data.samplesCount;
    const int channels = std::min(GetChannelCount(), data.outputs->GetCount());
    bool tail = false;
    for (int i = 0; i < channels; ++i) {
        CChannelDelayLine& line = m_lines[i];
        IAudioStream& output = *data.outputs->GetItem(i);
        if (line.m_delay > 0) {
            line.m_cleared = false;
            float* out = output.GetWriteBuffer();
            const int outStep = output.GetStep();
            const int outReach = Reach(output, n);
            for (int s = 0; s < n; ++s) {
                const float sample = line.m_ring.Step(0.0f, line.m_delay);
                if (s < outReach)
                    out[static_cast<long long>(s) * outStep] = sample;
            }
        } else {
            if (!line.m_cleared)
                ClearLine(line);
            SilenceAudioStream(output, n);
        }
        // The count still excludes this block, so it tells whether old samples could reach the
        // block's start. With delay 100 and blocks of 64 it reads 0, 64, 128, giving true, true,
        // false.
        tail = tail || m_silentSamples < line.m_delay;
    }
    SilenceOutputsFrom(channels, *data.outputs, n);
    // Updated after the loop so that every line is judged by the same count. The sum is made in
    // long long and capped, so long silence cannot wrap it.
    if (tail)
        m_silentSamples = static_cast<int>(
            std::min<long long>(static_cast<long long>(m_silentSamples) + std::max(n, 0), INT_MAX));
    return tail;
}

} // namespace Tovik::Audio::DSP
