#include "tovik-host/StreamCheck.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <sys/mman.h>
#include <sys/stat.h>
#include <vector>

namespace Tovik::Host {

namespace {

// A file's bytes from offset on, mapped for reading: the checks look at a few spots of files
// that may be gigabytes long.
class CMappedFile {
public:
    CMappedFile(int descriptor, off_t offset) {
        struct stat status {};
        if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= offset)
            return;
        m_mapped = static_cast<std::size_t>(status.st_size);
        void* base = mmap(nullptr, m_mapped, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (base == MAP_FAILED) {
            m_mapped = 0;
            return;
        }
        m_base = base;
        m_data = static_cast<const unsigned char*>(base) + offset;
        m_size = m_mapped - static_cast<std::size_t>(offset);
    }
    ~CMappedFile() {
        if (m_base)
            munmap(m_base, m_mapped);
    }
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    const unsigned char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

private:
    void* m_base = nullptr;
    std::size_t m_mapped = 0;
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

std::uint32_t ReadLE32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// FLAC's header check: CRC-8 with the polynomial x^8 + x^2 + x + 1.
std::uint8_t Crc8(const unsigned char* bytes, std::size_t size) {
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// The first sample of the frame whose header starts at bytes (size of them readable); nothing
// when they hold no valid frame header. A fixed-blocksize stream numbers its frames, each of
// blockSize samples (the STREAMINFO's).
std::optional<std::uint64_t> FlacFrameStart(const unsigned char* bytes, std::size_t size,
                                            unsigned blockSize) {
    if (size < 6 || bytes[0] != 0xFF || (bytes[1] & 0xFE) != 0xF8)
        return std::nullopt;
    const unsigned sizeCode = bytes[2] >> 4, rateCode = bytes[2] & 0x0F;
    const unsigned channels = bytes[3] >> 4, depth = (bytes[3] >> 1) & 0x07;
    if (sizeCode == 0 || rateCode == 15 || channels > 10 || depth == 3 || (bytes[3] & 1) != 0)
        return std::nullopt;
    // The frame or sample number, coded as UTF-8 is (up to 36 bits in 7 bytes).
    const unsigned first = bytes[4];
    unsigned length = 0;
    std::uint64_t number = 0;
    struct SLead {
        unsigned mask, value, length;
    };
    constexpr SLead kLeads[] = {{0x80, 0x00, 1}, {0xE0, 0xC0, 2}, {0xF0, 0xE0, 3}, {0xF8, 0xF0, 4},
                                {0xFC, 0xF8, 5}, {0xFE, 0xFC, 6}, {0xFF, 0xFE, 7}};
    for (const SLead& lead : kLeads) {
        if ((first & lead.mask) == lead.value) {
            length = lead.length;
            number = first & ~lead.mask & 0xFF;
            break;
        }
    }
    if (length == 0 || size < 4 + length)
        return std::nullopt;
    for (unsigned i = 1; i < length; ++i) {
        if ((bytes[4 + i] & 0xC0) != 0x80)
            return std::nullopt;
        number = (number << 6) | (bytes[4 + i] & 0x3F);
    }
    std::size_t at = 4 + length;
    at += sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0;
    at += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
    if (size < at + 1 || Crc8(bytes, at) != bytes[at])
        return std::nullopt;
    const bool variable = (bytes[1] & 1) != 0;
    if (variable)
        return number;
    if (blockSize == 0)
        return std::nullopt;
    return number * blockSize;
}

// Ogg's page check: CRC-32 with the polynomial 0x04C11DB7, most significant bit first.
constexpr std::array<std::uint32_t, 256> kOggCrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[i] = crc;
    }
    return table;
}();

std::uint32_t OggPageCrc(const unsigned char* page, std::size_t size) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The page's own CRC field counts as zeros.
        const unsigned char byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ kOggCrcTable[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// How far back of where the decoder stopped reading a frame it never gave may start: libFLAC
// reads ahead by far less.
constexpr std::uint64_t kFlacLookBack = 1 << 20;

} // namespace

std::size_t Id3v2Length(const unsigned char* bytes, std::size_t size) {
    // "ID3", version, revision, flags, then a size of 28 bits, 7 to a byte, that leaves out the
    // 10-byte header (and the footer that flag 0x10 adds).
    if (size < 10 || std::memcmp(bytes, "ID3", 3) != 0 || bytes[3] == 0xFF || bytes[4] == 0xFF ||
        ((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80) != 0)
        return 0;
    const std::size_t body = (std::size_t{bytes[6]} << 21) | (std::size_t{bytes[7]} << 14) |
                             (std::size_t{bytes[8]} << 7) | bytes[9];
    // A footer flag without its footer ("3DI") is a writer's mistake that readers go past.
    const bool footer = (bytes[5] & 0x10) != 0 && size >= 20 + body &&
                        std::memcmp(bytes + 10 + body, "3DI", 3) == 0;
    return 10 + body + (footer ? 10 : 0);
}

namespace {

// The frame headers near or after byte `from`: calls found(start) with each one's first sample
// until it returns true; whether one did. Tags before the stream (ID3v2) are skipped, as
// decoders skip them.
template <class Found>
bool FindFlacFrames(int descriptor, off_t offset, std::uint64_t from, Found&& found) {
    const CMappedFile file(descriptor, offset);
    const unsigned char* bytes = file.Data();
    const std::size_t size = file.Size();
    std::size_t at = std::min(Id3v2Length(bytes, size), size);
    if (size < at + 8 || std::memcmp(bytes + at, "fLaC", 4) != 0)
        return false;
    // The metadata blocks, the STREAMINFO's block size among them, come before the frames.
    at += 4;
    unsigned blockSize = 0;
    for (bool last = false; !last && at + 4 <= size;) {
        last = (bytes[at] & 0x80) != 0;
        const std::size_t length =
            (std::size_t{bytes[at + 1]} << 16) | (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if ((bytes[at] & 0x7F) == 0 && length >= 4 && at + 8 <= size)
            blockSize = (unsigned{bytes[at + 6]} << 8) | bytes[at + 7];
        at += 4 + length;
    }
    std::size_t scan = std::max<std::size_t>(
        at, static_cast<std::size_t>(from > kFlacLookBack ? from - kFlacLookBack : 0));
    while (scan + 1 < size) {
        const void* next = std::memchr(bytes + scan, 0xFF, size - scan - 1);
        if (!next)
            return false;
        scan = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - bytes);
        const auto start = FlacFrameStart(bytes + scan, size - scan, blockSize);
        if (start && found(*start))
            return true;
        ++scan;
    }
    return false;
}

} // namespace

bool FlacFramesFollow(int descriptor, off_t offset, std::uint64_t from, std::int64_t decoded) {
    // The frame at the loss itself may be whole in its header and cut in its body.
    const auto after = static_cast<std::uint64_t>(std::max<std::int64_t>(decoded, 0));
    return FindFlacFrames(descriptor, offset, from,
                          [after](std::uint64_t start) { return start > after; });
}

bool FlacFrameStartsAt(int descriptor, off_t offset, std::uint64_t from, std::int64_t decoded) {
    const auto at = static_cast<std::uint64_t>(std::max<std::int64_t>(decoded, 0));
    return FindFlacFrames(descriptor, offset, from,
                          [at](std::uint64_t start) { return start == at; });
}

std::string TrailingBytes(int descriptor, off_t offset) {
    const CMappedFile file(descriptor, offset);
    const unsigned char* bytes = file.Data();
    const std::size_t size = file.Size();
    if (size >= 128 && std::memcmp(bytes + size - 128, "TAG", 3) == 0)
        return "an ID3v1 tag";
    constexpr std::size_t kZeros = 4;
    if (size >= kZeros &&
        std::all_of(bytes + size - kZeros, bytes + size, [](unsigned char b) { return b == 0; }))
        return "zero padding";
    return {};
}

std::optional<SOggGap> FindOggGap(int descriptor, off_t offset) {
    const CMappedFile file(descriptor, offset);
    const unsigned char* bytes = file.Data();
    const std::size_t size = file.Size();
    std::map<std::uint32_t, std::uint32_t> nextPage; // by stream serial number
    std::int64_t frame = 0;
    int rate = 0;
    std::optional<std::uint64_t> damage;
    std::size_t at = 0;
    while (at + 27 <= size) {
        const unsigned char* page = bytes + at;
        bool whole = std::memcmp(page, "OggS", 4) == 0 && page[4] == 0;
        std::size_t length = 0;
        if (whole) {
            const std::size_t segments = page[26];
            if (at + 27 + segments > size)
                break; // cut short
            length = 27 + segments;
            for (std::size_t i = 0; i < segments; ++i)
                length += page[27 + i];
            if (at + length > size)
                break;
            whole = OggPageCrc(page, length) == ReadLE32(page + 22);
        }
        if (!whole) {
            if (!damage)
                damage = at;
            const void* next = memmem(bytes + at + 1, size - at - 1, "OggS", 4);
            if (!next)
                break;
            at = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - bytes);
            continue;
        }
        const std::uint32_t serial = ReadLE32(page + 14);
        const std::uint32_t sequence = ReadLE32(page + 18);
        const auto expected = nextPage.find(serial);
        // A stream's first page (a link of a joined file, its serial used again or not) starts
        // its count afresh.
        const bool first = (page[5] & 0x02) != 0;
        if (!damage && !first && expected != nextPage.end() && expected->second != sequence)
            damage = at; // whole pages went missing
        if (damage)
            return SOggGap{*damage, frame, rate};
        // A stream's first page holds its identification header alone.
        const unsigned char* body = page + 27 + page[26];
        const std::size_t bodySize = length - 27 - page[26];
        if (rate == 0 && bodySize >= 16 && std::memcmp(body, "\x01vorbis", 7) == 0)
            rate = static_cast<int>(ReadLE32(body + 12));
        else if (rate == 0 && bodySize >= 8 && std::memcmp(body, "OpusHead", 8) == 0)
            rate = 48000;
        nextPage[serial] = sequence + 1;
        const std::uint64_t granule =
            ReadLE32(page + 6) | (static_cast<std::uint64_t>(ReadLE32(page + 10)) << 32);
        if (granule != ~std::uint64_t{0})
            frame = static_cast<std::int64_t>(granule);
        at += length;
    }
    return std::nullopt;
}

namespace {

// Calls visit(at, length) for each whole page of an Ogg file's bytes (its capture pattern, then
// as many bytes as its segment table counts), skipping bytes between pages; whether a page begins
// after the last whole one that the bytes do not hold whole.
template <class Visit>
bool WalkOggPages(const unsigned char* bytes, std::size_t size, Visit&& visit) {
    bool partial = false;
    std::size_t at = 0;
    while (at + 4 <= size) {
        const unsigned char* page = bytes + at;
        std::size_t length = 0;
        if (std::memcmp(page, "OggS", 4) == 0) {
            partial = true;
            if (at + 27 <= size && at + 27 + page[26] <= size) {
                length = 27 + page[26];
                for (std::size_t i = 0; i < page[26]; ++i)
                    length += page[27 + i];
            }
        }
        if (length == 0 || at + length > size) {
            const void* next = memmem(bytes + at + 1, size - at - 1, "OggS", 4);
            if (!next)
                break;
            at = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - bytes);
            continue;
        }
        partial = false;
        visit(at, length);
        at += length;
    }
    return partial;
}

} // namespace

std::vector<SOggLink> FindOggLinks(int descriptor, off_t offset) {
    const CMappedFile file(descriptor, offset);
    const unsigned char* bytes = file.Data();
    const std::size_t size = file.Size();
    std::vector<SOggLink> links;
    // Pages are looked for in an Ogg file only: audio of other containers may spell "OggS".
    if (size < 4 || std::memcmp(bytes, "OggS", 4) != 0)
        return links;
    bool inLink = false; // a page that is no stream's first has come since the last link began
    WalkOggPages(bytes, size, [&](std::size_t at, std::size_t) {
        // First pages one after another begin the streams of one link (grouped); a first page
        // after others begins the next link.
        const bool first = (bytes[at + 5] & 0x02) != 0;
        if (first && (links.empty() || inLink)) {
            if (!links.empty())
                links.back().end = at;
            links.push_back({at, size});
            inLink = false;
        } else if (!first) {
            inLink = true;
        }
    });
    return links;
}

bool OggEndsCut(int descriptor, off_t offset) {
    const CMappedFile file(descriptor, offset);
    const unsigned char* bytes = file.Data();
    const std::size_t size = file.Size();
    if (size < 4 || std::memcmp(bytes, "OggS", 4) != 0)
        return false;
    bool ended = false; // the last whole page ends its stream
    const bool partial = WalkOggPages(
        bytes, size, [&](std::size_t at, std::size_t) { ended = (bytes[at + 5] & 0x04) != 0; });
    return partial || !ended;
}

namespace {

// An MPEG audio frame's header: its length in bytes, the samples it holds, and what frames of one
// stream share (version, layer, rate); nothing for bytes that hold no valid header.
struct SMpegHeader {
    std::size_t length = 0;
    unsigned samples = 0;
    unsigned kind = 0;
    std::size_t infoAt = 0; // where an info frame ("Xing", "Info") spells its name
    unsigned layer = 0;     // 1, 2 or 3
    unsigned mode = 0;      // the channel mode: stereo, joint stereo, two channels, mono
    unsigned bitrate = 0;   // its code
};

std::optional<SMpegHeader> ReadMpegHeader(const unsigned char* bytes, std::size_t size) {
    if (size < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const unsigned version = (bytes[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const unsigned layer = (bytes[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    const unsigned rateCode = (bytes[2] >> 2) & 3;
    const unsigned bitrateCode = bytes[2] >> 4;
    if (version == 1 || layer == 0 || rateCode == 3 || bitrateCode == 0 || bitrateCode == 15)
        return std::nullopt;
    constexpr unsigned kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    constexpr unsigned kRates[3] = {44100, 48000, 32000};
    const bool first = version == 3;
    const unsigned rate = kRates[rateCode] >> (first ? 0 : version == 2 ? 1 : 2);
    const unsigned bitrate = kBitrates[first ? 0 : 1][3 - layer][bitrateCode] * 1000;
    const unsigned padding = (bytes[2] >> 1) & 1;
    SMpegHeader header;
    header.kind = (bytes[1] & 0x1E) << 2 | rateCode;
    header.layer = 4 - layer;
    header.mode = bytes[3] >> 6;
    header.bitrate = bitrateCode;
    if (layer == 3) {
        header.samples = 384;
        header.length = (12 * bitrate / rate + padding) * 4;
    } else {
        header.samples = layer == 1 && !first ? 576 : 1152;
        header.length = header.samples / 8 * bitrate / rate + padding;
    }
    const bool mono = (bytes[3] >> 6) == 3;
    header.infoAt = 4 + (first ? (mono ? 17 : 32) : (mono ? 9 : 17));
    return header;
}

bool IsInfoFrame(const unsigned char* frame, const SMpegHeader& header) {
    return header.infoAt + 4 <= header.length &&
           (std::memcmp(frame + header.infoAt, "Xing", 4) == 0 ||
            std::memcmp(frame + header.infoAt, "Info", 4) == 0);
}

// The tags that writers put after a stream's last frame: ID3v1, APE (ReplayGain taggers and
// players write it, with or without its header, often before an ID3v1 tag) and Lyrics3.
constexpr std::uint32_t kApeHasHeader = 1u << 31;
constexpr std::uint32_t kApeIsHeader = 1u << 29;
constexpr std::size_t kApeFrame = 32; // an APE tag's header and footer, each
constexpr std::size_t kLyrics3v1Largest = 5100;

bool TrailingTagBegins(const unsigned char* bytes, std::size_t left) {
    return (left >= 3 && std::memcmp(bytes, "TAG", 3) == 0) ||
           (left >= 8 && std::memcmp(bytes, "APETAGEX", 8) == 0) ||
           (left >= 11 && std::memcmp(bytes, "LYRICSBEGIN", 11) == 0);
}

// The number that Lyrics3 v2 spells in six digits before its end; nothing for other bytes.
std::optional<std::size_t> Lyrics3Size(const unsigned char* digits) {
    std::size_t size = 0;
    for (int i = 0; i < 6; ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return std::nullopt;
        size = size * 10 + (digits[i] - '0');
    }
    return size;
}

// The length of the trailing tag that begins at bytes (left of them readable), read from its
// start: an ID3v1 tag, an APE tag with its header, a Lyrics3 tag; 0 for none (an APE tag of a
// footer only is found from its end).
std::size_t TrailingTagLength(const unsigned char* bytes, std::size_t left) {
    if (left >= 128 && std::memcmp(bytes, "TAG", 3) == 0)
        return 128;
    if (left >= kApeFrame && std::memcmp(bytes, "APETAGEX", 8) == 0 &&
        (ReadLE32(bytes + 20) & kApeIsHeader) != 0) {
        const std::size_t length = kApeFrame + ReadLE32(bytes + 12);
        return length <= left ? length : 0;
    }
    if (left < 20 || std::memcmp(bytes, "LYRICSBEGIN", 11) != 0)
        return 0;
    left = std::min<std::size_t>(left, 999999 + 15);
    // Version 2 ends in the size of what comes before it and "LYRICS200", version 1 (of at most
    // 5,100 bytes) in "LYRICSEND"; lyrics may spell either.
    for (std::size_t at = 11; at + 9 <= left;) {
        const void* found = memmem(bytes + at, left - at, "LYRICS", 6);
        if (!found)
            break;
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
        if (at + 9 <= left && std::memcmp(bytes + at, "LYRICS200", 9) == 0 && at >= 17 &&
            Lyrics3Size(bytes + at - 6) == at - 6)
            return at + 9;
        if (at + 9 <= left && std::memcmp(bytes + at, "LYRICSEND", 9) == 0 &&
            at <= kLyrics3v1Largest + 11)
            return at + 9;
        at += 6;
    }
    return 0;
}

// Where the trailing tags that end at `to` begin, read from their ends (as readers find them):
// `to` when none does; never before `from`.
std::size_t TrailingTagsBegin(const unsigned char* bytes, std::size_t from, std::size_t to) {
    for (std::size_t at = to;;) {
        const std::size_t left = at - from;
        const unsigned char* end = bytes + at;
        if (left >= 128 && std::memcmp(end - 128, "TAG", 3) == 0) {
            at -= 128;
            continue;
        }
        if (left >= kApeFrame && std::memcmp(end - kApeFrame, "APETAGEX", 8) == 0) {
            // The footer's size counts the items and the footer; the header comes before them.
            const std::uint32_t flags = ReadLE32(end - 12);
            const std::size_t length =
                ReadLE32(end - 20) + ((flags & kApeHasHeader) ? kApeFrame : 0);
            if ((flags & kApeIsHeader) == 0 && length >= kApeFrame && length <= left) {
                at -= length;
                continue;
            }
        }
        if (left >= 20 && std::memcmp(end - 9, "LYRICS200", 9) == 0) {
            const auto size = Lyrics3Size(end - 15);
            if (size && *size + 15 <= left && *size >= 11 &&
                std::memcmp(end - 15 - *size, "LYRICSBEGIN", 11) == 0) {
                at -= *size + 15;
                continue;
            }
        }
        if (left >= 20 && std::memcmp(end - 9, "LYRICSEND", 9) == 0) {
            const std::size_t span = std::min(left, kLyrics3v1Largest + 20);
            const unsigned char* begin = nullptr;
            for (const unsigned char* look = end - 20; look >= end - span; --look) {
                if (std::memcmp(look, "LYRICSBEGIN", 11) == 0) {
                    begin = look;
                    break;
                }
            }
            if (begin) {
                at = static_cast<std::size_t>(begin - bytes);
                continue;
            }
        }
        return at;
    }
}

// The audio frames of an MPEG stream from byte begin, up to where a further stream begins (its
// tag or its info frame), with what the decoder leaves out at its start.
struct SMpegFrames {
    std::vector<std::size_t> starts;
    unsigned samples = 0;    // per frame
    std::int64_t delay = 0;  // samples of the first frames that the decoder leaves out
    std::size_t counted = 0; // the frames its info frame counts; 0: none counted
    std::optional<std::size_t> next;
    std::size_t first = 0; // where its first frame (or info frame) begins

    // Whether the decoder's length is the count of every frame the stream holds.
    bool Counted() const { return counted > 0 && starts.size() <= counted; }
};

SMpegFrames WalkMpegFrames(const unsigned char* bytes, std::size_t size, std::size_t begin) {
    SMpegFrames frames;
    std::size_t at = begin + Id3v2Length(bytes + begin, size - begin);
    // A frame counts where another of its stream, a tag or the end follows it: two bytes that
    // look like a header inside other bytes rarely do.
    const auto followed = [&](std::size_t next, unsigned kind) {
        if (next >= size)
            return next == size;
        const auto header = ReadMpegHeader(bytes + next, size - next);
        return (header && header->kind == kind) || Id3v2Length(bytes + next, size - next) > 0 ||
               TrailingTagBegins(bytes + next, size - next);
    };
    bool any = false;
    std::size_t expected = 0; // where the frame after the last one begins
    while (at + 4 <= size) {
        const std::size_t tag = Id3v2Length(bytes + at, size - at);
        if (tag > 0 && any) {
            frames.next = at;
            break;
        }
        // A tag after the frames is passed whole: a picture in it may hold what looks like frames.
        if (const std::size_t trailing = any ? TrailingTagLength(bytes + at, size - at) : 0) {
            at += trailing;
            continue;
        }
        const auto header = ReadMpegHeader(bytes + at, size - at);
        if (!header || !followed(at + header->length, header->kind)) {
            at += tag > 0 ? tag : 1;
            continue;
        }
        if (IsInfoFrame(bytes + at, *header)) {
            if (any) {
                frames.next = at;
                break;
            }
            frames.first = at;
            // A count of frames with encoder's gaps (LAME's tag) has the decoder leave out the
            // encoder's delay and its own.
            const unsigned char* info = bytes + at + header->infoAt;
            const std::size_t lame = header->infoAt + 120;
            if (header->infoAt + 12 <= header->length && (info[7] & 1) != 0)
                frames.counted = (std::size_t{info[8]} << 24) | (std::size_t{info[9]} << 16) |
                                 (std::size_t{info[10]} << 8) | info[11];
            if (frames.counted > 0 && lame + 24 <= header->length &&
                std::memcmp(bytes + at + lame, "LAME", 4) == 0) {
                constexpr std::int64_t kDecoderDelay = 529;
                frames.delay =
                    ((bytes[at + lame + 21] << 4) | (bytes[at + lame + 22] >> 4)) + kDecoderDelay;
            }
            any = true;
            at += header->length;
            expected = at;
            continue;
        }
        // The frames of a stream that counts them break off (cut short, followed by another
        // stream or by bytes that are no audio): its decoder would go on into what follows and
        // count it as its own.
        if (any && frames.counted > 0 && at != expected) {
            frames.next = at;
            break;
        }
        if (!any)
            frames.first = at;
        any = true;
        frames.samples = header->samples;
        frames.starts.push_back(at);
        at += header->length;
        expected = at;
    }
    return frames;
}

// The frames of bytes before a frame that a decoder starting there reads first: a frame's data
// may start up to 511 bytes before it (its reservoir), and the filters need a frame to settle.
constexpr std::size_t kMpegPrerollBytes = 2048;
constexpr std::size_t kMpegPrerollFrames = 3;

} // namespace

namespace {

// What follows the last frame the walk found (at last) up to end.
SMpegTail MpegTail(const unsigned char* bytes, std::size_t last, std::size_t end) {
    const SMpegHeader frame = *ReadMpegHeader(bytes + last, end - last);
    std::size_t after = last + frame.length;
    const std::size_t tags = TrailingTagsBegin(bytes, std::min(after, end), end);
    // The walk counts a frame that another, a tag it knows or the end follows: the stream's last
    // frame is whole all the same where other bytes follow it (a tag of a kind it does not know,
    // a container's trailer, junk), as decoders read it.
    if (after < tags) {
        const auto next = ReadMpegHeader(bytes + after, tags - after);
        if (next && next->kind == frame.kind && after + next->length <= tags)
            after += next->length;
    }
    SMpegTail tail;
    tail.at = after;
    if (after >= tags)
        return tail;
    const std::size_t left = tags - after;
    const auto begun = ReadMpegHeader(bytes + after, left);
    if ((begun && after + begun->length > tags) || (left < 4 && bytes[after] == 0xFF)) {
        tail.cutFrame = true;
        return tail;
    }
    tail.bytes = left;
    tail.zeros = std::all_of(bytes + after, bytes + tags, [](unsigned char b) { return b == 0; });
    return tail;
}

} // namespace

SMpegParts FindMpegParts(int descriptor, off_t offset, std::uint64_t length) {
    const CMappedFile file(descriptor, offset);
    const unsigned char* bytes = file.Data();
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), length));
    SMpegParts found;
    for (std::size_t begin = 0; begin < size;) {
        const SMpegFrames frames = WalkMpegFrames(bytes, size, begin);
        const std::size_t end = frames.next.value_or(size);
        if (!frames.starts.empty()) {
            // The part ends at its last whole frame.
            const SMpegTail tail = MpegTail(bytes, frames.starts.back(), end);
            // From its first frame: a decoder would skip a tag by its stated size, which may end
            // inside a frame (an info frame missed, its count of frames with it).
            found.parts.push_back(
                {frames.first, static_cast<std::size_t>(tail.at), !frames.Counted()});
            found.tails.push_back(tail);
        } else if (!found.parts.empty() && Id3v2Length(bytes + begin, size - begin) > 0) {
            found.trailingTag = true;
        }
        begin = end;
    }
    return found;
}

std::optional<SMpegResume> FindMpegResume(int descriptor, off_t offset, std::uint64_t begin,
                                          std::uint64_t end, std::int64_t decoded) {
    const CMappedFile file(descriptor, offset);
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(file.Size(), end));
    if (begin >= size)
        return std::nullopt;
    const SMpegFrames frames = WalkMpegFrames(file.Data(), size, static_cast<std::size_t>(begin));
    // A decoder that counts the frames stops at their count: where the part ends, or where the
    // bytes do (a part cut short).
    if (frames.samples == 0 || frames.Counted())
        return std::nullopt;
    // The frame the decoder stopped in; without a count, the decoder gives every frame.
    const std::int64_t position = decoded + frames.delay;
    const auto stopped = static_cast<std::size_t>(position / frames.samples);
    if (stopped >= frames.starts.size())
        return std::nullopt;
    // Never from the first frame: a decoder that starts where this one did stops where it did.
    std::size_t from = stopped;
    while (from > 1 && (stopped - from < kMpegPrerollFrames ||
                        frames.starts[stopped] - frames.starts[from] < kMpegPrerollBytes))
        --from;
    return SMpegResume{frames.starts[from],
                       position - static_cast<std::int64_t>(from) * frames.samples};
}

std::optional<SMpegStart> FindMpegStart(int descriptor, off_t offset) {
    const CMappedFile file(descriptor, offset);
    const unsigned char* bytes = file.Data();
    const std::size_t size = file.Size();
    // A program stream (a video CD's included) cuts its audio into packets between pack headers
    // and video: its frames read on would click at every pack and leave the rest out.
    constexpr unsigned char kPackHeader[] = {0x00, 0x00, 0x01, 0xBA};
    if (size < 4 || std::memcmp(bytes, kPackHeader, 4) == 0)
        return std::nullopt;
    // Frames one after another of one stream: its version, layer, rate and channel mode, and a
    // constant bitrate kept (a run whose bitrate varies is twice as long). Layer I is left out:
    // code repeats patterns, and a lazily bound program's table of jumps is a run of Layer I
    // headers of 64-byte frames. What no audio holds by chance is such a run whose frames cover
    // most of what follows it (a pattern of code fills a few kilobytes of a program).
    constexpr int kRun = 8;
    const auto run = [&](std::size_t at) {
        const auto first = ReadMpegHeader(bytes + at, size - at);
        if (!first || first->layer == 1)
            return false;
        std::size_t next = at + first->length;
        bool constant = true;
        for (int i = 1; i < (constant ? kRun : 2 * kRun); ++i) {
            const auto header = next < size ? ReadMpegHeader(bytes + next, size - next)
                                            : std::optional<SMpegHeader>{};
            if (!header || header->kind != first->kind || header->mode != first->mode)
                return false;
            constant = constant && header->bitrate == first->bitrate;
            next += header->length;
        }
        return next <= size;
    };
    const auto covers = [&](std::size_t at) {
        const std::size_t end = TrailingTagsBegin(bytes, at, size);
        std::size_t covered = 0;
        for (std::size_t begin = at; begin < end;) {
            const SMpegFrames frames = WalkMpegFrames(bytes, end, begin);
            for (const std::size_t start : frames.starts)
                covered += ReadMpegHeader(bytes + start, end - start)->length;
            begin = frames.next.value_or(end);
        }
        return covered * 2 > end - at;
    };
    for (std::size_t at = 0; at + 4 <= size; ++at) {
        const void* sync = std::memchr(bytes + at, 0xFF, size - at - 3);
        if (!sync)
            return std::nullopt;
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(sync) - bytes);
        if (!run(at))
            continue;
        // The first run decides: one that covers little is met by chance, in what is no stream.
        if (!covers(at))
            return std::nullopt;
        SMpegStart start{at, "bytes that hold no whole frame"};
        if (size >= 3 && std::memcmp(bytes, "ID3", 3) == 0)
            start.skipped = "an ID3v2 tag";
        else if (std::all_of(bytes, bytes + at, [](unsigned char b) { return b == 0; }))
            start.skipped = "zeros";
        return start;
    }
    return std::nullopt;
}

std::vector<SOggLink> FindFlacLinks(int descriptor, off_t offset) {
    const CMappedFile file(descriptor, offset);
    const unsigned char* bytes = file.Data();
    const std::size_t size = file.Size();
    std::vector<SOggLink> links;
    const std::size_t first = std::min(Id3v2Length(bytes, size), size);
    // The marker, then the stream information block (of 34 bytes) that every stream begins with.
    const auto starts = [&](std::size_t at) {
        return at + 8 <= size && std::memcmp(bytes + at, "fLaC", 4) == 0 &&
               (bytes[at + 4] & 0x7F) == 0 && bytes[at + 5] == 0 && bytes[at + 6] == 0 &&
               bytes[at + 7] == 34;
    };
    if (!starts(first))
        return links;
    links.push_back({0, size});
    for (std::size_t at = first + 4; at + 8 <= size;) {
        const void* next = memmem(bytes + at, size - at, "fLaC", 4);
        if (!next)
            break;
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(next) - bytes);
        if (starts(at)) {
            links.back().end = at;
            links.push_back({at, size});
        }
        at += 4;
    }
    return links;
}

} // namespace Tovik::Host
