#include "audio/pluginhost/vst/VSTPresetFile.h"

#include "audio/pluginhost/PresetFileWriting.h"
#include "audio/pluginhost/vst/VSTCalls.h"

#include "core/files/Files.h"
#include "core/files/SpecialFolders.h"
#include "vst/Vst2.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace Tovik::Audio::VSTHost {
namespace {

constexpr char kPresetFileFilter[] = "*.fxp;*.fxb";
// Offsets and sizes of the published layouts.
constexpr std::size_t kPresetHeaderSize = 28; // up to the program name or the reserved bytes
constexpr std::size_t kPresetNameOffset = 28;
constexpr std::size_t kPresetNameSize = 28;
constexpr std::size_t kProgramValuesOffset = 56; // also an opaque program's chunk size
constexpr std::size_t kBankHeaderSize = 156;     // also an opaque bank's chunk size
// What effGetProgramName may write: hosts hand plug-ins buffers of this size.
constexpr std::size_t kPluginNameBufferSize = 96;

// Every field is big-endian whatever the machine; composed byte by byte, never through a cast.
std::uint32_t ReadPresetUInt32(const unsigned char* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) |
           (std::uint32_t{at[2]} << 8) | std::uint32_t{at[3]};
}

void AppendPresetUInt32(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

void AppendPresetInt32(std::string& out, std::int32_t value) {
    AppendPresetUInt32(out, static_cast<std::uint32_t>(value));
}

void AppendPresetFloat(std::string& out, float value) {
    AppendPresetUInt32(out, std::bit_cast<std::uint32_t>(value));
}

void AppendPresetMagic(std::string& out, const char (&magic)[5]) {
    out.append(magic, 4);
}

// The bytes of a file with the checks every read makes: a field is read only when it lies
// wholly inside the data (offsets computed in 64 bits, so no sum wraps).
class CPresetBytes {
public:
    CPresetBytes(const unsigned char* data, std::size_t size)
        : m_data(data)
        , m_size(size) {}

    bool Holds(std::uint64_t offset, std::uint64_t length) const {
        return offset <= m_size && length <= m_size - offset;
    }
    bool Int32(std::uint64_t offset, std::int32_t& value) const {
        if (!Holds(offset, 4))
            return false;
        value = static_cast<std::int32_t>(ReadPresetUInt32(m_data + offset));
        return true;
    }
    // The magic in its own order or reversed, as some writers store it.
    bool HasMagic(std::uint64_t offset, const char (&magic)[5]) const {
        if (!Holds(offset, 4))
            return false;
        const unsigned char* at = m_data + offset;
        bool forward = true;
        bool reversed = true;
        for (int i = 0; i < 4; ++i) {
            forward = forward && at[i] == static_cast<unsigned char>(magic[i]);
            reversed = reversed && at[i] == static_cast<unsigned char>(magic[3 - i]);
        }
        return forward || reversed;
    }
    const unsigned char* At(std::uint64_t offset) const { return m_data + offset; }

private:
    const unsigned char* m_data;
    std::size_t m_size;
};

// A regular program record at offset with exactly `values` values, wholly inside the data.
bool IsPresetProgramRecord(const CPresetBytes& bytes, std::uint64_t offset, std::int32_t values) {
    std::int32_t count = 0;
    return bytes.HasMagic(offset, "CcnK") && bytes.HasMagic(offset + 8, "FxCk") &&
           bytes.Int32(offset + 24, count) && count == values && values >= 0 &&
           bytes.Holds(offset, kProgramValuesOffset + 4 * std::uint64_t(values));
}

// The bytes a file holds by what its header states (program and bank records, or the opaque
// chunk after its size field), 0 when the header is no header of the layouts or states more
// than the bound of its layout. The header needs kPresetLengthHeaderSize bytes at most.
constexpr std::size_t kPresetLengthHeaderSize = kBankHeaderSize + 28;
std::uint64_t PresetFileLength(const CPresetBytes& bytes) {
    std::int32_t count = 0;
    if (!bytes.HasMagic(0, "CcnK") || !bytes.Int32(24, count) || count < 0)
        return 0;
    const auto opaque = [&](std::uint64_t sizeOffset) -> std::uint64_t {
        std::int32_t chunkSize = 0;
        if (!bytes.Int32(sizeOffset, chunkSize) || chunkSize < 0 ||
            static_cast<std::uint64_t>(chunkSize) > CVSTPresetFile::kMaxFileSize)
            return 0;
        return sizeOffset + 4 + static_cast<std::uint64_t>(chunkSize);
    };
    std::uint64_t length = 0;
    if (bytes.HasMagic(8, "FPCh"))
        return opaque(kProgramValuesOffset);
    if (bytes.HasMagic(8, "FBCh"))
        return opaque(kBankHeaderSize);
    if (bytes.HasMagic(8, "FxCk")) {
        length = kProgramValuesOffset + 4 * std::uint64_t(count);
    } else if (bytes.HasMagic(8, "FxBk")) {
        std::int32_t values = 0;
        if (count > 0 && (!bytes.Int32(kBankHeaderSize + 24, values) || values < 0))
            return 0;
        length = kBankHeaderSize +
                 std::uint64_t(count) * (kProgramValuesOffset + 4 * std::uint64_t(values));
    }
    return length <= CVSTPresetFile::kMaxRegularFileSize ? length : 0;
}

// The header every layout starts with; the byte size field is written 0, as readers ignore it.
void AppendPresetHeader(std::string& out, const char (&format)[5], const AEffect& effect,
                        std::int32_t count) {
    AppendPresetMagic(out, "CcnK");
    AppendPresetInt32(out, 0);
    AppendPresetMagic(out, format);
    AppendPresetInt32(out, 1);
    AppendPresetInt32(out, effect.uniqueID);
    AppendPresetInt32(out, effect.version);
    AppendPresetInt32(out, count);
}

// The current program's name: at most 27 characters and zeros to fill the field.
void AppendPresetProgramName(std::string& out, AEffect& effect) {
    char name[kPluginNameBufferSize] = {};
    VstDispatch(&effect, effGetProgramName, 0, 0, name);
    name[kPresetNameSize - 1] = '\0';
    const std::size_t length = std::strlen(name);
    out.append(name, length);
    out.append(kPresetNameSize - length, '\0');
}

} // namespace

