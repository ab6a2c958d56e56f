#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Tovik::AppEngineAngelScript {

class CASObjectsHolder;
class CModelValueCounts;

// The base of every script object that stands for a model object: the start of the object's
// memory block (every cast of the script type lattice answers this same address). A proxy is
// alive until Invalidate and dead afterwards; its memory lives as long as its holder. Proxies
// count no references of their own: every script handle counts on the holder.
//
// Proxies belong to the thread that built their holder: an operation on another thread raises
// the catchable "Object used on another thread" and answers its fallback.
struct CASProxyBase {
    explicit CASProxyBase(CASObjectsHolder* holder);
    CASProxyBase(const CASProxyBase&) = delete;
    CASProxyBase& operator=(const CASProxyBase&) = delete;

    // The model object is gone: the proxy forgets every pointer into the model.
    virtual void Invalidate();
    // Ends the proxy before its block is freed.
    virtual void Destroy();

    // The script type's add-reference and release behaviours: the holder's count.
    void AddRef();
    void Release();

    int kind = 0;
    CASObjectsHolder* holder;

    // Null when the proxy may not reach its model: on another thread than its holder's (raises
    // "Object used on another thread") or dead (raises "Dead object access").
    template <class T>
    T* Reach(T* pointer) const {
        if (!IsOnHolderThread())
            return nullptr;
        if (!pointer)
            RaiseDeadObject();
        return pointer;
    }
    bool IsOnHolderThread() const;
    static void RaiseDeadObject();

protected:
    ~CASProxyBase() = default;
};

// Raises a catchable script exception in the active script context; nothing without one (a
// native caller).
void RaiseScriptException(const char* message);

// The owner of the script objects of one object tree: their memory blocks and their proxies,
// with one shared reference count (1 after construction, the owner's). The count is atomic, as
// handles travel between script threads in messages; the proxy list and blocks are the building
// thread's.
class CASObjectsHolder {
public:
    explicit CASObjectsHolder(int blockReservation);
    CASObjectsHolder(const CASObjectsHolder&) = delete;
    CASObjectsHolder& operator=(const CASObjectsHolder&) = delete;

    // A zeroed block of the given size for AddBlock (the holder frees it with its own rule).
    static void* AllocateBlock(std::size_t size);
    // Takes a block of AllocateBlock over.
    void AddBlock(void* block);

    void AddRef();
    // At zero: every proxy is invalidated, then destroyed, in list order; then the blocks and
    // the holder go.
    void Release();
    // Invalidates every proxy, in list order; they stay listed (scripts may still hold them). The
    // holder lets its value counts go.
    void InvalidateAll();

    void SetInitialized() { m_initialized = true; }
    bool IsInitialized() const { return m_initialized; }
    void SetRoot(void* root) { m_root = root; }
    void* GetRoot() const { return m_root; }

    // The names of the members whose handles follow the block's proxy (or fill the root's array),
    // as they were when the block was built; null for a block without members.
    void SetMemberNames(const void* block, std::vector<std::string> names);
    const std::vector<std::string>* GetMemberNames(const void* block) const;

    // What the scripts' writes made the model values keep (ASValueProxies.h): the holder's own,
    // or that of the holder it was shared from (a rebuilt tree takes the tree's before it; the
    // elements of a collection count their own, which go with them).
    CModelValueCounts& ValueCounts() { return *m_valueCounts; }
    void ShareValueCounts(const CASObjectsHolder& from) { m_valueCounts = from.m_valueCounts; }

    // Called by the base proxy's constructor.
    void AddProxy(CASProxyBase* proxy);
    bool IsOwnerThread() const { return std::this_thread::get_id() == m_thread; }

private:
    ~CASObjectsHolder();

    std::vector<CASProxyBase*> m_proxies;
    std::atomic<int> m_count{1};
    std::vector<void*> m_blocks;
    std::map<const void*, std::vector<std::string>> m_memberNames;
    void* m_root = nullptr;
    bool m_initialized = false;
    std::thread::id m_thread;
    std::shared_ptr<CModelValueCounts> m_valueCounts;
};

} // namespace Tovik::AppEngineAngelScript
