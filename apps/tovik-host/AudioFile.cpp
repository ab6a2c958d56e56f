#include "tovik-host/AudioFile.h"

#include "tovik-host/HostError.h"
#include "tovik-host/PendingFile.h"

#include <algorithm>
#include <cmath>
#include <sndfile.h>

namespace Tovik::Host {

namespace {

constexpr int kBufferFrames = 1024;

// 2^(bits-1) for whole-number encodings, 0 for the others (floating point, companded, ...).
float FullScale(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 128.0f;
    case SF_FORMAT_PCM_16:
        return 32768.0f;
    case SF_FORMAT_PCM_24:
        return 8388608.0f;
    case SF_FORMAT_PCM_32:
        return 2147483648.0f;
    default:
        return 0.0f;
    }
}

} // namespace

CAudioFileReader::CAudioFileReader(const std::string& path)
    : m_path(path) {
    SF_INFO info{};
    m_file = sf_open(path.c_str(), SFM_READ, &info);
    if (!m_file)
        throw CHostError(EExitStatus::kInput,
                         "input " + path + " cannot be read: " + sf_strerror(nullptr));
    m_format = {info.samplerate, info.channels, info.format, info.frames};
    if (const float fullScale = FullScale(info.format); fullScale > 0.0f) {
        sf_command(m_file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
        m_scale = 1.0f / fullScale;
    }
    if (info.samplerate <= 0 || info.channels <= 0) {
        sf_close(m_file);
        throw CHostError(EExitStatus::kInput, "input " + path + " has no usable sample rate");
    }
}

CAudioFileReader::~CAudioFileReader() {
    sf_close(m_file);
}

int CAudioFileReader::Read(float* interleaved, int frames) {
    const sf_count_t read = sf_readf_float(m_file, interleaved, frames);
    if (read < frames && sf_error(m_file) != SF_ERR_NO_ERROR)
        throw CHostError(EExitStatus::kInput,
                         "input " + m_path + " cannot be read: " + sf_strerror(m_file));
    if (m_scale != 1.0f) {
        for (sf_count_t i = 0; i < read * m_format.channels; ++i)
            interleaved[i] *= m_scale;
    }
    return static_cast<int>(read);
}

CAudioFileWriter::CAudioFileWriter(CPendingFile& file, const SAudioFormat& format)
    : m_pending(file)
    , m_channels(format.channels) {
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = format.format;
    m_file = sf_open_fd(file.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!m_file)
        throw CHostError(EExitStatus::kOutput, "output " + file.Path() +
                                                   " cannot be written in the input's format: " +
                                                   sf_strerror(nullptr));
    // The peak chunk carries the time of writing: equal audio would not give equal files.
    sf_command(m_file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (const float fullScale = FullScale(format.format); fullScale > 0.0f) {
        sf_command(m_file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
        m_scale = fullScale;
        m_largest = fullScale - 1.0f;
        m_buffer.resize(static_cast<std::size_t>(kBufferFrames) * format.channels);
    } else {
        sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
}

CAudioFileWriter::~CAudioFileWriter() {
    if (m_file)
        sf_close(m_file);
}

void CAudioFileWriter::Write(const float* interleaved, int frames) {
    while (frames > 0) {
        const int count = std::min(frames, kBufferFrames);
        const float* samples = interleaved;
        if (m_scale != 1.0f) {
            // Whole-number encodings: scaled as the reader scales, and kept inside the range.
            for (int i = 0; i < count * m_channels; ++i) {
                const float sample = std::isnan(interleaved[i]) ? 0.0f : interleaved[i];
                m_buffer[i] = std::clamp(std::nearbyint(sample * m_scale), -m_scale, m_largest);
            }
            samples = m_buffer.data();
        }
        if (sf_writef_float(m_file, samples, count) != count)
            throw CHostError(EExitStatus::kOutput,
                             "output " + m_pending.Path() + " cannot be written: " +
                                 sf_strerror(m_file));
        interleaved += count * m_channels;
        frames -= count;
    }
}

void CAudioFileWriter::Close() {
    SNDFILE* file = m_file;
    m_file = nullptr;
    sf_write_sync(file);
    if (sf_close(file) != 0)
        throw CHostError(EExitStatus::kOutput, "output " + m_pending.Path() + " cannot be written");
}

} // namespace Tovik::Host