CVSTPresetFile::CVSTPresetFile(AEffect* effect, const SVstCheckedCounts& counts)
    : m_effect(effect)
    , m_params(std::max(counts.params, 0))
    , m_programs(std::max(counts.programs, 0)) {}

bool CVSTPresetFile::HasValueFunctions() const {
    return m_effect->getParameter != nullptr && m_effect->setParameter != nullptr;
}

const char* CVSTPresetFile::GetFileFilter() {
    return kPresetFileFilter;
}

const char* CVSTPresetFile::GetDefaultFolder() {
    char* folder = nullptr;
    const bool found = System::GetDocumentsFolder(folder) == 0;
    const std::unique_ptr<char[]> owned(folder);
    if (found) {
        m_defaultFolder = folder;
    } else {
        // The documents folder cannot be made: the folder it would be in.
        const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
        const char* home = std::getenv("HOME");
        m_defaultFolder = documents != nullptr && *documents != '\0'
                              ? std::filesystem::path(documents).parent_path().string().c_str()
                              : (home != nullptr ? home : "");
    }
    return m_defaultFolder;
}

bool CVSTPresetFile::Load(const char* path) {
    if (path == nullptr || *path == '\0')
        return false;
    // Only the header is read before the file is known to be one of the layouts, and then only
    // what the header says the file holds.
    std::string content;
    const auto lengthOf = [](std::string_view header, std::uint64_t) {
        return PresetFileLength(
            CPresetBytes(reinterpret_cast<const unsigned char*>(header.data()), header.size()));
    };
    if (System::ReadRegularFileByHeader(path, kMaxFileSize + kPresetLengthHeaderSize,
                                        kPresetLengthHeaderSize, lengthOf, content) != 0 ||
        content.empty())
        return false;
    return LoadFromMemory(reinterpret_cast<const unsigned char*>(content.data()), content.size());
}

