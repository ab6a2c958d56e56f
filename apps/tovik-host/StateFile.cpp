/*
 * Turns a list of chunk records into the bytes of a state file and back, and reads files whole
 * under a size limit. Decoding runs through one CReader, whose position moves forward with each
 * read, so the calls in DecodeState must keep the order in which EncodeState writes the fields.
 * Each failed check throws a CHostError of kState, so a caller gets either the complete list or
 * none of it.
 */
#include "tovik-host/StateFile.h"

#include "tovik-host/HostError.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Tovik::Host {

namespace {

constexpr char kMagic[8] = {'T', 'V', 'K', 'S', 'T', 'A', 'T', 'E'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = sizeof(AAX_SPlugInChunkHeader);

// Lowest byte first whatever the machine's byte order: 300 (0x12C) is stored as 2C 01 00 00.
void PutNumber(std::vector<char>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads the bytes in order; every read checks that the bytes are there.
class CReader {
public:
    CReader(const std::vector<char>& bytes, const std::string& source)
        : m_bytes(bytes)
        , m_source(source) {}

    std::size_t Left() const { return m_bytes.size() - m_at; }
    const char* Take(std::size_t size, const char* what) {
        // Compared with what is left, not as m_at + size, so a huge size cannot wrap around; m_at
        // never passes the end, which keeps Left() from underflowing.
        if (Left() < size)
            Malformed(std::string("it ends inside ") + what);
        const char* at = m_bytes.data() + m_at;
        m_at += size;
        return at;
    }
    std::uint32_t Number(const char* what) {
        const auto* at = reinterpret_cast<const unsigned char*>(Take(4, what));
        // The top byte is widened to unsigned before its shift, as 0x80 or more shifted by 24 does
        // not fit a signed int.
        return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    }
    [[noreturn]] void Malformed(const std::string& problem) const {
        throw CHostError(EExitStatus::kState,
                         "state file " + m_source + " is malformed: " + problem);
    }

private:
    // References only: the bytes and the source name must outlive the reader.
    const std::vector<char>& m_bytes;
    const std::string& m_source;
    std::size_t m_at = 0;
};

} // namespace

std::string ChunkCode(AAX_CTypeID id) {
    std::string code = "'";
    for (const char c : AAX_FourCCText(id)) {
        if (c >= 0x20 && c < 0x7F) {
            code += c;
        } else {
            // Room for a backslash, x, two digits and the closing null. The cast below keeps a
            // negative char from printing as FFFFFFxx.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            code += escaped;
        }
    }
    return code + "'";
}

std::vector<char> EncodeState(const CChunkList& chunks) {
    std::vector<char> bytes(kMagic, kMagic + sizeof kMagic);
    PutNumber(bytes, kVersion);
    PutNumber(bytes, static_cast<std::uint32_t>(chunks.size()));
    for (const AAX_CChunkBuffer& chunk : chunks) {
        // The capacity, not the header's size, sets the length, so bytes past the plug-in's claim
        // are saved too.
        PutNumber(bytes, chunk.DataCapacity());
        const char* record = reinterpret_cast<const char*>(chunk.Record());
        bytes.insert(bytes.end(), record, record + kHeaderSize + chunk.DataCapacity());
    }
    return bytes;
}

CChunkList DecodeState(const std::vector<char>& bytes, const std::string& source) {
    CReader reader(bytes, source);
    if (std::memcmp(reader.Take(sizeof kMagic, "its heading"), kMagic, sizeof kMagic) != 0)
        reader.Malformed("it is not a tovik-host state file");
    if (const std::uint32_t version = reader.Number("its heading"); version != kVersion)
        reader.Malformed("format version " + std::to_string(version) + " is not known");
    const std::uint32_t count = reader.Number("its heading");
    if (count == 0)
        reader.Malformed("it holds no chunk");
    CChunkList chunks;
    // The count is not used to reserve memory: one too large fails at the first record that is not
    // there.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string which = "chunk " + std::to_string(i + 1) + " of " + std::to_string(count);
        const std::uint32_t held = reader.Number(which.c_str());
        AAX_SPlugInChunkHeader header;
        std::memcpy(&header, reader.Take(kHeaderSize, which.c_str()), kHeaderSize);
        const std::string name = "chunk " + ChunkCode(header.id);
        // With 100 bytes held, a size of 80 passes and all 100 are kept; 101 or -1 is refused.
        if (header.size < 0 || static_cast<std::uint32_t>(header.size) > held)
            reader.Malformed(name + " claims " + std::to_string(header.size) +
                             " data bytes but holds " + std::to_string(held));
        for (const std::uint32_t word : header.reserved) {
            if (word != 0)
                reader.Malformed(name + " has bytes in its header's reserved words");
        }
        // Checked before the chunk is allocated, so a false length cannot ask for up to 4 GiB.
        if (reader.Left() < held)
            reader.Malformed(name + " holds " + std::to_string(held) + " data bytes but " +
                             std::to_string(reader.Left()) + " follow");
        AAX_CChunkBuffer& chunk = chunks.emplace_back(held);
        *chunk.Record() = header;
        std::memcpy(AAX_ChunkData(chunk.Record()), reader.Take(held, which.c_str()), held);
    }
    if (reader.Left() != 0)
        reader.Malformed("bytes follow the last chunk");
    return chunks;
}

std::vector<char> ReadWholeFile(const std::string& path, std::size_t limit) {
    auto fail = [&](const std::string& problem) {
        throw CHostError(EExitStatus::kState, "file " + path + " " + problem);
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file)
        fail(std::string("cannot be read: ") + std::strerror(errno));
    std::vector<char> bytes;
    char buffer[65536];
    for (;;) {
        const std::size_t read = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.insert(bytes.end(), buffer, buffer + read);
        // Tested after each block, so memory exceeds the limit by one 64 KiB block of data at
        // most; a file of exactly the limit passes.
        if (bytes.size() > limit)
            fail("is too large");
        if (read < sizeof buffer)
            break;
    }
    // A short read means the end or an error; only ferror tells them apart.
    if (std::ferror(file.get()))
        fail("cannot be read");
    return bytes;
}

} // namespace Tovik::Host
