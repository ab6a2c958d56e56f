#pragma once

#include "win/Types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user agent: whoever answers menus, the file, folder and colour dialogs and message boxes
// in place of a person. One agent serves the process (SetUserAgent); the default one dismisses
// menus, cancels every dialog and answers IDOK to message boxes, which suits hosts without a
// person. The test driver installs a scripted agent (win/ScriptedAgent.h) for each test.
//
// The agent is called on the thread that asked, inside the asking call, never with a lock held.
// Before it is asked, that thread serves the messages other threads sent to it and runs the test
// driver's steps for that request, then its idle steps (what happens while the menu or dialog
// is open); when the owner is
// destroyed meanwhile, the request ends unanswered (dismissed, cancelled). While a dialog request
// (file, folder, colour, message box) is asked, the owner's top-level ancestor is disabled and
// enabled again afterwards only when it was enabled before; the owner itself, when it is a child
// window, is never disabled. A menu request disables nothing.
namespace Tovik::Platform::Win {

// One item of a menu as the user sees it.
struct SMenuItemView {
    std::string text;  // UTF-8, as stored ("&&" and the shortcut part included)
    std::string label; // as shown: "&" prefixes resolved, the part after a tab left out
    UINT id = 0;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    bool hasSubMenu = false;
    std::vector<SMenuItemView> subMenu;
};

// A read-only copy of a menu tree.
class CMenuView {
public:
    CMenuView() = default;
    explicit CMenuView(std::vector<SMenuItemView> items)
        : m_items(std::move(items)) {}
    const std::vector<SMenuItemView>& Items() const noexcept { return m_items; }
    // The path of positions to the first item (depth first) whose label is label; empty when none.
    std::vector<int> PathOf(std::string_view label) const;

private:
    std::vector<SMenuItemView> m_items;
};

struct SFileFilter {
    std::string description;
    std::string pattern;
};

struct SFileRequest {
    bool save = false;
    HWND owner = nullptr;
    std::vector<SFileFilter> filters;
    DWORD filterIndex = 0; // as given: 1 is the first filter
    std::string initialFolder;
    std::string initialFile; // the path buffer's contents when the dialog opens
    std::string title;
    std::string defaultExtension;
    DWORD flags = 0;
};

// A chosen path, a cancel (no path, error 0) or a failure (no path, a common-dialog error code).
struct SFileAnswer {
    std::optional<std::string> path;
    DWORD error = 0;
};

struct SFolderRequest {
    HWND owner = nullptr;
    std::string title;
    UINT flags = 0;
    std::string initialSelection; // as the browse callback set it
};

struct SFolderAnswer {
    std::optional<std::string> path; // none: cancelled
};

struct SColorRequest {
    HWND owner = nullptr;
    COLORREF initial = 0;
    DWORD flags = 0;
};

struct SColorAnswer {
    std::optional<COLORREF> color; // none: cancelled
};

// The colour dialog while it is open: selecting a colour shows it as the dialog's current colour
// and tells the caller's hook, as a person clicking through colours does.
class IColorPreview {
public:
    virtual void Select(COLORREF color) = 0;

protected:
    ~IColorPreview() = default;
};

struct SMessageBoxRequest {
    HWND owner = nullptr;
    std::string text;    // UTF-8
    std::string caption; // UTF-8
    UINT type = 0;
};

class IUserAgent {
public:
    // The menu the user sees; answers the path of positions to the chosen item, or empty.
    virtual std::vector<int> ChooseMenuItem(const CMenuView& menu, POINT screen, HWND owner) = 0;
    virtual SFileAnswer ChooseFile(const SFileRequest& request) = 0;
    virtual SFolderAnswer ChooseFolder(const SFolderRequest& request) = 0;
    // May call preview.Select any number of times before answering.
    virtual SColorAnswer ChooseColor(const SColorRequest& request, IColorPreview& preview) = 0;
    // An id value (IDOK, IDCANCEL, ...).
    virtual int AnswerMessageBox(const SMessageBoxRequest& request) = 0;
    // A MessageBeep the user hears.
    virtual void Beep(UINT type) { (void)type; }
    virtual ~IUserAgent() = default;
};

// Process-wide; null restores the default agent. The agent must outlive its installation.
void SetUserAgent(IUserAgent* agent) noexcept;

} // namespace Tovik::Platform::Win
