#pragma once

#include "audio/pluginhost/HostedPluginMessages.h"
#include "audio/pluginhost/PluginCallGuard.h"
#include "audio/pluginhost/PresetFileWriting.h"
#include "core/CharString.h"
#include "core/files/FileLoader.h"
#include "vst/vst3/Controller.h"
#include "vst/vst3/FUID.h"

#include <cstddef>

namespace Steinberg {
class MemoryStream;
}

namespace Tovik::Audio::VST3Host {

class CVST3AudioProcessor;

// The largest state a plug-in may write into a stream of the host, and the largest preset file.
inline constexpr std::size_t kMaxVst3StateSize = PluginHost::kMaxPluginFileSize;

// A new growable stream (one reference for the caller) that receives a plug-in's state: it grows
// to at most kMaxVst3StateSize, and a write beyond fails, so a plug-in that writes without end
// cannot exhaust the memory.
Steinberg::MemoryStream* NewVst3StateStream();

// A hosted VST3 plug-in's state in the format's preset files (".vstpreset"): the component's
// state and, with an edit controller, the controller's. A file of another class, or one that
// breaks the layout, is refused before anything reaches the plug-in. Saving writes a temporary
// file beside the target and renames it over the target only once the plug-in gave its state
// and every byte was written, so a failed save leaves the previous file as it was.
//
// Ownership: borrows the component and the controller from the plug-in adapter, which calls
// Detach before it releases them. Threads: the plug-in's GUI thread.
class CVST3PresetFile : public virtual System::IFileLoader, public virtual System::IFileSaver {
public:
    CVST3PresetFile(const Steinberg::FUID& classId, Steinberg::Vst::IComponent* component,
                    Steinberg::Vst::IEditController* controller);
    ~CVST3PresetFile() override = default;
    CVST3PresetFile(const CVST3PresetFile&) = delete;
    CVST3PresetFile& operator=(const CVST3PresetFile&) = delete;

    const char* GetFileFilter() override { return "*.vstpreset"; }
    // "VST3 Presets" in the user's documents when that folder exists, else the documents folder.
    const char* GetDefaultFolder() override { return m_defaultFolder; }
    // Reads the file whole through the bounded regular-file reader: a pipe, a device, a folder
    // or a file beyond kMaxPluginFileSize is refused at once, and a file whose header is no
    // preset header (or whose chunk list lies outside it) having read the header alone.
    bool Load(const char* path) override;
    bool Save(const char* path) override;

    // The file's bytes; true when they were applied.
    bool LoadFromMemory(const void* data, std::size_t size);

    // Forgets the plug-in; Load and Save answer false from then on.
    void Detach() noexcept;
    // The plug-in's guard, through which loading and saving call the plug-in (null: none).
    void SetGuard(PluginHost::CHostedPluginGuard* guard) noexcept;
    // What a loaded preset tells of the plug-in's refused record: the user changed the plug-in
    // (null: nothing).
    void SetRecordRefusal(PluginHost::CHostedRecordRefusal* refusal) noexcept;
    // The plug-in's processor, which hands the component its pending changes before a save
    // (null: none). Borrowed until Detach.
    void SetProcessor(CVST3AudioProcessor* processor) noexcept;

private:
    Steinberg::Vst::IComponent* m_component;
    Steinberg::Vst::IEditController* m_controller;
    PluginHost::CHostedPluginGuard* m_guard = nullptr;
    PluginHost::CHostedRecordRefusal* m_refusal = nullptr;
    CVST3AudioProcessor* m_processor = nullptr;
    Steinberg::FUID m_classId;
    Core::CCharString m_defaultFolder;
};

} // namespace Tovik::Audio::VST3Host
