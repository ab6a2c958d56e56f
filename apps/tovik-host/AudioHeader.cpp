#include "tovik-host/AudioHeader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Tovik::Host {

namespace {

std::uint32_t ReadLE32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint32_t ReadLE16(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8);
}

std::uint64_t ReadLE64(const unsigned char* bytes) {
    return ReadLE32(bytes) | (static_cast<std::uint64_t>(ReadLE32(bytes + 4)) << 32);
}

std::uint32_t ReadBE32(const unsigned char* bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) |
           bytes[3];
}

bool ReadAt(int descriptor, void* bytes, std::size_t size, std::uint64_t at) {
    return pread(descriptor, bytes, size, static_cast<off_t>(at)) == static_cast<ssize_t>(size);
}

// How a container lays out its chunks: an identifier whose first four bytes spell the name, then
// a size, then the body, padded to the alignment.
struct SChunkForm {
    std::uint64_t first; // where the first chunk starts
    unsigned headerBytes;
    bool bigEndian;
    // Wave64: a 64-bit size at byte 16 that counts the 24-byte header.
    bool wide;
    unsigned align;
};
constexpr SChunkForm kRiffChunks{12, 8, false, false, 2};
constexpr SChunkForm kAiffChunks{12, 8, true, false, 2};
constexpr SChunkForm kWave64Chunks{40, 24, false, true, 8};

// More than any header holds: a malformed one ends the walk instead of looping through it.
constexpr int kMostChunks = 4096;

// Calls visit(header, bodyAt, bodySize) for each chunk of the file at offset, from the first,
// until it returns true; whether one did. A chunk's body may reach past the end of a file cut
// short: the walk stops at the first chunk whose header lies beyond the end.
template <class Visit>
bool WalkChunks(int descriptor, off_t offset, const SChunkForm& form, Visit&& visit) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || status.st_size < offset)
        return false;
    const auto length = static_cast<std::uint64_t>(status.st_size - offset);
    std::uint64_t at = form.first;
    for (int count = 0; count < kMostChunks && at + form.headerBytes <= length; ++count) {
        unsigned char header[24];
        if (!ReadAt(descriptor, header, form.headerBytes, offset + at))
            return false;
        std::uint64_t body = 0;
        if (form.wide) {
            const std::uint64_t size = ReadLE64(header + 16);
            if (size < form.headerBytes)
                return false;
            body = size - form.headerBytes;
        } else {
            body = form.bigEndian ? ReadBE32(header + 4) : ReadLE32(header + 4);
        }
        if (visit(header, offset + at + form.headerBytes, body))
            return true;
        const std::uint64_t next = at + form.headerBytes + body;
        if (next < at)
            return false;
        at = (next + form.align - 1) / form.align * form.align;
    }
    return false;
}

bool Named(const unsigned char* header, const char* name) {
    return std::memcmp(header, name, 4) == 0;
}

// The frames that a count of data bytes holds; -1 when the encoding does not tell.
std::int64_t FramesOfBytes(std::uint64_t bytes, int format, int channels) {
    const int size = BytesPerSample(format);
    if (size == 0 || channels <= 0)
        return -1;
    return static_cast<std::int64_t>(bytes / (static_cast<std::uint64_t>(size) * channels));
}

// Whether a size of the audio is the one sox leaves open writing to a pipe: its mark rounded down
// to whole frames (0x7FFFF000 bytes for WAV, 0x7F000000 for AIFF).
bool SoxOpenSize(std::uint64_t bytes, std::uint64_t mark, int format, int channels) {
    const std::uint64_t frameBytes =
        static_cast<std::uint64_t>(BytesPerSample(format)) * static_cast<std::uint64_t>(channels);
    return bytes == (frameBytes == 0 ? mark : mark / frameBytes * frameBytes);
}

