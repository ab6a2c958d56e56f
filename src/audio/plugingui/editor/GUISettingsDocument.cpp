/*
 * Translates skin file paths between the text the editor keeps and the portable text saved in
 * settings, and decides which saved documents include the zoom. Writing swaps a known skins folder
 * for its token, and reading swaps the token back for the local folder. Both directions try the
 * factory folder before the user folder and fall back to the data folder. The functions share no
 * state, so each result depends on its arguments alone.
 */
#include "audio/plugingui/editor/GUISettingsDocument.h"

#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/PluginStateDocument.h"
#include "core/files/Path.h"

#include <cstring>

namespace Tovik::Audio::Plugin::GUISettingsDocument {

namespace {

// The path as the token followed by its part inside the folder, when it lies inside it.
bool ReplaceSkinsFolderByToken(System::CPath& path, const char* folder, const char* token) {
    if (folder == nullptr || *folder == '\0')
        return false;
    // Works on a copy, so a folder that does not match leaves the caller's path intact for the
    // next attempt.
    System::CPath inside(path.GetString());
    if (!inside.MakeRelative(folder) || *inside.GetString() == '\0')
        return false;
    Core::CCharString portable(token);
    portable.Append(inside.GetString());
    path = System::CPath(portable);
    return true;
}

// The folder followed by what comes after a leading token; false when the text does not start
// with the token. The rest empty (or naming nothing) gives the empty path.
bool ReplaceTokenBySkinsFolder(const char* text, const char* token, const char* folder,
                               System::CPath& path) {
    // The tokens end in a slash, so "%USER_SKINS_PATH%/Dark/a.xml" leaves "Dark/a.xml".
    const std::size_t length = std::strlen(token);
    if (std::strncmp(text, token, length) != 0)
        return false;
    System::CPath rest(text + length);
    rest.Normalize();
    if (*rest.GetString() == '\0' || std::strcmp(rest.GetString(), ".") == 0) {
        // Still counts as replaced: returning false would make the caller resolve the token text
        // itself as a relative path.
        path = System::CPath();
        return true;
    }
    Core::CCharString joined(folder != nullptr ? folder : "");
    // Folder "/a/Skins" and rest "x.xml" give "/a/Skins/x.xml". The length test keeps the index
    // valid for an empty folder, where the rest stands alone.
    if (joined.GetLength() > 0 && joined[joined.GetLength() - 1] != '/')
        joined.Append("/");
    joined.Append(rest.GetString());
    path = System::CPath(joined);
    path.Normalize();
    return true;
}

} // namespace

Core::CCharString NormalizedSkinPath(const char* path) {
    System::CPath normalized(path);
    normalized.Normalize();
    return normalized.GetString();
}

bool CarriesZoom(const Containers::IConstNamedAttributes* metadata) {
    return !StateDocument::IsContext(metadata, StateDocument::kPresetContext);
}

Core::CCharString MakePortableSkinPath(const char* skinFile, const IAudioPluginDataPath* dataPaths,
                                       const char* dataFolder) {
    System::CPath path(skinFile);
    path.Normalize();
    if (dataPaths != nullptr) {
        // The user folder is tried only if the factory one did not match, so a path already
        // starting with a token is not matched again.
        if (!ReplaceSkinsFolderByToken(path, dataPaths->GetFactorySkinsFolder(),
                                       kFactorySkinsToken))
            ReplaceSkinsFolderByToken(path, dataPaths->GetUserSkinsFolder(), kUserSkinsToken);
    } else {
        path.MakeRelative(dataFolder);
    }
    path.ToForwardSlashes();
    return Core::CCharString(path.GetString());
}

Core::CCharString ResolvePortableSkinPath(const char* text, const IAudioPluginDataPath* dataPaths,
                                          const char* dataFolder) {
    if (text == nullptr || *text == '\0')
        return Core::CCharString();
    System::CPath path;
    const bool replaced =
        dataPaths != nullptr &&
        (ReplaceTokenBySkinsFolder(text, kFactorySkinsToken, dataPaths->GetFactorySkinsFolder(),
                                   path) ||
         ReplaceTokenBySkinsFolder(text, kUserSkinsToken, dataPaths->GetUserSkinsFolder(), path));
    if (!replaced) {
        path = System::CPath(text);
        path.Normalize();
        // Checked before the path is made absolute, because "." would otherwise turn into the data
        // folder itself.
        if (*path.GetString() == '\0' || std::strcmp(path.GetString(), ".") == 0)
            return Core::CCharString();
        path.MakeAbsolute(dataFolder);
    }
    return Core::CCharString(path.GetString());
}

} // namespace Tovik::Audio::Plugin::GUISettingsDocument
