// The test driver's scripted user agent.
#include "win/ScriptedAgent.h"

#include <utility>

namespace Tovik::Platform::Win {

namespace {

// Answers menus, file, folder and colour choosers and message boxes from queues that a test fills
// beforehand, in place of a user. Each kind has its own queue, used first in first out, so order
// matters within a kind but not between kinds. A request is recorded before its answer is taken,
// so it can be inspected even when nothing was queued; a default answer is then given and nobody
// waits. One mutex guards the queues and the records, and it is released while colour previews
// call back.
template <typename T>
std::optional<T> PopFront(std::deque<T>& queue) {
    if (queue.empty())
        return std::nullopt;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

// Fills in what the kinds of request share; the caller adds the part that belongs to its kind.
SAgentRequest Request(SAgentRequest::EKind kind, HWND owner) {
    SAgentRequest request;
    request.kind = kind;
    request.owner = owner;
    return request;
}

} // namespace

void CScriptedAgent::QueueMenuPath(std::vector<int> path) {
    std::lock_guard lock(m_mutex);
    m_menus.push_back({std::move(path), std::nullopt});
}

// The label is stored as it is and resolved only against the menu that is later shown, so that
// menu need not exist yet.
void CScriptedAgent::QueueMenuLabel(std::string label) {
    std::lock_guard lock(m_mutex);
    m_menus.push_back({{}, std::move(label)});
}

// The entry has neither path nor label, so the choice comes out empty, as with an empty queue.
// Unlike an empty queue, it uses up one turn and holds back the answers behind it.
void CScriptedAgent::QueueMenuDismiss() {
    std::lock_guard lock(m_mutex);
    m_menus.push_back({});
}

void CScriptedAgent::QueueFile(std::string path) {
    std::lock_guard lock(m_mutex);
    m_files.push_back({std::move(path), 0});
}

// The default answer is also what an empty queue gives, but queued it keeps its place among the
// other file answers and counts as unused until taken.
void CScriptedAgent::QueueFileCancel() {
    std::lock_guard lock(m_mutex);
    m_files.push_back({});
}

// The answer carries no path, only the code for the caller to report.
void CScriptedAgent::QueueFileError(DWORD code) {
    std::lock_guard lock(m_mutex);
    m_files.push_back({std::nullopt, code});
}

void CScriptedAgent::QueueFolder(std::string path) {
    std::lock_guard lock(m_mutex);
    m_folders.push_back({std::move(path)});
}

void CScriptedAgent::QueueFolderCancel() {
    std::lock_guard lock(m_mutex);
    m_folders.push_back({});
}

// The previews are played in the given order before the result is returned; an empty result can
// follow them.
void CScriptedAgent::QueueColor(std::vector<COLORREF> previews, std::optional<COLORREF> result) {
    std::lock_guard lock(m_mutex);
    m_colors.push_back({std::move(previews), result});
}

void CScriptedAgent::QueueMessageBoxAnswer(int id) {
    std::lock_guard lock(m_mutex);
    m_boxes.push_back(id);
}

std::vector<SAgentRequest> CScriptedAgent::TakeRequests() {
    std::lock_guard lock(m_mutex);
    // Handing over and emptying happen under one lock, so a request recorded at the same moment
    // lands in this batch or the next, never in both or neither.
    return std::exchange(m_requests, {});
}

std::vector<UINT> CScriptedAgent::TakeBeeps() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_beeps, {});
}

// Counts the answers still queued, not the recorded requests or beeps; a test can check with it
// that its whole script was used.
std::size_t CScriptedAgent::UnusedAnswers() const {
    std::lock_guard lock(m_mutex);
    return m_menus.size() + m_files.size() + m_folders.size() + m_colors.size() + m_boxes.size();
}

// Drops queued answers and records together, so nothing left from one test reaches the next.
void CScriptedAgent::Reset() {
    std::lock_guard lock(m_mutex);
    m_menus.clear();
    m_files.clear();
    m_folders.clear();
    m_colors.clear();
    m_boxes.clear();
    m_requests.clear();
    m_beeps.clear();
}

std::vector<int> CScriptedAgent::ChooseMenuItem(const CMenuView& menu, POINT screen, HWND owner) {
    std::lock_guard lock(m_mutex);
    SAgentRequest request = Request(SAgentRequest::EKind::Menu, owner);
    request.menu = menu;
    request.screen = screen;
    m_requests.push_back(std::move(request));
    std::optional<SMenuAnswer> answer = PopFront(m_menus);
    if (!answer)
        return {};
    // A label wins over a path and is looked up in the menu being shown.
    return answer->label ? menu.PathOf(*answer->label) : answer->path;
}

SFileAnswer CScriptedAgent::ChooseFile(const SFileRequest& request) {
    std::lock_guard lock(m_mutex);
    SAgentRequest record = Request(SAgentRequest::EKind::File, request.owner);
    record.file = request;
    m_requests.push_back(std::move(record));
    return PopFront(m_files).value_or(SFileAnswer{});
}

SFolderAnswer CScriptedAgent::ChooseFolder(const SFolderRequest& request) {
    std::lock_guard lock(m_mutex);
    SAgentRequest record = Request(SAgentRequest::EKind::Folder, request.owner);
    record.folder = request;
    m_requests.push_back(std::move(record));
    return PopFront(m_folders).value_or(SFolderAnswer{});
}

SColorAnswer CScriptedAgent::ChooseColor(const SColorRequest& request, IColorPreview& preview) {
    std::optional<SColorScript> script;
    {
        // The lock covers only the recording and the taking of the script. The script is moved
        // out, so the previews below can run without it, and a hook may call this agent again
        // without deadlock.
        std::lock_guard lock(m_mutex);
        SAgentRequest record = Request(SAgentRequest::EKind::Color, request.owner);
        record.color = request;
        m_requests.push_back(std::move(record));
        script = PopFront(m_colors);
    }
    // Without a script no preview is made, and the hook does not run.
    if (!script)
        return {};
    for (COLORREF color : script->previews)
        preview.Select(color); // runs the caller's hook: no lock held
    return {script->result};
}

int CScriptedAgent::AnswerMessageBox(const SMessageBoxRequest& request) {
    std::lock_guard lock(m_mutex);
    SAgentRequest record = Request(SAgentRequest::EKind::MessageBox, request.owner);
    record.messageBox = request;
    m_requests.push_back(std::move(record));
    // An unscripted box is accepted rather than cancelled, unlike the choosers, whose default is
    // an empty answer.
    return PopFront(m_boxes).value_or(1); // IDOK
}

void CScriptedAgent::Beep(UINT type) {
    std::lock_guard lock(m_mutex);
    m_beeps.push_back(type);
}

} // namespace Tovik::Platform::Win