bool CVSTPresetFile::LoadFromMemory(const unsigned char* data, std::size_t size) {
    const bool loaded = ApplyFile(data, size);
    if (loaded && m_refusal != nullptr)
        m_refusal->OnUserChange();
    return loaded;
}

bool CVSTPresetFile::ApplyFile(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size < kPresetHeaderSize)
        return false;
    const CPresetBytes bytes(data, size);
    std::int32_t version = 0;
    if (!bytes.HasMagic(0, "CcnK") || !bytes.Int32(12, version) || version > 1)
        return false;
    AEffect& effect = *m_effect;
    // A plug-in that cleared its value functions since it was made takes no file.
    if (!HasValueFunctions())
        return false;

    if (bytes.HasMagic(8, "FxCk")) {
        std::int32_t values = 0;
        if (!bytes.Int32(24, values) || !IsPresetProgramRecord(bytes, 0, values))
            return false;
        ReadProgramRecord(data, values);
        return true;
    }
    if (bytes.HasMagic(8, "FPCh") || bytes.HasMagic(8, "FBCh")) {
        const bool program = bytes.HasMagic(8, "FPCh");
        const std::uint64_t sizeOffset = program ? kProgramValuesOffset : kBankHeaderSize;
        std::int32_t chunkSize = 0;
        if (!bytes.Int32(sizeOffset, chunkSize) || chunkSize < 0 ||
            !bytes.Holds(sizeOffset + 4, static_cast<std::uint64_t>(chunkSize)))
            return false;
        VstDispatch(&effect, effSetChunk, program ? 1 : 0, chunkSize,
                    const_cast<unsigned char*>(bytes.At(sizeOffset + 4)));
        if (program) {
            char name[kPresetNameSize + 1] = {};
            std::memcpy(name, data + kPresetNameOffset, kPresetNameSize);
            VstDispatch(&effect, effSetProgramName, 0, 0, name);
        }
        return true;
    }
    if (!bytes.HasMagic(8, "FxBk"))
        return false;

    // The whole bank is checked before a program changes: every record inside the data and of
    // the first record's length.
    std::int32_t programs = 0;
    if (!bytes.Int32(24, programs) || programs < 0)
        return false;
    std::int32_t values = 0;
    if (programs > 0 && !bytes.Int32(kBankHeaderSize + 24, values))
        return false;
    const std::uint64_t recordSize = kProgramValuesOffset + 4 * std::uint64_t(std::max(values, 0));
    for (std::int32_t i = 0; i < programs; ++i)
        if (!IsPresetProgramRecord(bytes, kBankHeaderSize + std::uint64_t(i) * recordSize, values))
            return false;

    const auto current = static_cast<std::int32_t>(VstDispatch(&effect, effGetProgram));
    // Programs the plug-in does not have are dropped.
    const std::int32_t applied = std::min(programs, m_programs);
    auto record = [&](std::int32_t i) {
        return data + kBankHeaderSize + std::uint64_t(i) * recordSize;
    };
    for (std::int32_t i = 0; i < applied; ++i) {
        if (i == current)
            continue;
        VstDispatch(&effect, effSetProgram, 0, i);
        ReadProgramRecord(record(i), values);
    }
    // The current program last, so that the plug-in ends on it with its values from the file.
    if (programs > 0) {
        VstDispatch(&effect, effSetProgram, 0, current);
        if (current >= 0 && current < applied)
            ReadProgramRecord(record(current), values);
    }
    return true;
}

