/*
 * Collects settings for the system's open and save dialogs and turns them into one OPENFILENAMEA
 * request. The setters store normalised paths and replace null with empty strings; Show builds the
 * request, lets RunSystemDialog of the derived class run it, and copies the result out. The
 * strings behind the request's pointers are members or locals of Show, so they have to stay
 * unchanged until the dialog returns.
 */
#include "gui/dialogs/FileDialog.h"

#include "core/files/Path.h"
#include "graphics/drawing/DeviceContext.h"
#include "gui/WidgetInterfaces.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/MessageBoxes.h"
#include "win/Dialogs.h"
#include "win/Dpi.h"
#include "win/Errors.h"

#include <cstring>
#include <string>
#include <vector>

namespace Tovik::GUI::Dialogs {

namespace Win = Platform::Win;

namespace {

void StoreNormalised(Core::CCharString& target, const char* path) {
    if (path == nullptr) {
        target = "";
        return;
    }
    System::CPath normalised(path);
    normalised.Normalize();
    target = normalised.GetString();
}

} // namespace

// A size of 0 answers false and writes nothing, not even a terminator. For example, "abc" followed
// by the two-byte "é" has 5 bytes; with size 5 the cut starts at 4, which is a continuation byte,
// moves back to the lead byte at 3, and leaves "abc".
bool CopyCutAtCharacter(char* buffer, std::size_t size, const char* text) {
    if (size == 0)
        return false;
    std::size_t length = std::strlen(text);
    bool fits = length < size;
    if (!fits) {
        length = size - 1;
        // Never end inside a multi-byte character: drop its continuation bytes and its lead.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return fits;
}

// Types are offered in the order they are added, and SetFileTypeIndex counts from 0 in that order.
void CFileDialog::AddFileType(const char* description, const char* pattern) {
    m_fileTypes.emplace_back(description != nullptr ? description : "",
                             pattern != nullptr ? pattern : "");
}

void CFileDialog::SetInitialDirectory(const char* path) {
    StoreNormalised(m_initialDirectory, path);
}

void CFileDialog::SetFileName(const char* path) {
    StoreNormalised(m_fileName, path);
}

void CFileDialog::SetTitle(const char* title) {
    m_title = title != nullptr ? title : "";
    // An empty string still counts as a title and is passed on; only null leaves the request's
    // title pointer null, which selects the system's own title.
    m_titleSet = title != nullptr;
}

void CFileDialog::SetDefaultExtension(const char* extension) {
    m_defaultExtension = extension != nullptr ? extension : "";
}

// One type "Text" with "*.txt" gives 4+1 and 5+1 bytes plus the closing two, 13 in all. The NULs
// are part of the string, so it must not be rebuilt from a plain C string, which would stop at the
// first one.
std::string CFileDialog::MakeFilterBlock() const {
    // Each description and pattern ends with its NUL; two more NULs close the block.
    std::string block;
    for (const auto& [description, pattern] : m_fileTypes) {
        block.append(description).push_back('\0');
        block.append(pattern).push_back('\0');
    }
    block.push_back('\0');
    block.push_back('\0');
    return block;
}

bool CFileDialog::Show(const IWidget* owner, char*& path) {
    return Show(owner != nullptr ? owner->GetHandle() : nullptr, path);
}

bool CFileDialog::Show(const IWindow* owner, char*& path) {
    return Show(owner != nullptr ? owner->GetHandle() : nullptr, path);
}

bool CFileDialog::Show(Win::HWND owner, char*& path) {
    path = nullptr;
    // Used in both directions: it carries the initial name or folder in and the chosen path out.
    std::vector<char> file(kPathBufferSize, '\0');
    std::vector<char> fileTitle(kPathBufferSize, '\0');

    Win::OPENFILENAMEA request{};
    request.lStructSize = Win::kOpenFileNameSizeWithoutReserved;
    request.hwndOwner = owner;
    request.lpstrFile = file.data();
    request.nMaxFile = kPathBufferSize;
    request.lpstrFileTitle = fileTitle.data();
    request.nMaxFileTitle = kPathBufferSize;
    if (!m_defaultExtension.IsEmpty())
        request.lpstrDefExt = m_defaultExtension;
    if (!m_showReadOnlyBox)
        request.Flags |= Win::OFN_HIDEREADONLY;
    if (!m_addToRecent)
        request.Flags |= Win::OFN_DONTADDTORECENT;
    if (m_fileMustExist)
        request.Flags |= Win::OFN_FILEMUSTEXIST;

    // The system dialog opens in the folder of a "folder/." path more reliably than in its
    // initial folder, which it overrides with the folder it remembers.
    const bool openInFolderByPath = Graphics::IsWindows7OrLater() && m_dialogKindSet;
    // Declared at this level because the request may point into it until the dialog has returned,
    // and the error text reads that pointer again.
    std::string folderPart;
    if (!m_initialDirectory.IsEmpty()) {
        request.lpstrInitialDir = m_initialDirectory;
        if (openInFolderByPath) {
            std::string dotted = std::string(m_initialDirectory) + "/.";
            CopyCutAtCharacter(file.data(), file.size(), dotted.c_str());
            request.lpstrInitialDir = nullptr;
        }
    }
    if (!m_fileName.IsEmpty()) {
        // Overwrites a "folder/." path written above, so a file name takes precedence over the
        // initial directory in this buffer.
        CopyCutAtCharacter(file.data(), file.size(), m_fileName);
        const char* name = m_fileName;
        const char* lastSeparator = std::strrchr(name + 1, '/');
        if (lastSeparator != nullptr && !openInFolderByPath) {
            folderPart.assign(name, lastSeparator + 1);
            request.lpstrInitialDir = folderPart.c_str();
        }
    }
    if (m_titleSet)
        request.lpstrTitle = m_title;
    // The system counts filters from 1, so index 0 selects filter 1.
    request.nFilterIndex = static_cast<Win::DWORD>(m_fileTypeIndex + 1);
    // Stays empty when there are no types, and the request's filter pointer then stays null.
    // Otherwise it owns the block while the dialog runs.
    std::string filter;
    if (!m_fileTypes.empty()) {
        filter = MakeFilterBlock();
        request.lpstrFilter = filter.data();
    }

    // Only the dialog runs with per-monitor awareness; the thread's former context is put back
    // straight after. A null former context means there is nothing to restore.
    DpiAwarenessContext previous = SwapThreadDpiAwarenessContext(
        static_cast<DpiAwarenessContext>(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    Win::BOOL chosen = RunSystemDialog(request);
    if (previous != nullptr)
        SwapThreadDpiAwarenessContext(previous);

    if (chosen) {
        // The copy includes the terminator and is independent of the local buffer, which ends with
        // this call.
        const std::size_t length = std::strlen(file.data());
        path = new char[length + 1];
        std::memcpy(path, file.data(), length + 1);
        return true;
    }
    const Win::DWORD lastError = Win::GetLastError();
    const Win::DWORD extendedError = Win::CommDlgExtendedError();
    // Cancelling also makes the dialog answer 0, but with an extended error of 0, so it returns
    // false without a message.
    if (extendedError != 0) {
        std::string text =
            "Failed to Open File Dialog. Error code:" + std::to_string(extendedError) + " / " +
            std::to_string(lastError) + ")\nFile:" + file.data() + "\nDirectory:" +
            (request.lpstrInitialDir != nullptr ? request.lpstrInitialDir : "NULL");
        ShowErrorMessage(owner, text.c_str(), "System File Dialog Error");
    }
    return false;
}

Win::BOOL CFileOpenDialog::RunSystemDialog(Win::OPENFILENAMEA& request) {
    return Win::GetOpenFileNameA(&request);
}

Win::BOOL CFileSaveDialog::RunSystemDialog(Win::OPENFILENAMEA& request) {
    // The flag is added here so that only the save dialog carries it. The system asks the question
    // itself, before the dialog closes.
    request.Flags |= Win::OFN_OVERWRITEPROMPT;
    return Win::GetSaveFileNameA(&request);
}

} // namespace Tovik::GUI::Dialogs
