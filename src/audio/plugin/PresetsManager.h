#pragma once

#include "core/ContainerInterfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace Tovik::Core {
class IEventProvider;
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::Audio::Plugin {

// What the instance's last read of a preset or state reported: a warning for each value that the
// document held and that could not be stored as it was. Each read starts the report anew. Any
// thread but the audio thread.
class IPresetsMessages {
public:
    // Moves the messages into the log, in their order, and forgets them.
    virtual void TakePresetsMessages(Core::IMessageLog& into) = 0;
    virtual ~IPresetsMessages() = default;
};

// One entry of a preset list: its name and a way to load it into the instance that listed it.
class IPreset {
public:
    virtual const char* GetName() const = 0;
    // Loads the preset with the context "Preset"; false when its file cannot be read.
    virtual bool Load() = 0;
    virtual ~IPreset() = default;
};

using IPresets = Containers::IVector<IPreset>;

// A folder of a preset tree, for menus: its name, its sub-folders and the indices (into its
// list's preset array) of the presets found directly in it, all in scan order. Owns its
// sub-folders. One thread at a time (the owner's presets lock guards it).
class CPresetFolder {
public:
    explicit CPresetFolder(const char* name = "")
        : m_name(name ? name : "") {}

    const char* GetName() const { return m_name.c_str(); }
    int GetFolderCount() const { return static_cast<int>(m_folders.size()); }
    const CPresetFolder& GetFolder(int index) const { return *m_folders[index]; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    int GetItem(int index) const { return m_items[index]; }

    CPresetFolder& AddFolder(const char* name) {
        return *m_folders.emplace_back(std::make_unique<CPresetFolder>(name));
    }
    void AddItem(int item) { m_items.push_back(item); }
    // Forgets the sub-folders and items; the name stays.
    void Clear() {
        m_folders.clear();
        m_items.clear();
    }

private:
    std::string m_name;
    std::vector<std::unique_ptr<CPresetFolder>> m_folders;
    std::vector<int> m_items;
};

// Reads the lists, folders and current combined index of a presets manager in one go, while the
// manager holds its presets lock: nothing read may be kept past the call.
class IPresetListsReader {
public:
    virtual void ReadPresetLists(const IPresets& factory, const CPresetFolder& factoryFolder,
                                 const IPresets& user, const CPresetFolder& userFolder,
                                 int current) = 0;

protected:
    ~IPresetListsReader() = default;
};

// What a plug-in instance offers on presets and programs: the factory and user lists (combined
// index: factory presets first, then user presets), the current preset and program name, stepping
// through presets and banks, preset files and the user's default preset.
//
// Threads: the editor's, the host's main thread or the instance's message-loop thread; the
// instance guards its lists with its presets lock. Texts returned as char* are new[] copies that
// the caller frees with delete[]. Not for the audio thread.
class IPresetsManager {
public:
    virtual const IPresets& GetFactoryPresets() const = 0;
    virtual const CPresetFolder& GetFactoryPresetsFolder() const = 0;
    virtual const IPresets& GetUserPresets() const = 0;
    virtual const CPresetFolder& GetUserPresetsFolder() const = 0;
    virtual void ReloadUserPresets() = 0;
    virtual char* GetProgramName() const = 0;
    virtual char* GetCurrentPresetFilePath() const = 0;
    // The combined index of the current preset; -1 when the state came from no listed preset.
    virtual int GetCurrentPreset() const = 0;
    virtual void SelectPreviousPreset() = 0;
    virtual void SelectNextPreset() = 0;
    virtual Core::IEventProvider& GetProgramChangedEvent() = 0;
    virtual void SetCurrentPresetFilePath(const char* path) = 0;
    // The context may be null (a preset file, or the user's default preset by its path).
    virtual bool SavePresetFile(const char* path, const char* context) = 0;
    virtual bool LoadPresetFile(const char* path, const char* context) = 0;
    virtual bool SaveUserDefaultPreset() = 0;
    // Loads the default preset, or resets the inputs to their defaults when there is none.
    virtual bool LoadInitPreset() = 0;
    virtual void DeleteUserDefaultPreset() = 0;
    // The lists as one consistent reading: a rescan on another thread waits until it returns.
    virtual void ReadPresetLists(IPresetListsReader& reader) const = 0;
    // Loads the listed preset at the combined index only while that index still names a preset
    // of that name (a rescan may have moved it); false when it does not or the file cannot be
    // read.
    virtual bool LoadListedPreset(int index, const char* name) = 0;
    virtual ~IPresetsManager() = default;
};

} // namespace Tovik::Audio::Plugin