// Whether a WAV format tag's extension tells the frames of a block: ADPCM (IMA, Microsoft), GSM
// and G.72x do; MPEG's holds its layer's identifier there instead.
bool CountsFramesPerBlock(std::uint32_t tag) {
    switch (tag) {
    case 0x0002: // Microsoft ADPCM
    case 0x0011: // IMA ADPCM
    case 0x0031: // GSM 6.10
    case 0x0040: // G.721 ADPCM
    case 0x0045: // G.726 ADPCM
    case 0x0064: // G.726 ADPCM, another registration
        return true;
    default:
        return false;
    }
}

// Whether a RIFF or RF64 WAVE file starts at offset, and which.
std::optional<bool> IsRF64(int descriptor, off_t offset) {
    unsigned char top[12];
    if (!ReadAt(descriptor, top, sizeof top, static_cast<std::uint64_t>(offset)) ||
        !Named(top + 8, "WAVE"))
        return std::nullopt;
    if (Named(top, "RIFF"))
        return false;
    if (Named(top, "RF64") || Named(top, "BW64"))
        return true;
    return std::nullopt;
}

// What a WAV file's chunks before its audio say of it.
struct SWaveLayout {
    bool rf64 = false;
    std::uint64_t dataAt = 0; // where the audio starts, from offset
    // The size of the audio as the header states it; nothing when a writer that could not go
    // back to it (one writing to a pipe) left it open: 0, the largest count, or sox's.
    std::optional<std::uint64_t> dataBytes;
    bool statedEmpty = false; // a size of 0, which a writer to a pipe may leave open too
    std::optional<std::uint32_t> factFrames;
    // An encoding of blocks (ADPCM, GSM): the bytes of a block and the frames it holds, where the
    // format chunk tells them; 0 otherwise.
    std::uint32_t blockBytes = 0;
    std::uint32_t blockFrames = 0;
};

std::optional<SWaveLayout> ReadWaveLayout(int descriptor, off_t offset, int format, int channels) {
    const std::optional<bool> rf64 = IsRF64(descriptor, offset);
    if (!rf64)
        return std::nullopt;
    SWaveLayout layout;
    layout.rf64 = *rf64;
    std::optional<std::uint64_t> wideSize; // the ds64 chunk's size of the data
    const bool found = WalkChunks(
        descriptor, offset, kRiffChunks,
        [&](const unsigned char* header, std::uint64_t bodyAt, std::uint64_t body) {
            unsigned char bytes[20];
            if (*rf64 && Named(header, "ds64") && body >= 16 &&
                ReadAt(descriptor, bytes, 16, bodyAt))
                wideSize = ReadLE64(bytes + 8);
            if (Named(header, "fact") && body >= 4 && ReadAt(descriptor, bytes, 4, bodyAt))
                layout.factFrames = ReadLE32(bytes);
            // The extension of a block codec's format chunk (its size, then its frames per
            // block). Other encodings keep other fields there: MPEG its layer's identifier, the
            // extensible format its valid bits.
            if (Named(header, "fmt ") && body >= 20 && ReadAt(descriptor, bytes, 20, bodyAt) &&
                CountsFramesPerBlock(ReadLE16(bytes)) && ReadLE16(bytes + 16) >= 2) {
                layout.blockBytes = ReadLE16(bytes + 12);
                layout.blockFrames = ReadLE16(bytes + 18);
                if (layout.blockBytes == 0 || layout.blockFrames == 0)
                    layout.blockBytes = layout.blockFrames = 0;
            }
            if (!Named(header, "data"))
                return false;
            layout.dataAt = bodyAt - static_cast<std::uint64_t>(offset);
            std::uint64_t size = body;
            if (*rf64 && body == 0xFFFFFFFFu)
                size = wideSize.value_or(0);
            else if (body == 0xFFFFFFFFu || SoxOpenSize(body, 0x7FFFF000u, format, channels) ||
                     body == 0x7FFFFFFFu)
                size = 0;
            layout.statedEmpty = size == 0 && body != 0xFFFFFFFFu;
            if (size != 0 && size != ~std::uint64_t{0})
                layout.dataBytes = size;
            return true;
        });
    if (!found)
        return std::nullopt;
    return layout;
}

