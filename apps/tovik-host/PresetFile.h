#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Tovik::Host {

class CHostSession;
class CPluginLibrary;

// Preset files are the plug-in's own: the host asks the plug-in to load or save one, the way the
// plug-in's preset menu does, so a load keeps the parameters the plug-in locks against presets.

// Loads the preset file at path and gives its parameter values (PresetValues). Throws CHostError
// (EExitStatus::kState) naming the file when it cannot be read, is empty or binary, holds a value
// that is wrong for its parameter (as CheckPresetValues finds), or the plug-in refuses it. A
// document of another version than the one the host knows, or whose count disagrees with the
// values it holds, is read with a warning on standard error.
std::map<std::size_t, std::string> LoadPresetFile(CHostSession& session, const std::string& path);

// The parameter values of a preset document, the text of each "pN" attribute of its
// "inputParams" element by N; none for bytes that are no such document.
std::map<std::size_t, std::string> PresetValues(const std::vector<char>& bytes);

// Checks every parameter value of a preset document (the "inputParams" element's "p0", "p1", ...,
// in the order of the plug-in's parameters) as strictly as --set: each must be a finite decimal
// number within its parameter's range, or for a choice an entry's number. Throws CHostError
// (EExitStatus::kState) naming the file, the attribute and the parameter. Bytes that are no such
// document are left to the plug-in to judge; a document that names fewer parameters passes.
void CheckPresetValues(CHostSession& session, const std::vector<char>& bytes,
                       const std::string& path);

// Has the plug-in save its preset document for the current settings, named as name (a path:
// its file name counts), and gives the document's bytes. Throws CHostError
// (EExitStatus::kOutput) naming what (the option, for the message) when the plug-in does not.
std::vector<char> SavePresetBytes(CHostSession& session, const std::string& name,
                                  const std::string& what);

// A factory or user preset as the presets command lists it.
struct SFactoryPreset {
    std::string name; // the file's name without ".preset", below its folder ("Mode/Name")
    std::string path;
};

// The folder where the plug-in library looks for its factory presets: beside the library, in
// "<name without extension> data/Presets".
std::string FactoryPresetsFolder(const std::string& libraryPath);

// The folder where the plug-in keeps its user's presets, as the plug-in core lays out its data:
// "<documents>/<maker>/<product>/Presets" with the maker and the first package name the library
// describes (the plug-in creates it when it loads); "" when the user has no documents folder.
std::string UserPresetsFolder(const CPluginLibrary& library);

// The ".preset" files in the folder and its subfolders, sorted by name; none when it is missing.
std::vector<SFactoryPreset> ListFactoryPresets(const std::string& folder);

// The preset file that --preset names, as an absolute path: a file at that path, else a preset
// of that name ("Manual Wah") in the factory folder, else in the user folder. Throws CHostError
// (EExitStatus::kState) when there is none.
std::string FindPresetFile(const std::string& given, const std::string& factoryFolder,
                           const std::string& userFolder);

} // namespace Tovik::Host
