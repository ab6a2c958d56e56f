#pragma once

#include "core/CriticalSection.h"
#include "graphics/drawing/GraphicResourcesManager.h"
#include "graphics/drawing/GraphicResourcesManagerProxy.h"

#include <string>
#include <unordered_map>

namespace Tovik::GUI {

class CCursor;

// Where skins load their files from: the graphic resources (bitmaps and SVG images) and cursor
// files, each loaded once per process and shared. Each skin GUI works through its own proxy, so
// that closing it gives back what it held.
class IResourcesManager {
public:
    virtual ~IResourcesManager() = default;
    virtual Graphics::IGraphicResourcesManager& GetGraphicResources() = 0;
    // A new cursor owned by the caller, or null when the file cannot be read as a cursor.
    virtual CCursor* LoadCursor(const char* fileName) = 0;
    // Gives back all resources, or only those nobody else holds.
    virtual void ReleaseResources(bool all) = 0;
    // Gives back what nobody holds when the caches are over their budget.
    virtual void TrimResources() = 0;
};

// The process-wide manager: the shared graphic resources and a cache of cursors by file name.
// Every operation holds its lock, so any thread may call it; the graphic resources can also be
// locked from outside (ILock). Releasing resources, all or not, also empties the cursor cache
// (the cursors handed out stay valid: they share their handles).
class CResourcesManager : public IResourcesManager {
public:
    CResourcesManager();
    ~CResourcesManager() override;

    CResourcesManager(const CResourcesManager&) = delete;
    CResourcesManager& operator=(const CResourcesManager&) = delete;

    Graphics::IGraphicResourcesManager& GetGraphicResources() override;
    CCursor* LoadCursor(const char* fileName) override;
    void ReleaseResources(bool all) override;
    void TrimResources() override;

private:
    void ClearCursors();

    std::unordered_map<std::string, CCursor*> m_cursors;
    Graphics::CGraphicResourcesManager m_graphics;
    System::CCriticalSection m_lock;
};

// The manager of one skin GUI: loads through the target (the process-wide manager) while its
// graphic resources proxy records what this GUI holds; releasing or destroying it gives that back
// and lets the target free what nobody holds any more. The target must outlive it. The GUI's
// thread uses it.
class CResourcesManagerProxy : public IResourcesManager {
public:
    explicit CResourcesManagerProxy(IResourcesManager& target);
    ~CResourcesManagerProxy() override;

    CResourcesManagerProxy(const CResourcesManagerProxy&) = delete;
    CResourcesManagerProxy& operator=(const CResourcesManagerProxy&) = delete;

    Graphics::IGraphicResourcesManager& GetGraphicResources() override;
    CCursor* LoadCursor(const char* fileName) override;
    void ReleaseResources(bool all) override;
    void TrimResources() override;

private:
    IResourcesManager& m_target;
    Graphics::CGraphicResourcesManagerProxy m_graphics;
};

// The process-wide manager, made at the first call (from any thread) and destroyed at exit.
IResourcesManager& GetResourcesManager();

} // namespace Tovik::GUI