// More bytes than a stray tail of a file (an ID3v1 tag, padding, a few bytes of junk) holds.
constexpr std::uint64_t kStrayTailBytes = 4096;

// Where the chunks that follow `at` in a WAV file (from offset, length bytes) end: chunks of a
// name of printable letters and a body inside the file.
std::uint64_t ChunksEnd(int descriptor, off_t offset, std::uint64_t at, std::uint64_t length) {
    for (int count = 0; count < kMostChunks && at + 8 <= length; ++count) {
        unsigned char header[8];
        if (!ReadAt(descriptor, header, sizeof header, offset + at) ||
            !std::all_of(header, header + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7F; }))
            break;
        const std::uint64_t end = at + 8 + ReadLE32(header + 4);
        if (end > length)
            break;
        at = (end + 1) / 2 * 2;
    }
    return std::min(at, length);
}

// The bytes of a WAV file from `at` (from offset) that no chunk claims; a stray tail is let be.
// An odd size is followed by a padding byte, which some writers leave out.
std::uint64_t UnclaimedBytes(int descriptor, off_t offset, std::uint64_t at) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || status.st_size < offset)
        return 0;
    const auto length = static_cast<std::uint64_t>(status.st_size - offset);
    std::uint64_t end = ChunksEnd(descriptor, offset, (at + 1) / 2 * 2, length);
    if (at % 2 != 0)
        end = std::max(end, ChunksEnd(descriptor, offset, at, length));
    const std::uint64_t rest = length > end ? length - end : 0;
    return rest > kStrayTailBytes ? rest : 0;
}

std::int64_t PromisedWAVFrames(int descriptor, off_t offset, int format, int channels) {
    const std::optional<SWaveLayout> layout = ReadWaveLayout(descriptor, offset, format, channels);
    if (!layout || !layout->dataBytes)
        return -1;
    const std::uint64_t bytes = *layout->dataBytes;
    const std::int64_t frames = FramesOfBytes(bytes, format, channels);
    if (frames >= 0)
        return frames;
    // An encoding without fixed sample bytes states its frames in the fact chunk. Some writers
    // count there what no reading of the data gives (frames divided by channels): a count is a
    // promise only where it lies inside the data's last block, else the blocks are.
    const std::optional<std::uint32_t> fact =
        layout->factFrames && *layout->factFrames != 0xFFFFFFFFu ? layout->factFrames
                                                                 : std::nullopt;
    if (layout->blockBytes == 0)
        return fact ? static_cast<std::int64_t>(*fact) : -1;
    // A last block may be short, or be a padding byte that a writer counted.
    const std::uint64_t whole = bytes / layout->blockBytes * layout->blockFrames;
    const std::uint64_t held =
        (bytes + layout->blockBytes - 1) / layout->blockBytes * layout->blockFrames;
    if (fact && *fact <= held && *fact + layout->blockFrames > whole)
        return *fact;
    return static_cast<std::int64_t>(held);
}

// The frames an AIFF file's COMM chunk promises; -1 when the header does not tell, or its sound
// data chunk's size is one left open (sox's to a pipe, or the largest count).
std::int64_t PromisedAIFFFrames(int descriptor, off_t offset, int format, int channels) {
    unsigned char top[12];
    if (!ReadAt(descriptor, top, sizeof top, static_cast<std::uint64_t>(offset)) ||
        !Named(top, "FORM") || (!Named(top + 8, "AIFF") && !Named(top + 8, "AIFC")))
        return -1;
    std::int64_t frames = -1;
    bool open = false;
    bool sound = false;
    WalkChunks(descriptor, offset, kAiffChunks,
               [&](const unsigned char* header, std::uint64_t bodyAt, std::uint64_t body) {
                   unsigned char common[6];
                   // An AIFC's count of IMA ADPCM is one of packets, not frames.
                   if (Named(header, "COMM") && body >= sizeof common &&
                       ReadAt(descriptor, common, sizeof common, bodyAt) &&
                       BytesPerSample(format) > 0)
                       frames = ReadBE32(common + 2);
                   if (Named(header, "SSND")) {
                       sound = true;
                       // Its body starts with 8 bytes of offset and block size.
                       open = body == 0xFFFFFFFFu ||
                              (body >= 8 && SoxOpenSize(body - 8, 0x7F000000u, format, channels));
                   }
                   return frames >= 0 && sound;
               });
    return open ? -1 : frames;
}

