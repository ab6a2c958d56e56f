#pragma once

#include "audio/pluginhost/HostedPluginMessages.h"
#include "audio/pluginhost/PresetFileWriting.h"
#include "audio/pluginhost/vst/VSTCheckedCounts.h"
#include "core/CharString.h"
#include "core/files/FileLoader.h"

#include <cstddef>
#include <string>

struct AEffect;

namespace Tovik::Audio::VSTHost {

// A hosted VST2 plug-in's programs in program files (".fxp") and bank files (".fxb"), in the
// published big-endian layouts: regular (names and parameter values) or opaque (the plug-in's
// own chunk) as the plug-in's flags say. Files of other plug-ins are applied as they stand (the
// layouts carry an identifier, which is not compared).
//
// Reading never goes past a file's bytes, and a file that breaks the layout is refused before
// anything is applied; names reach the plug-in terminated, and at most the plug-in's checked
// counts of values and programs are applied. Saving writes a temporary file beside the target and
// renames it over the target only once every byte is written, so a failed save leaves the
// previous file as it was.
//
// Ownership: borrows the effect, which outlives the object. Threads: the plug-in's GUI thread.
class CVSTPresetFile : public virtual System::IFileLoader, public virtual System::IFileSaver {
public:
    // The largest chunk read or written (an opaque file holds its header besides).
    static constexpr std::size_t kMaxFileSize = PluginHost::kMaxPluginFileSize;
    // The largest file of names and values read: far more than any plug-in's programs take,
    // far less than a chunk may be.
    static constexpr std::size_t kMaxRegularFileSize = std::size_t{16} << 20;

    // counts: the plug-in's counts as the host checked them; files are sized and applied by
    // them, whatever the plug-in's AEffect says later.
    CVSTPresetFile(AEffect* effect, const SVstCheckedCounts& counts);
    ~CVSTPresetFile() override = default;
    CVSTPresetFile(const CVSTPresetFile&) = delete;
    CVSTPresetFile& operator=(const CVSTPresetFile&) = delete;

    // "*.fxp;*.fxb" for both.
    const char* GetFileFilter() override;
    // The user's documents folder.
    const char* GetDefaultFolder() override;
    // Reads the header alone until it is one of the layouts, then what it says the file holds:
    // another file, or one stating more than its layout's bound (kMaxRegularFileSize for names
    // and values, kMaxFileSize for a chunk), is refused having been read no further.
    bool Load(const char* path) override;
    // A path ending exactly in ".fxb" gets a bank, any other a program.
    bool Save(const char* path) override;

    // The whole file's bytes; true when they were applied.
    bool LoadFromMemory(const unsigned char* data, std::size_t size);
    // The file's bytes for a program or a bank; false (nothing to write) when the plug-in's
    // chunk is unusable, the file would be larger than kMaxFileSize (known from the counts
    // before anything is built), or the plug-in has cleared its value functions.
    bool SaveToMemory(bool program, std::string& out);
    // What an applied file tells of the plug-in's refused record: the user changed the plug-in
    // (null: nothing).
    void SetRecordRefusal(PluginHost::CHostedRecordRefusal* refusal) noexcept {
        m_refusal = refusal;
    }

private:
    bool ApplyFile(const unsigned char* data, std::size_t size);
    // A record already checked to hold `values` values inside the data.
    void ReadProgramRecord(const unsigned char* record, int values);
    void WriteProgramRecord(std::string& out);
    bool HasValueFunctions() const;

    AEffect* m_effect;
    int m_params;
    int m_programs;
    Core::CCharString m_defaultFolder;
    PluginHost::CHostedRecordRefusal* m_refusal = nullptr;
};

} // namespace Tovik::Audio::VSTHost
