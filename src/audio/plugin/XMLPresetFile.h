#pragma once

#include "audio/plugin/PresetsManager.h"
#include "core/CharString.h"

namespace Tovik::Audio::Plugin {

// The instance that reads a preset file into its state (the plug-in internals).
class IPresetFileLoader {
public:
    // Reads the file with the applicative context (null: "Preset"); row is the preset's combined
    // index, or -1 when the file is in no list. False when the file cannot be read.
    virtual bool LoadPresetFile(const char* path, const char* context, int row) = 0;
    virtual ~IPresetFileLoader() = default;
};

// A ".preset" file of a preset list: its full path, its name (the file name without extension)
// and its combined index. Loading goes through the owner. One thread at a time (the owner's
// presets lock guards the lists that hold it).
class CXMLPresetFile : public virtual IPreset {
public:
    CXMLPresetFile() = default;

    const char* GetName() const override { return m_name; }
    bool Load() override { return Load(nullptr); }
    // With the given context; null means "Preset". False without an owner.
    bool Load(const char* context);

    void SetOwner(IPresetFileLoader* owner) { m_owner = owner; }
    const char* GetPath() const { return m_path; }
    int GetIndex() const { return m_index; }
    // Stores the index and the path; the name becomes the path's file name up to its last '.'.
    void SetPath(int index, const char* path);

private:
    Core::CCharString m_path;
    Core::CCharString m_name;
    int m_index = -1;
    IPresetFileLoader* m_owner = nullptr;
};

} // namespace Tovik::Audio::Plugin
