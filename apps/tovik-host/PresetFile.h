#pragma once

#include <string>
#include <vector>

namespace Tovik::Host {

class CHostSession;

// Preset files are the plug-in's own: the host asks the plug-in to load or save one, the way the
// plug-in's preset menu does, so a load keeps the parameters the plug-in locks against presets.

// Loads the preset file at path. Throws CHostError (EExitStatus::kState) naming the file when it
// cannot be read, is empty or binary, or the plug-in refuses it.
void LoadPresetFile(CHostSession& session, const std::string& path);

// Has the plug-in save its preset document for the current settings at path. Throws CHostError
// (EExitStatus::kOutput) naming what (the option, for the message) when the plug-in does not.
void SavePresetFile(CHostSession& session, const std::string& path, const std::string& what);

// A factory preset as the presets command lists it.
struct SFactoryPreset {
    std::string name; // the file's name without ".preset", below its folder ("Mode/Name")
    std::string path;
};

// The folder where the plug-in library looks for its factory presets: beside the library, in
// "<name without extension> data/Presets".
std::string FactoryPresetsFolder(const std::string& libraryPath);

// The ".preset" files in the folder and its subfolders, sorted by name; none when it is missing.
std::vector<SFactoryPreset> ListFactoryPresets(const std::string& folder);

} // namespace Tovik::Host
