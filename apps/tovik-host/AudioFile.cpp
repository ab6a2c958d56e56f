#include "tovik-host/AudioFile.h"

#include "tovik-host/HostError.h"
#include "tovik-host/PendingFile.h"

#include <sndfile.h>

namespace Tovik::Host {

CAudioFileReader::CAudioFileReader(const std::string& path)
    : m_path(path) {
    SF_INFO info{};
    m_file = sf_open(path.c_str(), SFM_READ, &info);
    if (!m_file)
        throw CHostError(EExitStatus::kInput,
                         "input " + path + " cannot be read: " + sf_strerror(nullptr));
    m_format = {info.samplerate, info.channels, info.format, info.frames};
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
    return static_cast<int>(read);
}

CAudioFileWriter::CAudioFileWriter(CPendingFile& file, const SAudioFormat& format)
    : m_pending(file) {
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = format.format;
    m_file = sf_open_fd(file.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!m_file)
        throw CHostError(EExitStatus::kOutput,
                         "output " + file.Path() +
                             " cannot be written in the input's format: " + sf_strerror(nullptr));
    // The peak chunk carries the time of writing: equal audio would not give equal files.
    sf_command(m_file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Whole-number encodings: a sample above full scale is kept at it rather than wrapped.
    sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

CAudioFileWriter::~CAudioFileWriter() {
    if (m_file)
        sf_close(m_file);
}

void CAudioFileWriter::Write(const float* interleaved, int frames) {
    if (sf_writef_float(m_file, interleaved, frames) != frames)
        throw CHostError(EExitStatus::kOutput, "output " + m_pending.Path() +
                                                   " cannot be written: " + sf_strerror(m_file));
}

void CAudioFileWriter::Close() {
    SNDFILE* file = m_file;
    m_file = nullptr;
    sf_write_sync(file);
    if (sf_close(file) != 0)
        throw CHostError(EExitStatus::kOutput, "output " + m_pending.Path() + " cannot be written");
}

} // namespace Tovik::Host