std::int64_t PromisedAUFrames(int descriptor, off_t offset, int format, int channels) {
    unsigned char header[12];
    if (!ReadAt(descriptor, header, sizeof header, static_cast<std::uint64_t>(offset)))
        return -1;
    const bool big = Named(header, ".snd");
    if (!big && !Named(header, "dns."))
        return -1;
    const std::uint32_t dataSize = big ? ReadBE32(header + 8) : ReadLE32(header + 8);
    if (dataSize == 0xFFFFFFFFu)
        return -1;
    return FramesOfBytes(dataSize, format, channels);
}

// Whether a Wave64 chunk's size is one no file reaches: a writer that could not go back to its
// header (ffmpeg's to a pipe) leaves the largest count there.
bool Wave64SizeOpen(std::uint64_t size) {
    return size >= (std::uint64_t{1} << 62);
}

std::int64_t PromisedW64Frames(int descriptor, off_t offset, int format, int channels) {
    unsigned char top[40];
    if (!ReadAt(descriptor, top, sizeof top, static_cast<std::uint64_t>(offset)) ||
        !Named(top, "riff") || !Named(top + 24, "wave"))
        return -1;
    std::int64_t frames = -1;
    WalkChunks(descriptor, offset, kWave64Chunks,
               [&](const unsigned char* header, std::uint64_t, std::uint64_t body) {
                   if (!Named(header, "data"))
                       return false;
                   if (!Wave64SizeOpen(body))
                       frames = FramesOfBytes(body, format, channels);
                   return true;
               });
    return frames;
}

// The byte after the header of the first data chunk of the Wave64 header at `at` (counted from
// offset), and the size that chunk claims with its header; nothing without one.
std::optional<std::pair<std::uint64_t, std::uint64_t>> Wave64Data(int descriptor, off_t offset,
                                                                  std::uint64_t at) {
    unsigned char top[40];
    if (!ReadAt(descriptor, top, sizeof top, offset + at) || !Named(top, "riff") ||
        !Named(top + 24, "wave"))
        return std::nullopt;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> data;
    std::uint64_t chunk = at + 40;
    for (int count = 0; count < kMostChunks && !data; ++count) {
        unsigned char header[24];
        if (!ReadAt(descriptor, header, sizeof header, offset + chunk))
            break;
        const std::uint64_t size = ReadLE64(header + 16);
        if (Named(header, "data"))
            data.emplace(chunk + 24, size);
        else if (size < 24)
            break;
        chunk += (size + 7) / 8 * 8;
    }
    return data;
}

} // namespace

std::optional<SWave64Floats> ExtensibleWave64Floats(int descriptor, off_t offset) {
    unsigned char top[40];
    struct stat status {};
    if (!ReadAt(descriptor, top, sizeof top, static_cast<std::uint64_t>(offset)) ||
        !Named(top, "riff") || !Named(top + 24, "wave") || fstat(descriptor, &status) != 0 ||
        status.st_size < offset)
        return std::nullopt;
    const auto length = static_cast<std::uint64_t>(status.st_size - offset);
    // The extensible format's subformat for floating-point samples: its tag (3), then the GUID
    // that every subformat of a WAVE tag ends with.
    constexpr unsigned char kFloatSubformat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    SWave64Floats floats;
    bool data = false;
    WalkChunks(
        descriptor, offset, kWave64Chunks,
        [&](const unsigned char* header, std::uint64_t bodyAt, std::uint64_t body) {
            unsigned char format[40];
            if (Named(header, "fmt ") && body >= sizeof format &&
                ReadAt(descriptor, format, sizeof format, bodyAt) && ReadLE16(format) == 0xFFFE &&
                std::memcmp(format + 24, kFloatSubformat, sizeof kFloatSubformat) == 0) {
                const std::uint32_t bits = ReadLE16(format + 14);
                floats.encoding = bits == 32 ? SF_FORMAT_FLOAT : bits == 64 ? SF_FORMAT_DOUBLE : 0;
                floats.channels = static_cast<int>(ReadLE16(format + 2));
                floats.sampleRate = static_cast<int>(ReadLE32(format + 4));
            }
            if (!Named(header, "data"))
                return false;
            data = true;
            const std::uint64_t begin = bodyAt - static_cast<std::uint64_t>(offset);
            floats.audio = {begin, length};
            if (!Wave64SizeOpen(body)) {
                floats.audio.end = std::min(begin + body, length);
                floats.promised = FramesOfBytes(body, floats.encoding, floats.channels);
            }
            return true;
        });
    if (!data || floats.encoding == 0 || floats.channels <= 0 || floats.sampleRate <= 0)
        return std::nullopt;
    return floats;
}

