#include "audio/plugingui/editor/SkinFolder.h"

#include "core/files/DirectoryWalker.h"
#include "core/files/Path.h"

#include <cstring>
#include <string>

namespace Tovik::Audio::Plugin {

namespace {

constexpr const char* kSkinFileExtension = ".xml";

// The part of the entry's name from its last '.' on; "" without one.
const char* SkinEntryExtension(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr ? dot : "";
}

} // namespace

Core::CCharString SkinTitle(const char* entryName) {
    const std::string name = entryName != nullptr ? entryName : "";
    const std::string::size_type dot = name.rfind('.');
    std::string title = dot == std::string::npos ? name : name.substr(0, dot);
    // Only an ASCII letter: the bytes of a multi-byte character stay as they are.
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z')
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
    return title.c_str();
}

int ScanSkinFolder(const char* folder, SkinFolder& target, bool lookIntoSubFolders) {
    System::CSortedDirectoryWalker walker(folder, System::CSortedDirectoryWalker::kBaseNameOrder);
    int found = 0;
    for (walker.First(); !walker.IsEnd(); walker.Next()) {
        const char* name = walker.GetValue();
        // Joined as a path: the product's folders end with a separator already.
        System::CPath joined(folder);
        joined.Append(name);
        const std::string path = joined.GetString();
        const Core::CCharString title = SkinTitle(name);
        if (!walker.IsFolder()) {
            if (std::strcmp(SkinEntryExtension(name), kSkinFileExtension) == 0) {
                target.AddFile({title, path.c_str()});
                ++found;
            }
            continue;
        }
        // A folder is never a skin, whatever its name ends with: loading it could only fail.
        if (!lookIntoSubFolders || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        auto sub = std::make_shared<SkinFolder>(title);
        const int count = ScanSkinFolder(path.c_str(), *sub, false);
        if (count >= 2)
            target.AddFolder(std::move(sub));
        else if (count == 1)
            target.AddFile({title, sub->GetFiles().GetItem(0)->path});
        found += count;
    }
    return found;
}

} // namespace Tovik::Audio::Plugin
