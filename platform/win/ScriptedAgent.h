#pragma once

#include "win/UserAgent.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tovik::Platform::Win {

// One request the scripted agent was asked, as it was asked.
struct SAgentRequest {
    enum class EKind { Menu, File, Folder, Color, MessageBox };
    EKind kind = EKind::Menu;
    HWND owner = nullptr;
    CMenuView menu; // Menu
    POINT screen{}; // Menu
    SFileRequest file;
    SFolderRequest folder;
    SColorRequest color;
    SMessageBoxRequest messageBox;
};

// The test driver's user agent: answers each request with the next answer queued for its kind,
// in order, and records every request and beep. A request with nothing queued is answered as the
// default agent does (menu dismissed, dialog cancelled, IDOK). Any thread may queue and read; the
// agent is asked on the thread that asks.
class CScriptedAgent final : public IUserAgent {
public:
    // Menus: the path of positions to the item, the first item shown with a label (depth first;
    // none found dismisses), or a dismissal.
    void QueueMenuPath(std::vector<int> path);
    void QueueMenuLabel(std::string label);
    void QueueMenuDismiss();
    // File dialogs: a path, a cancel, or a failure with a common-dialog error code.
    void QueueFile(std::string path);
    void QueueFileCancel();
    void QueueFileError(DWORD code);
    void QueueFolder(std::string path);
    void QueueFolderCancel();
    // Selects each preview colour in turn, then confirms result (none: cancels).
    void QueueColor(std::vector<COLORREF> previews, std::optional<COLORREF> result);
    void QueueMessageBoxAnswer(int id);

    std::vector<SAgentRequest> TakeRequests();
    std::vector<UINT> TakeBeeps();
    // The number of queued answers no request has taken.
    std::size_t UnusedAnswers() const;
    // Forgets answers, requests and beeps.
    void Reset();

    std::vector<int> ChooseMenuItem(const CMenuView& menu, POINT screen, HWND owner) override;
    SFileAnswer ChooseFile(const SFileRequest& request) override;
    SFolderAnswer ChooseFolder(const SFolderRequest& request) override;
    SColorAnswer ChooseColor(const SColorRequest& request, IColorPreview& preview) override;
    int AnswerMessageBox(const SMessageBoxRequest& request) override;
    void Beep(UINT type) override;

private:
    struct SMenuAnswer {
        std::vector<int> path;
        std::optional<std::string> label;
    };
    struct SColorScript {
        std::vector<COLORREF> previews;
        std::optional<COLORREF> result;
    };

    mutable std::mutex m_mutex;
    std::deque<SMenuAnswer> m_menus;
    std::deque<SFileAnswer> m_files;
    std::deque<SFolderAnswer> m_folders;
    std::deque<SColorScript> m_colors;
    std::deque<int> m_boxes;
    std::vector<SAgentRequest> m_requests;
    std::vector<UINT> m_beeps;
};

} // namespace Tovik::Platform::Win
