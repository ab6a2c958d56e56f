#include "tovik-host/AudioFile.h"

#include "tovik-host/CommandLine.h"
#include "tovik-host/HostError.h"
#include "tovik-host/PendingFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <sndfile.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Tovik::Host {

namespace {

struct SContainer {
    const char* extension;
    int major;
};
constexpr SContainer kContainers[] = {{".wav", SF_FORMAT_WAV},
                                      {".flac", SF_FORMAT_FLAC},
                                      {".ogg", SF_FORMAT_OGG},
                                      {".aiff", SF_FORMAT_AIFF},
                                      {".aif", SF_FORMAT_AIFF}};

std::string LowerExtension(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

std::uint32_t ReadLE32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void WriteLE32(unsigned char* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The chunks of a RIFF WAVE header up to its "data" chunk, as (offset, length with header and
// padding byte), and where the "data" chunk starts; nothing when the bytes hold no such header.
struct SWaveChunks {
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    std::size_t dataAt = 0;
};

std::optional<SWaveChunks> WalkToData(const unsigned char* header, std::size_t size) {
    if (size < 12 || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    SWaveChunks walk;
    std::size_t at = 12;
    while (at + 8 <= size && std::memcmp(header + at, "data", 4) != 0) {
        const std::uint32_t body = ReadLE32(header + at + 4);
        const std::size_t length = 8 + static_cast<std::size_t>(body) + (body & 1);
        if (at + length > size)
            return std::nullopt;
        walk.chunks.emplace_back(at, length);
        at += length;
    }
    if (at + 8 > size)
        return std::nullopt;
    walk.dataAt = at;
    return walk;
}

// libsndfile writes the format chunk of a floating-point WAV in 16 bytes, without the two-byte
// extension size that every format but whole numbers carries, and readers (sox) warn about it.
// The chunk gets its extension (size 0) from the padding chunk libsndfile puts before the data,
// so that the file keeps its length and the data its place. Files without such a padding chunk
// stay as they are.
void CompleteFloatFormatChunk(int descriptor) {
    unsigned char header[512];
    const ssize_t size = pread(descriptor, header, sizeof header, 0);
    const auto walk = WalkToData(header, size > 0 ? static_cast<std::size_t>(size) : 0);
    if (!walk)
        return;
    std::size_t format = 0, padding = 0; // 1 + index in the list
    for (std::size_t i = 0; i < walk->chunks.size(); ++i) {
        const unsigned char* id = header + walk->chunks[i].first;
        if (std::memcmp(id, "fmt ", 4) == 0)
            format = i + 1;
        else if (std::memcmp(id, "PAD ", 4) == 0)
            padding = i + 1;
    }
    if (format == 0 || padding == 0 || walk->chunks[format - 1].second != 24 ||
        walk->chunks[padding - 1].second < 10)
        return;
    unsigned char rebuilt[512];
    std::size_t out = 12;
    for (std::size_t i = 0; i < walk->chunks.size(); ++i) {
        const auto [offset, length] = walk->chunks[i];
        std::memcpy(rebuilt + out, header + offset, length);
        if (i + 1 == format) {
            WriteLE32(rebuilt + out + 4, 18);
            rebuilt[out + 24] = rebuilt[out + 25] = 0;
            out += 26;
        } else if (i + 1 == padding) {
            WriteLE32(rebuilt + out + 4, static_cast<std::uint32_t>(length - 8 - 2));
            std::memset(rebuilt + out + 8, 0, length - 10);
            out += length - 2;
        } else {
            out += length;
        }
    }
    if (out != walk->dataAt)
        return;
    // A failed write leaves the file as libsndfile wrote it, which every reader still reads.
    [[maybe_unused]] const ssize_t written = pwrite(descriptor, rebuilt + 12, out - 12, 12);
}

// The frames a WAV file's header promises (libsndfile reports those the file holds); -1 when
// the header does not tell.
std::int64_t PromisedWAVFrames(const std::string& path, int format, int channels) {
    int bytes = 0;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        bytes = 1;
        break;
    case SF_FORMAT_PCM_16:
        bytes = 2;
        break;
    case SF_FORMAT_PCM_24:
        bytes = 3;
        break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        bytes = 4;
        break;
    case SF_FORMAT_DOUBLE:
        bytes = 8;
        break;
    default:
        return -1;
    }
    unsigned char header[4096];
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(header), sizeof header);
    const auto walk = WalkToData(header, static_cast<std::size_t>(file.gcount()));
    if (!walk)
        return -1;
    const std::uint32_t size = ReadLE32(header + walk->dataAt + 4);
    // Writers that cannot seek back leave the size open.
    if (size == 0 || size == 0xFFFFFFFFu)
        return -1;
    return size / (static_cast<std::int64_t>(bytes) * channels);
}

} // namespace

int ChooseOutputFormat(const std::string& outputPath, const SAudioFormat& input) {
    int major = outputPath == kStandardStream ? SF_FORMAT_WAV : 0;
    const std::string extension = LowerExtension(outputPath);
    for (const SContainer& container : kContainers) {
        if (extension == container.extension)
            major = container.major;
    }
    if (major == 0)
        throw CHostError(EExitStatus::kOutput,
                         "output " + outputPath + ": its extension chooses the file type, and \"" +
                             extension + "\" is none of .wav, .flac, .ogg, .aiff");
    const int candidates[] = {input.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                              SF_FORMAT_VORBIS};
    for (const int encoding : candidates) {
        SF_INFO info{};
        info.samplerate = input.sampleRate;
        info.channels = input.channels;
        info.format = major | encoding;
        if (sf_format_check(&info))
            return info.format;
    }
    throw CHostError(EExitStatus::kOutput, "output " + outputPath + " cannot hold audio at " +
                                               std::to_string(input.sampleRate) + " Hz with " +
                                               std::to_string(input.channels) + " channels");
}

bool IsWholeNumberFormat(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
        return false;
    default:
        return true;
    }
}

CAudioFileReader::CAudioFileReader(const std::string& path)
    : m_path(path == kStandardStream ? "standard input" : path) {
    SF_INFO info{};
    m_file = path == kStandardStream ? sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE)
                                     : sf_open(path.c_str(), SFM_READ, &info);
    if (!m_file)
        throw CHostError(EExitStatus::kInput,
                         "input " + m_path + " cannot be read: " + sf_strerror(nullptr));
    m_format = {info.samplerate, info.channels, info.format, info.frames};
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && path != kStandardStream &&
        info.channels > 0)
        m_format.frames =
            std::max(info.frames, PromisedWAVFrames(path, info.format, info.channels));
    if (info.samplerate <= 0 || info.channels <= 0) {
        sf_close(m_file);
        throw CHostError(EExitStatus::kInput, "input " + m_path + " has no usable sample rate");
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
    : m_pending(file)
    , m_format(format.format) {
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = format.format;
    m_file = sf_open_fd(file.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!m_file)
        throw CHostError(EExitStatus::kOutput,
                         "output " + file.Path() +
                             " cannot be written in its format: " + sf_strerror(nullptr));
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
    const bool floatWAV =
        (m_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV && !IsWholeNumberFormat(m_format);
    if (sf_close(file) != 0)
        throw CHostError(EExitStatus::kOutput, "output " + m_pending.Path() + " cannot be written");
    if (floatWAV)
        CompleteFloatFormatChunk(m_pending.Descriptor());
}

} // namespace Tovik::Host
