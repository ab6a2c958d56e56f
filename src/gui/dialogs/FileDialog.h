#pragma once

#include "core/CharString.h"
#include "win/Types.h"

#include <string>
#include <utility>
#include <vector>

namespace Tovik::GUI {
class IWidget;
class IWindow;
} // namespace Tovik::GUI

namespace Tovik::GUI::Dialogs {

// The system's open and save dialogs. The caller sets file types, an initial folder or file name,
// a title and a default extension, then calls Show, which runs the modal system dialog and hands
// back the chosen path. Texts are UTF-8. The settings stay after Show, so one object can be shown
// again. GUI thread only; not for the audio thread.
class CFileDialog {
public:
    // Holds a longest path the system answers: up to three UTF-8 bytes per UTF-16 unit of a
    // 520-unit path, and the terminator.
    static constexpr int kPathBufferSize = 3 * 520 + 1;

    virtual ~CFileDialog() = default;

    // The pattern may hold several patterns separated by ';'.
    void AddFileType(const char* description, const char* pattern);
    // Null empties; otherwise stored normalised (native separators, no trailing separator).
    void SetInitialDirectory(const char* path);
    void SetFileName(const char* path);
    // Null empties the title; the system's own title is shown then.
    void SetTitle(const char* title);
    void SetDefaultExtension(const char* extension);
    void SetFileMustExist(bool mustExist) { m_fileMustExist = mustExist; }
    void SetFileTypeIndex(int index) { m_fileTypeIndex = index; }

    // path receives a new[] copy of the chosen path (the caller deletes it) and true, or null and
    // false when cancelled or failed (a failure shows an error message first).
    bool Show(Platform::Win::HWND owner, char*& path);
    bool Show(const IWidget* owner, char*& path);
    bool Show(const IWindow* owner, char*& path);

protected:
    CFileDialog() = default;
    virtual Platform::Win::BOOL RunSystemDialog(Platform::Win::OPENFILENAMEA& request) = 0;

private:
    std::string MakeFilterBlock() const;

    bool m_dialogKindSet = true;
    int m_fileTypeIndex = 0;
    Core::CCharString m_initialDirectory;
    Core::CCharString m_fileName;
    Core::CCharString m_title;
    Core::CCharString m_defaultExtension;
    bool m_titleSet = false;
    bool m_addToRecent = true;
    bool m_showReadOnlyBox = false;
    bool m_fileMustExist = true;
    std::vector<std::pair<std::string, std::string>> m_fileTypes;
};

class CFileOpenDialog final : public CFileDialog {
protected:
    Platform::Win::BOOL RunSystemDialog(Platform::Win::OPENFILENAMEA& request) override;
};

// Asks before overwriting an existing file.
class CFileSaveDialog final : public CFileDialog {
protected:
    Platform::Win::BOOL RunSystemDialog(Platform::Win::OPENFILENAMEA& request) override;
};

// Copies text into a buffer of the size, cut at a UTF-8 character boundary so that the
// terminator fits; answers whether all of it fitted.
bool CopyCutAtCharacter(char* buffer, std::size_t size, const char* text);

} // namespace Tovik::GUI::Dialogs
