// Global, local and task memory: blocks known by handle, checked on every call.
#include "win/impl/GlobalMemory.h"
#include "win/Clipboard.h"
#include "win/Errors.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace Tovik::Platform::Win {

namespace {

struct SBlock {
    void* data = nullptr;
    std::size_t size = 0;
    bool movable = false;
    unsigned locks = 0;
};

// Every live block by handle value. A fixed block's handle is its address (16-byte aligned);
// a movable one's has bit 1 set, so the two never meet, and its counter never repeats, so a freed
// movable handle stays refused for the life of the process.
class CBlocks {
public:
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, SBlock> live;
    std::uintptr_t nextMovable = 1;
};

CBlocks& Blocks() {
    static CBlocks* blocks = new CBlocks(); // never destroyed: static destructors may free blocks
    return *blocks;
}

// With the mutex held: the live block, else null with ERROR_INVALID_HANDLE.
SBlock* FindLocked(CBlocks& blocks, HGLOBAL handle) {
    auto it = blocks.live.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == blocks.live.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

} // namespace

bool Impl::CopyGlobalBlock(HGLOBAL handle, std::vector<std::uint8_t>& bytes) {
    CBlocks& blocks = Blocks();
    std::lock_guard lock(blocks.mutex);
    const SBlock* block = FindLocked(blocks, handle);
    if (!block)
        return false;
    const auto* data = static_cast<const std::uint8_t*>(block->data);
    bytes.assign(data, data + block->size);
    return true;
}

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) noexcept {
    // One byte at least, so even an empty fixed block has an address of its own.
    void* data = (flags & GMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                         : std::malloc(bytes ? bytes : 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool movable = flags & GMEM_MOVEABLE;
    CBlocks& blocks = Blocks();
    std::lock_guard lock(blocks.mutex);
    const std::uintptr_t value =
        movable ? (blocks.nextMovable++ << 4) | 0x2 : reinterpret_cast<std::uintptr_t>(data);
    blocks.live.emplace(value, SBlock{data, bytes, movable, 0});
    return reinterpret_cast<HGLOBAL>(value);
}

void* GlobalLock(HGLOBAL handle) noexcept {
    CBlocks& blocks = Blocks();
    std::lock_guard lock(blocks.mutex);
    SBlock* block = FindLocked(blocks, handle);
    if (!block)
        return nullptr;
    if (!block->movable)
        return block->data;
    if (block->size == 0)
        return nullptr; // as Win32: an empty movable block has no memory to lock
    ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) noexcept {
    CBlocks& blocks = Blocks();
    std::lock_guard lock(blocks.mutex);
    SBlock* block = FindLocked(blocks, handle);
    if (!block)
        return FALSE;
    if (!block->movable)
        return TRUE;
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks > 0)
        return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

std::size_t GlobalSize(HGLOBAL handle) noexcept {
    CBlocks& blocks = Blocks();
    std::lock_guard lock(blocks.mutex);
    const SBlock* block = FindLocked(blocks, handle);
    return block ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) noexcept {
    if (!handle)
        return nullptr;
    void* data = nullptr;
    {
        CBlocks& blocks = Blocks();
        std::lock_guard lock(blocks.mutex);
        const SBlock* block = FindLocked(blocks, handle);
        if (!block)
            return handle;
        data = block->data;
        blocks.live.erase(reinterpret_cast<std::uintptr_t>(handle));
    }
    std::free(data);
    return nullptr;
}

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) noexcept {
    return GlobalAlloc(flags, bytes);
}

void* LocalLock(HLOCAL handle) noexcept {
    return GlobalLock(handle);
}

BOOL LocalUnlock(HLOCAL handle) noexcept {
    return GlobalUnlock(handle);
}

HLOCAL LocalFree(HLOCAL handle) noexcept {
    return GlobalFree(handle);
}

void* CoTaskMemRealloc(void* block, std::size_t bytes) noexcept {
    if (bytes == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, bytes);
}

void CoTaskMemFree(void* block) noexcept {
    std::free(block);
}

} // namespace Tovik::Platform::Win
