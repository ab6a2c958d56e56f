#pragma once

#include "core/CharString.h"

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::Audio::Plugin {

class IAudioPluginDataPath;

// The editor's settings as the plug-in state stores them: the object "GUI" of the state
// document, written into the host's project, preset files, copied states and undo steps.
namespace GUISettingsDocument {

constexpr int kVersion = 1;
constexpr const char* kVersionEntry = "version";
constexpr const char* kUseDefaultEntry = "useDefault";
constexpr const char* kSkinFileEntry = "skinFile";
constexpr const char* kSkinZoomEntry = "skinZoom";
constexpr const char* kChangedEntry = "changedSincePresetLoaded";
constexpr const char* kSkinEntry = "skin";
constexpr const char* kFactorySkinsToken = "%FACTORY_SKINS_PATH%/";
constexpr const char* kUserSkinsToken = "%USER_SKINS_PATH%/";

// A skin path as the editor keeps and stores it: one file, one text. Every way a path enters
// (the menus, the choice dialog, the settings forms, a skin's own choice) goes through it.
Core::CCharString NormalizedSkinPath(const char* path);

// A preset file follows the preset, not the screen: it carries no zoom. Every other document
// (the host's project, a copied state, an undo step, the user default) does.
bool CarriesZoom(const Containers::IConstNamedAttributes* metadata);

// The skin file in a form another machine resolves: a file inside the factory skins folder, or
// else inside the user skins folder, becomes that folder's token followed by the rest; without
// data paths a file inside the data folder becomes relative to it; anything else stays absolute.
// Only a leading folder that ends at a separator counts, so "/mnt/a/Skins/x" or ".../Skins2/x"
// against a folder "/a/Skins/" stays as it is. Forward slashes.
Core::CCharString MakePortableSkinPath(const char* skinFile, const IAudioPluginDataPath* dataPaths,
                                       const char* dataFolder);
// The inverse on the reading machine: a leading token becomes that folder, a relative path is
// made absolute against the data folder. A text that names no file (empty, or a token with
// nothing after it) gives the empty path: a folder is never taken for the skin file.
Core::CCharString ResolvePortableSkinPath(const char* text, const IAudioPluginDataPath* dataPaths,
                                          const char* dataFolder);

} // namespace GUISettingsDocument

} // namespace Tovik::Audio::Plugin