std::optional<SWave64Audio> OpenWave64Audio(int descriptor, off_t offset) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || status.st_size <= offset)
        return std::nullopt;
    const auto length = static_cast<std::uint64_t>(status.st_size - offset);
    auto data = Wave64Data(descriptor, offset, 0);
    if (!data)
        return std::nullopt;
    // A size that leaves out its own header is none: sox writes it to a pipe, and for a block
    // codec one past any file's end, with its header again after it.
    const bool open = data->second < 24 || (data->second - 24 > length - data->first &&
                                            Wave64Data(descriptor, offset, data->first));
    if (!open)
        return std::nullopt;
    SWave64Audio audio{{data->first, length}, data->first};
    // It writes its header again before the audio (with an empty data chunk) and after it (with
    // a size that counts nothing); neither is audio.
    for (int count = 0; count < 4; ++count) {
        const auto again = Wave64Data(descriptor, offset, audio.begin);
        if (!again || again->first > length)
            break;
        audio.begin = again->first;
    }
    // The header at the end ends with its data chunk's header, and the file with it: it lies in
    // the last few hundred bytes.
    std::vector<unsigned char> tail(
        static_cast<std::size_t>(std::min<std::uint64_t>(1024, length - audio.begin)));
    const std::uint64_t tailAt = length - tail.size();
    if (!tail.empty() && ReadAt(descriptor, tail.data(), tail.size(), offset + tailAt)) {
        for (std::size_t i = 0; i + 4 <= tail.size(); ++i) {
            if (!Named(tail.data() + i, "riff"))
                continue;
            const auto trailer = Wave64Data(descriptor, offset, tailAt + i);
            if (trailer && trailer->first == length) {
                audio.end = tailAt + i;
                break;
            }
        }
    }
    return audio;
}

namespace {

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

} // namespace

