/*
 * Owns the memory and the lifetime of the script objects built for one object tree. Proxies enter
 * themselves in the holder's list while they are constructed, script handles count on the holder
 * through them, and the last release deletes it. Invalidation cuts the proxies off from the model
 * but keeps their memory, so a script that still has a handle gets an exception instead of a stale
 * pointer.
 */
#include "scripting/model/ASObjectsHolder.h"

#include "scripting/model/ASValueProxies.h"

#include <angelscript.h>

#include <cstdlib>
#include <utility>

namespace Tovik::AppEngineAngelScript {

void RaiseScriptException(const char* message) {
    if (AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext())
        context->SetException(message, true);
}

CASProxyBase::CASProxyBase(CASObjectsHolder* owner)
    : holder(owner) {
    if (holder)
        holder->AddProxy(this);
}

void CASProxyBase::Invalidate() {}

void CASProxyBase::Destroy() {}

void CASProxyBase::AddRef() {
    holder->AddRef();
}

void CASProxyBase::Release() {
    holder->Release();
}

bool CASProxyBase::IsOnHolderThread() const {
    if (holder && holder->IsOwnerThread())
        return true;
    RaiseScriptException("Object used on another thread");
    return false;
}

void CASProxyBase::RaiseDeadObject() {
    RaiseScriptException("Dead object access");
}

CASObjectsHolder::CASObjectsHolder(int blockReservation)
    : m_thread(std::this_thread::get_id())
    , m_valueCounts(std::make_shared<CModelValueCounts>()) {
    if (blockReservation > 0)
        m_blocks.reserve(static_cast<std::size_t>(blockReservation));
}

CASObjectsHolder::~CASObjectsHolder() {
    // Two passes: no proxy is destroyed until each has been invalidated, and the blocks are freed
    // last because the proxies live inside them.
    for (CASProxyBase* proxy : m_proxies)
        proxy->Invalidate();
    for (CASProxyBase*& proxy : m_proxies) {
        proxy->Destroy();
        proxy = nullptr;
    }
    m_proxies.clear();
    for (void* block : m_blocks)
        std::free(block);
}

void* CASObjectsHolder::AllocateBlock(std::size_t size) {
    // A size of 0 asks for one byte, since calloc may answer null for an empty request.
    return std::calloc(size ? size : 1, 1);
}

void CASObjectsHolder::AddBlock(void* block) {
    if (block)
        m_blocks.push_back(block);
}

void CASObjectsHolder::SetMemberNames(const void* block, std::vector<std::string> names) {
    if (block)
        m_memberNames[block] = std::move(names);
}

const std::vector<std::string>* CASObjectsHolder::GetMemberNames(const void* block) const {
    const auto found = m_memberNames.find(block);
    return found == m_memberNames.end() ? nullptr : &found->second;
}

void CASObjectsHolder::AddProxy(CASProxyBase* proxy) {
    m_proxies.push_back(proxy);
}

void CASObjectsHolder::AddRef() {
    m_count.fetch_add(1, std::memory_order_relaxed);
}

void CASObjectsHolder::Release() {
    // fetch_sub answers the count before the step, so 1 means this was the last reference;
    // acquire-release makes the other threads' earlier work visible before the delete.
    if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void CASObjectsHolder::InvalidateAll() {
    for (CASProxyBase* proxy : m_proxies)
        proxy->Invalidate();
    // The values went with the model, or a holder that the counts were shared with keeps them.
    m_valueCounts = std::make_shared<CModelValueCounts>();
}

} // namespace Tovik::AppEngineAngelScript
