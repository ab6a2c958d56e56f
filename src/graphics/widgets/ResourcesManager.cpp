/*
 * Keeps loaded graphics and cursors in one process-wide manager and gives each skin GUI a proxy in
 * front of it. Graphics requests go through the proxy's own record, while cursor requests pass
 * straight to the target. Giving back runs in two steps: the proxy drops its own holds, then asks
 * the target to free what is left unheld.
 */
#include "graphics/widgets/ResourcesManager.h"

#include "core/ScopedLock.h"
#include "core/files/Files.h"
#include "gui/windows/Cursor.h"

namespace Tovik::GUI {

namespace {

// What one skin GUI may hold decoded (bitmaps and rendered SVG images). The factory skins take a
// few megabytes; a skin's compressed files can declare gigabytes, so past this its loads fail
// as missing files do.
constexpr std::uint64_t kSkinDecodedBytes = std::uint64_t{256} << 20;

} // namespace

// ---- CResourcesManager

CResourcesManager::CResourcesManager() {
    m_cursors.max_load_factor(1.0f);
}

CResourcesManager::~CResourcesManager() {
    ReleaseResources(true);
}

Graphics::IGraphicResourcesManager& CResourcesManager::GetGraphicResources() {
    const System::CScopedLock lock(m_lock);
    return m_graphics;
}

// The lock stays held while the file is read, so two threads asking for the same name load it
// once. A failed load is not remembered, and the next call tries the file again.
CCursor* CResourcesManager::LoadCursor(const char* fileName) {
    const System::CScopedLock lock(m_lock);
    if (fileName == nullptr || *fileName == 0)
        return nullptr;
    const auto found = m_cursors.find(fileName);
    if (found != m_cursors.end())
        return static_cast<CCursor*>(found->second->Clone());
    Platform::Win::HCURSOR handle = LoadCursorFile(System::ToNativePath(fileName));
    if (handle == nullptr)
        return nullptr;
    auto* cursor = new CCursor(handle);
    // The cache keeps a clone, so the caller can delete its cursor without touching the entry.
    m_cursors.emplace(fileName, static_cast<CCursor*>(cursor->Clone()));
    return cursor;
}

// The caller holds m_lock.
void CResourcesManager::ClearCursors() {
    for (auto& entry : m_cursors)
        delete entry.second;
    m_cursors.clear();
}

void CResourcesManager::ReleaseResources(bool all) {
    const System::CScopedLock lock(m_lock);
    m_graphics.Purge(all);
    ClearCursors();
}

void CResourcesManager::TrimResources() {
    const System::CScopedLock lock(m_lock);
    m_graphics.Trim();
    ClearCursors();
}

IResourcesManager& GetResourcesManager() {
    static CResourcesManager manager;
    return manager;
}

// ---- CResourcesManagerProxy

CResourcesManagerProxy::CResourcesManagerProxy(IResourcesManager& target)
    : m_target(target)
    , m_graphics(target.GetGraphicResources()) {
    m_graphics.SetMemoryBudget(kSkinDecodedBytes);
}

CResourcesManagerProxy::~CResourcesManagerProxy() {
    // This GUI's holds must go first, or the target would still count them as in use.
    m_graphics.Purge(true);
    m_target.ReleaseResources(false);
}

Graphics::IGraphicResourcesManager& CResourcesManagerProxy::GetGraphicResources() {
    return m_graphics;
}

CCursor* CResourcesManagerProxy::LoadCursor(const char* fileName) {
    return m_target.LoadCursor(fileName);
}

void CResourcesManagerProxy::ReleaseResources(bool all) {
    m_graphics.Purge(all);
    // Passes false whatever the argument, because other GUIs may still hold resources of the
    // shared target.
    m_target.ReleaseResources(false);
}

void CResourcesManagerProxy::TrimResources() {
    m_graphics.Trim();
    m_target.ReleaseResources(false);
}

} // namespace Tovik::GUI