int BytesPerSample(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

std::optional<SWaveAudio> WaveAudio(int descriptor, off_t offset, int format, int channels) {
    const std::optional<SWaveLayout> layout = ReadWaveLayout(descriptor, offset, format, channels);
    struct stat status {};
    if (!layout || fstat(descriptor, &status) != 0 || status.st_size < offset)
        return std::nullopt;
    const auto length = static_cast<std::uint64_t>(status.st_size - offset);
    SWaveAudio wave;
    wave.factFrames = layout->factFrames;
    wave.audio.begin = std::min(layout->dataAt, length);
    wave.open = !layout->dataBytes;
    wave.audio.end = length;
    if (layout->dataBytes) {
        wave.audio.end = std::min(wave.audio.begin + *layout->dataBytes, length);
        if (wave.audio.begin + *layout->dataBytes > length)
            wave.statedBeyond = *layout->dataBytes;
        wave.unclaimed = UnclaimedBytes(descriptor, offset, wave.audio.begin + *layout->dataBytes);
    } else if (layout->statedEmpty) {
        // An empty audio chunk that only chunks follow is an empty file's.
        wave.statedEmpty = UnclaimedBytes(descriptor, offset, wave.audio.begin) > 0;
        if (!wave.statedEmpty)
            wave.audio.end = wave.audio.begin;
    }
    return wave;
}

std::int64_t WholeBlockFrames(int descriptor, off_t offset, int format, int channels) {
    const std::optional<SWaveLayout> layout = ReadWaveLayout(descriptor, offset, format, channels);
    struct stat status {};
    if (!layout || layout->blockBytes == 0 || fstat(descriptor, &status) != 0)
        return -1;
    const auto end = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t audioAt = static_cast<std::uint64_t>(offset) + layout->dataAt;
    if (end < audioAt)
        return -1;
    const std::uint64_t held = end - audioAt;
    // A file whose audio is there as its header states it ends as the writer ended it.
    if (layout->dataBytes && held >= *layout->dataBytes)
        return -1;
    return static_cast<std::int64_t>(held / layout->blockBytes * layout->blockFrames);
}

std::int64_t PromisedFrames(int descriptor, off_t offset, int format, int channels) {
    if (channels <= 0)
        return -1;
    switch (format & SF_FORMAT_TYPEMASK) {
    // sox writes 24-bit and multi-channel WAV files with the extensible format chunk.
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
        return PromisedWAVFrames(descriptor, offset, format, channels);
    case SF_FORMAT_AIFF:
        return PromisedAIFFFrames(descriptor, offset, format, channels);
    case SF_FORMAT_AU:
        return PromisedAUFrames(descriptor, offset, format, channels);
    case SF_FORMAT_W64:
        return PromisedW64Frames(descriptor, offset, format, channels);
    default:
        return -1;
    }
}

void ClearPeakTime(int descriptor) {
    unsigned char top[12];
    if (!ReadAt(descriptor, top, sizeof top, 0))
        return;
    const bool aiff = Named(top, "FORM") && (Named(top + 8, "AIFF") || Named(top + 8, "AIFC"));
    if (!aiff && !IsRF64(descriptor, 0))
        return;
    WalkChunks(descriptor, 0, aiff ? kAiffChunks : kRiffChunks,
               [descriptor](const unsigned char* header, std::uint64_t bodyAt, std::uint64_t body) {
                   // Its version, then the time.
                   if (Named(header, "PEAK") && body >= 8) {
                       const unsigned char zero[4] = {};
                       // A failed write leaves the time in, which every reader still reads.
                       [[maybe_unused]] const ssize_t written =
                           pwrite(descriptor, zero, sizeof zero, static_cast<off_t>(bodyAt + 4));
                   }
                   return Named(header, "PEAK") || Named(header, "data") || Named(header, "SSND");
               });
}

void CompleteEmptySoundChunk(int descriptor) {
    unsigned char top[12];
    if (!ReadAt(descriptor, top, sizeof top, 0) || !Named(top, "FORM"))
        return;
    WalkChunks(
        descriptor, 0, kAiffChunks,
        [descriptor, &top](const unsigned char* header, std::uint64_t bodyAt, std::uint64_t body) {
            if (!Named(header, "SSND"))
                return false;
            struct stat status {};
            if (body != 8 || fstat(descriptor, &status) != 0 ||
                static_cast<std::uint64_t>(status.st_size) != bodyAt + body)
                return true;
            const auto bigEndian = [](std::uint32_t value, unsigned char* bytes) {
                for (int i = 0; i < 4; ++i)
                    bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
            };
            // The chunk's size, its offset and block size, the bytes the offset skips.
            unsigned char chunk[16] = {};
            bigEndian(12, chunk);
            bigEndian(4, chunk + 4);
            unsigned char form[4];
            bigEndian(ReadBE32(top + 4) + 4, form);
            // A failed write leaves the file as libsndfile wrote it.
            if (pwrite(descriptor, chunk, sizeof chunk, static_cast<off_t>(bodyAt - 4)) ==
                static_cast<ssize_t>(sizeof chunk)) {
                [[maybe_unused]] const ssize_t written = pwrite(descriptor, form, sizeof form, 4);
            }
            return true;
        });
}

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

} // namespace Tovik::Host