void CVSTPresetFile::ReadProgramRecord(const unsigned char* record, int values) {
    AEffect& effect = *m_effect;
    // The field need not end in a zero.
    char name[kPresetNameSize + 1] = {};
    std::memcpy(name, record + kPresetNameOffset, kPresetNameSize);
    VstDispatch(&effect, effSetProgramName, 0, 0, name);
    // Values beyond the plug-in's parameters have nowhere to go.
    const int count = std::min(values, m_params);
    for (int i = 0; i < count; ++i)
        VstSetParameter(
            &effect, i,
            std::bit_cast<float>(ReadPresetUInt32(record + kProgramValuesOffset + 4 * i)));
}

void CVSTPresetFile::WriteProgramRecord(std::string& out) {
    AEffect& effect = *m_effect;
    const std::int32_t values = m_params;
    AppendPresetHeader(out, "FxCk", effect, values);
    AppendPresetProgramName(out, effect);
    for (std::int32_t i = 0; i < values; ++i)
        AppendPresetFloat(out, VstGetParameter(&effect, i));
}

bool CVSTPresetFile::Save(const char* path) {
    if (path == nullptr || *path == '\0')
        return false;
    const std::string_view text(path);
    const std::size_t dot = text.rfind('.');
    const bool program = dot == std::string_view::npos || text.substr(dot) != ".fxb";
    std::string bytes;
    return SaveToMemory(program, bytes) &&
           PluginHost::WritePresetFileAtomically(bytes.data(), bytes.size(), path);
}

bool CVSTPresetFile::SaveToMemory(bool program, std::string& out) {
    AEffect& effect = *m_effect;
    out.clear();
    if (!HasValueFunctions())
        return false;
    if ((effect.flags & effFlagsProgramChunks) != 0) {
        void* block = nullptr;
        const VstIntPtr chunkSize = VstDispatch(&effect, effGetChunk, program ? 1 : 0, 0, &block);
        // A chunk the plug-in could not give must not replace a good file.
        if (chunkSize < 0 || static_cast<std::uint64_t>(chunkSize) > kMaxFileSize ||
            (block == nullptr && chunkSize > 0))
            return false;
        if (program) {
            AppendPresetHeader(out, "FPCh", effect, m_params);
            AppendPresetProgramName(out, effect);
        } else {
            AppendPresetHeader(out, "FBCh", effect, m_programs);
            out.append(kBankHeaderSize - out.size(), '\0');
        }
        AppendPresetInt32(out, static_cast<std::int32_t>(chunkSize));
        if (chunkSize > 0)
            out.append(static_cast<const char*>(block), static_cast<std::size_t>(chunkSize));
        return true;
    }
    // The whole file's size is known from the counts: one beyond the bound is not built.
    const std::uint64_t record = kProgramValuesOffset + 4 * std::uint64_t(m_params);
    const std::uint64_t size =
        program ? record : kBankHeaderSize + std::uint64_t(m_programs) * record;
    if (size > kMaxFileSize)
        return false;
    out.reserve(static_cast<std::size_t>(size));
    if (program) {
        WriteProgramRecord(out);
        return true;
    }
    const std::int32_t programs = m_programs;
    AppendPresetHeader(out, "FxBk", effect, programs);
    out.append(kBankHeaderSize - out.size(), '\0');
    // Taken before other programs are visited: switching may replace the current one's values.
    std::string saved;
    WriteProgramRecord(saved);
    const auto current = static_cast<std::int32_t>(VstDispatch(&effect, effGetProgram));
    for (std::int32_t i = 0; i < programs; ++i) {
        if (i == current) {
            out += saved;
            continue;
        }
        VstDispatch(&effect, effSetProgram, 0, i);
        WriteProgramRecord(out);
    }
    if (current >= 0)
        VstDispatch(&effect, effSetProgram, 0, current);
    ReadProgramRecord(reinterpret_cast<const unsigned char*>(saved.data()), m_params);
    return true;
}

} // namespace Tovik::Audio::VSTHost
