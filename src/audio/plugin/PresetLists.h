#pragma once

#include "audio/plugin/PresetsManager.h"
#include "audio/plugin/XMLPresetFile.h"
#include "core/CharString.h"
#include "core/MTEventProvider.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Tovik::Core {
class ILock;
} // namespace Tovik::Core

namespace Tovik::Audio::Plugin {

// The preset side of a plug-in instance: the factory and user preset lists read from ".preset"
// files, their folder trees, the user banks, the current preset, bank, program name and preset
// file path, and the stepping through presets and banks. Loading a preset goes through the owner
// (IPresetFileLoader), which reads the file into the instance's state.
//
// Combined index: factory presets 0 to F-1, then user presets F to F+U-1. Bank 0 is the factory
// list; user bank k >= 1 runs from bank start k-1 up to the next bank start (or F+U). Every
// top-level user sub-folder starts a bank, and so do the top-level files; an empty sub-folder
// gives an empty bank (its start equals the next one), which keeps the bank numbers of MIDI bank
// selects stable.
//
// Scanning never follows a symbolic link to a folder (a link cannot make the scan loop or list a
// tree twice) and goes at most kMaxScanDepth folders deep.
//
// Ownership: owns the preset objects and folder trees; the lock and the owner are borrowed and
// outlive this object. Threads: every operation takes the lock (recursive) around the lists and
// texts, and never holds it while the owner loads a file, so the owner may take its own locks.
// GetCurrentProgram and GetCurrentBank read atomics without the lock. Not for the audio thread.
class CPresetLists {
public:
    static constexpr int kMaxScanDepth = 16;

    CPresetLists(IPresetFileLoader& owner, Core::ILock& lock);
    ~CPresetLists();

    CPresetLists(const CPresetLists&) = delete;
    CPresetLists& operator=(const CPresetLists&) = delete;

    // Reads the factory presets folder once, at construction of the instance.
    void ScanFactoryPresets(const char* folder);
    // Rescans the user presets folder, picks the default preset, then follows the current path.
    void ReloadUserPresets(const char* folder);

    const IPresets& GetFactoryPresets() const { return m_factoryView; }
    const IPresets& GetUserPresets() const { return m_userView; }
    const CPresetFolder& GetFactoryFolder() const { return m_factoryFolder; }
    const CPresetFolder& GetUserFolder() const { return m_userFolder; }
    int GetFactoryCount() const;
    int GetUserCount() const;
    // The combined index of the first preset of each user bank, in bank order.
    std::vector<int> GetUserBankStarts() const;
    // The user preset "Default" directly in the user folder, else the last factory "Default".
    CXMLPresetFile* GetDefaultPreset() const { return m_defaultPreset; }
    // 1 when the last factory preset named "Default" lies in a folder whose path below the
    // factory folder starts with "Factory", else 0.
    int FindFactoryDefaultMode() const;

    // -1 outside the lists, 0 for a factory preset, else the user bank of the preset.
    int BankOf(int index) const;

    // Makes the preset at that index current and names the program after it; notifies.
    void SetCurrentPreset(int index);
    // Finds the listed preset whose path is the current preset file path; notifies.
    void UpdateCurrentPreset();
    // Loads the preset at the index, wrapping past either end; with no preset there, only makes
    // the index current.
    void LoadPreset(int index);
    // Loads the preset at the index only while it still bears that name: no wrapping, and
    // nothing loaded (false) for an index a rescan moved or removed.
    bool LoadListedPreset(int index, const char* name);
    // Hands the lists, folders and current index to the reader under the lock.
    void ReadLists(IPresetListsReader& reader) const;
    void SelectNextPrevPreset(int from, int step, bool cycleInBank);
    // Steps through the banks (bank 0, the factory list, counts as one): loads the first preset
    // of the target bank, skipping banks that start at from; stops at the first or last bank.
    void SelectNextPrevBank(int from, int step);

    int GetCurrentProgram() const { return m_currentProgram.load(); }
    int GetCurrentBank() const { return m_currentBank.load(); }
    Core::CCharString GetProgramName() const;
    void SetProgramName(const char* name);
    Core::CCharString GetCurrentPresetFilePath() const;
    void SetCurrentPresetFilePath(const char* path);
    Core::CCharString GetInitPresetFilePath() const;
    void SetInitPresetFilePath(const char* path);
    Core::IEventProvider& GetProgramChangedEvent() { return m_programChanged; }
    void NotifyProgramChanged() { m_programChanged.Notify(); }

private:
    using PresetArray = std::vector<std::unique_ptr<CXMLPresetFile>>;

    // A list of presets seen as IPresets.
    class CPresetsView : public virtual IPresets {
    public:
        explicit CPresetsView(const PresetArray& presets)
            : m_presets(presets) {}
        int GetCount() const override { return static_cast<int>(m_presets.size()); }
        const IPreset* GetItem(int index) const override { return m_presets[index].get(); }
        IPreset* GetItem(int index) override { return m_presets[index].get(); }

    private:
        const PresetArray& m_presets;
    };

    int ScanFolder(const char* path, CPresetFolder& node, PresetArray& presets, int firstIndex,
                   std::vector<int>* bankStarts, int depth);
    // The preset at the combined index, or null.
    CXMLPresetFile* At(int index) const;
    // The owner reads the file with the lists unlocked; the path is taken under the lock.
    bool LoadPresetPath(const Core::CCharString& path, int index);

    IPresetFileLoader& m_owner;
    Core::ILock& m_lock;
    PresetArray m_factoryPresets;
    PresetArray m_userPresets;
    CPresetsView m_factoryView{m_factoryPresets};
    CPresetsView m_userView{m_userPresets};
    CPresetFolder m_factoryFolder{"Factory Presets"};
    CPresetFolder m_userFolder{"User Presets"};
    Core::CCharString m_factoryFolderPath;
    Core::CCharString m_userFolderPath;
    std::vector<int> m_userBankStarts;
    CXMLPresetFile* m_defaultPreset = nullptr;
    std::atomic<int> m_currentProgram{-1};
    std::atomic<int> m_currentBank{-1};
    Core::CCharString m_programName{"Default Settings"};
    Core::CCharString m_currentPresetFilePath;
    Core::CCharString m_initPresetFilePath;
    System::CMTEventProvider m_programChanged;
};

} // namespace Tovik::Audio::Plugin
