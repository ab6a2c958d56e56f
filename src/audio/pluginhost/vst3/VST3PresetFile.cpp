#include "audio/pluginhost/vst3/VST3PresetFile.h"

#include "audio/pluginhost/PresetFileWriting.h"
#include "audio/pluginhost/vst3/VST3AudioProcessor.h"
#include "core/files/Files.h"
#include "core/files/SpecialFolders.h"
#include "vst/vst3/MemoryStream.h"
#include "vst/vst3/PresetFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace Tovik::Audio::VST3Host {

static_assert(Steinberg::Vst::PresetFile::kMaxFileSize ==
              static_cast<Steinberg::int64>(PluginHost::kMaxPluginFileSize));

namespace {

Core::CCharString Vst3DefaultPresetFolder() {
    char* folder = nullptr;
    const bool found = System::GetDocumentsFolder(folder) == 0;
    const std::unique_ptr<char[]> owned(folder);
    if (!found)
        return "";
    const std::filesystem::path presets = std::filesystem::path(folder) / "VST3 Presets";
    std::error_code error;
    if (std::filesystem::is_directory(presets, error))
        return presets.string().c_str();
    return folder;
}

class CVst3BoundedStateStream final : public Steinberg::MemoryStream {
public:
    Steinberg::tresult write(void* buffer, Steinberg::int32 numBytes,
                             Steinberg::int32* numBytesWritten) override {
        Steinberg::int64 position = 0;
        if (numBytes > 0 &&
            (tell(&position) != Steinberg::kResultOk ||
             position + numBytes > static_cast<Steinberg::int64>(kMaxVst3StateSize))) {
            if (numBytesWritten != nullptr)
                *numBytesWritten = 0;
            return Steinberg::kOutOfMemory;
        }
        return MemoryStream::write(buffer, numBytes, numBytesWritten);
    }
};

// "VST3", the format version, the class identifier (32 characters) and the chunk list's
// position, little-endian.
constexpr std::size_t kVst3PresetHeaderSize = 48;
constexpr std::size_t kVst3PresetListOffset = 40;

// The whole file when the header is one and its chunk list, read from the file at its place,
// holds a component chunk and only chunks inside the file; 0 otherwise. Nothing of the size the
// file measures is allocated before that.
std::uint64_t Vst3PresetFileLength(const char* path, std::string_view header, std::uint64_t size) {
    if (header.size() < kVst3PresetHeaderSize || header.substr(0, 4) != "VST3")
        return 0;
    std::uint64_t list = 0;
    for (std::size_t i = 0; i < 8; ++i)
        list |= std::uint64_t{static_cast<unsigned char>(header[kVst3PresetListOffset + i])}
                << (8 * i);
    if (list < kVst3PresetHeaderSize || list >= size)
        return 0;
    std::string entries(static_cast<std::size_t>(std::min<std::uint64_t>(
                            size - list, Steinberg::Vst::PresetFile::maxChunkListSize())),
                        '\0');
    const Core::CCharString native = System::ToNativePath(path);
    std::ifstream file(static_cast<const char*>(native), std::ios::binary);
    file.seekg(static_cast<std::streamoff>(list));
    file.read(entries.data(), static_cast<std::streamsize>(entries.size()));
    if (!file)
        return 0;
    return Steinberg::Vst::PresetFile::checkChunkList(entries.data(),
                                                      static_cast<Steinberg::int64>(entries.size()),
                                                      static_cast<Steinberg::int64>(size))
               ? size
               : 0;
}

} // namespace

Steinberg::MemoryStream* NewVst3StateStream() {
    return new CVst3BoundedStateStream;
}

CVST3PresetFile::CVST3PresetFile(const Steinberg::FUID& classId,
                                 Steinberg::Vst::IComponent* component,
                                 Steinberg::Vst::IEditController* controller)
    : m_component(component)
    , m_controller(controller)
    , m_classId(classId)
    , m_defaultFolder(Vst3DefaultPresetFolder()) {}

void CVST3PresetFile::SetGuard(PluginHost::CHostedPluginGuard* guard) noexcept {
    m_guard = guard;
}

void CVST3PresetFile::SetRecordRefusal(PluginHost::CHostedRecordRefusal* refusal) noexcept {
    m_refusal = refusal;
}

void CVST3PresetFile::SetProcessor(CVST3AudioProcessor* processor) noexcept {
    m_processor = processor;
}

void CVST3PresetFile::Detach() noexcept {
    m_component = nullptr;
    m_controller = nullptr;
    m_processor = nullptr;
}

bool CVST3PresetFile::Load(const char* path) {
    if (m_component == nullptr || path == nullptr || *path == '\0')
        return false;
    // Read whole through the bounded reader: a pipe, a device or a folder is refused without
    // waiting on it, and nothing larger than a preset may be is read.
    // The header first: a file that is no preset of the layout is read no further.
    std::string content;
    const auto length = [path](std::string_view header, std::uint64_t size) {
        return Vst3PresetFileLength(path, header, size);
    };
    if (System::ReadRegularFileByHeader(path, PluginHost::kMaxPluginFileSize, kVst3PresetHeaderSize,
                                        length, content) != 0)
        return false;
    return LoadFromMemory(content.data(), content.size());
}

bool CVST3PresetFile::LoadFromMemory(const void* data, std::size_t size) {
    if (m_component == nullptr || data == nullptr)
        return false;
    auto* stream =
        new Steinberg::MemoryStream(const_cast<void*>(data), static_cast<Steinberg::TSize>(size));
    bool componentStateless = false;
    const bool loaded =
        PluginHost::CallHosted(m_guard, PluginHost::EHostedCall::kStateSet, false, [&] {
            return Steinberg::Vst::PresetFile::loadPreset(
                stream, m_classId, m_component, m_controller, nullptr, 0, &componentStateless);
        });
    stream->release();
    if (loaded && m_processor != nullptr)
        m_processor->TakeStateValues(componentStateless);
    if (loaded && m_refusal != nullptr)
        m_refusal->OnUserChange();
    return loaded;
}

bool CVST3PresetFile::Save(const char* path) {
    if (m_component == nullptr || path == nullptr || *path == '\0')
        return false;
    // The plug-in gives its state before the file is touched: a plug-in that fails leaves the
    // previous preset where it was. An edit the component has not had yet is in it.
    if (m_processor != nullptr)
        m_processor->DeliverPendingChanges();
    Steinberg::MemoryStream* stream = NewVst3StateStream();
    const bool saved = PluginHost::CallHosted(m_guard, PluginHost::EHostedCall::kStateGet, false,
                                              [&] {
                                                  return Steinberg::Vst::PresetFile::savePreset(
                                                      stream, m_classId, m_component, m_controller);
                                              }) &&
                       PluginHost::WritePresetFileAtomically(
                           stream->getData(), static_cast<std::size_t>(stream->getSize()), path);
    stream->release();
    return saved;
}

} // namespace Tovik::Audio::VST3Host
