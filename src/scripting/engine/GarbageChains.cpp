#include "scripting/engine/GarbageChains.h"

#include "scripting/engine/QuietRuns.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

using namespace AngelScript;

namespace Tovik::AngelScriptEngine {

// What the collector holds for the collection: the hook that looks for chains as the collector
// counts it, or a holder of chains' first links. A holder that holds chains holds itself too, so
// that its detection finds every reference to it among the garbage and takes it with them.
class CChainHold {
public:
    CChainHold(CGarbageChains* hooked, std::vector<asIScriptObject*> held)
        : m_hooked(hooked)
        , m_held(std::move(held))
        , m_holdsItself(!m_held.empty()) {}
    CChainHold(const CChainHold&) = delete;
    CChainHold& operator=(const CChainHold&) = delete;

    void AddRef() {
        m_flag.store(false);
        m_count.fetch_add(1);
    }
    void Release() {
        m_flag.store(false);
        if (m_count.fetch_sub(1) == 1)
            delete this;
    }
    int GetRefCount() {
        if (CGarbageChains* hooked = m_hooked.load())
            hooked->TakeChainsFromInside();
        return m_count.load();
    }
    void SetFlag() { m_flag.store(true); }
    bool GetFlag() const { return m_flag.load(); }
    void EnumReferences(asIScriptEngine& engine) {
        for (asIScriptObject* object : m_held)
            engine.GCEnumCallback(object);
        if (m_holdsItself)
            engine.GCEnumCallback(this);
    }
    void Unhook() { m_hooked.store(nullptr); }
    void ReleaseAllReferences() {
        for (asIScriptObject* object : std::exchange(m_held, {}))
            object->Release();
        if (std::exchange(m_holdsItself, false))
            Release();
    }

private:
    ~CChainHold() = default;

    // Counted from any thread that steps the collector; null once the collection lets go.
    std::atomic<CGarbageChains*> m_hooked;
    std::vector<asIScriptObject*> m_held;
    bool m_holdsItself;
    std::atomic<int> m_count{1};
    std::atomic<bool> m_flag{false};
};

namespace {

CChainHold& HoldOf(asIScriptGeneric* generic) {
    return *static_cast<CChainHold*>(generic->GetObject());
}

void HoldAddRef(asIScriptGeneric* generic) {
    HoldOf(generic).AddRef();
}
void HoldRelease(asIScriptGeneric* generic) {
    HoldOf(generic).Release();
}
void HoldGetRefCount(asIScriptGeneric* generic) {
    generic->SetReturnDWord(static_cast<asDWORD>(HoldOf(generic).GetRefCount()));
}
void HoldSetFlag(asIScriptGeneric* generic) {
    HoldOf(generic).SetFlag();
}
void HoldGetFlag(asIScriptGeneric* generic) {
    generic->SetReturnByte(HoldOf(generic).GetFlag() ? 1 : 0);
}
void HoldEnumReferences(asIScriptGeneric* generic) {
    HoldOf(generic).EnumReferences(*generic->GetEngine());
}
void HoldReleaseAllReferences(asIScriptGeneric* generic) {
    HoldOf(generic).ReleaseAllReferences();
}

// The references to the script object, the collector's own included, left as they are.
int ReferencesTo(asIScriptObject& object) {
    const int count = object.AddRef();
    object.Release();
    return count - 1;
}

bool Collected(const asIScriptObject& object) {
    return object.GetObjectType()->GetFlags() & asOBJ_GC;
}

// Whether the chain of script objects that the collector and the one before alone hold, from the
// object that the collector alone holds, is kLongChain links deep anywhere (a list, a branch of a
// tree). Each object of it is held by one other, so no object is looked at twice.
bool HeadsLongChain(asIScriptEngine& engine, asIScriptObject& first) {
    std::vector<std::pair<asIScriptObject*, unsigned>> walk{{&first, 1u}};
    while (!walk.empty()) {
        const auto [held, depth] = walk.back();
        walk.pop_back();
        if (depth >= CGarbageChains::kLongChain)
            return true;
        for (asUINT property = 0; property < held->GetPropertyCount(); ++property) {
            const int typeId = held->GetPropertyTypeId(property);
            if (!(typeId & asTYPEID_OBJHANDLE))
                continue;
            auto* slot = static_cast<void**>(held->GetAddressOfProperty(property));
            asITypeInfo* type = engine.GetTypeInfoById(typeId);
            if (!slot || !*slot || !type || !(type->GetFlags() & asOBJ_SCRIPT_OBJECT))
                continue;
            auto& next = *static_cast<asIScriptObject*>(*slot);
            if (Collected(next) && ReferencesTo(next) == 2)
                walk.emplace_back(&next, depth + 1);
        }
    }
    return false;
}

// The collection under way on this thread: a destructor that asks for another inside it finds
// the collector taken by its own thread.
thread_local const CGarbageChains* t_collecting = nullptr;

// The gate whose share the calling script thread holds (null: none).
thread_local CCollectorGate* t_shareHeld = nullptr;

} // namespace

CCollectorGate::CShare::CShare(CCollectorGate* gate) {
    if (!gate || t_shareHeld)
        return;
    gate->Enter();
    m_gate = gate;
    t_shareHeld = gate;
}

CCollectorGate::CShare::~CShare() {
    if (!m_gate)
        return;
    t_shareHeld = nullptr;
    m_gate->Leave();
}

CCollectorGate::CStepOut::CStepOut()
    : m_gate(t_shareHeld) {
    if (m_gate)
        m_gate->Leave();
}

CCollectorGate::CStepOut::~CStepOut() {
    if (m_gate)
        m_gate->Enter();
}

void CCollectorGate::PauseHere() {
    CCollectorGate* gate = t_shareHeld;
    if (!gate || !gate->m_wanted.load(std::memory_order_relaxed))
        return;
    gate->Leave();
    gate->Enter();
}

CCollectorGate::CClosed::CClosed(CCollectorGate& gate, std::chrono::milliseconds wait)
    : m_gate(gate)
    , m_closed(gate.Close(wait)) {}

CCollectorGate::CClosed::~CClosed() {
    if (m_closed)
        m_gate.Open();
}

void CCollectorGate::Enter() {
    std::unique_lock lock(m_mutex);
    // A waiting collection goes first: threads that keep taking shares never keep it out.
    m_changed.wait(lock, [&] { return m_closedDepth == 0 && m_waitingClosers == 0; });
    ++m_shares;
}

void CCollectorGate::Leave() {
    {
        const std::lock_guard lock(m_mutex);
        --m_shares;
    }
    m_changed.notify_all();
}

bool CCollectorGate::Close(std::chrono::milliseconds wait) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (m_closedDepth > 0 && m_closer == self) {
        ++m_closedDepth;
        return true;
    }
    // A script thread would wait for its own share.
    if (t_shareHeld == this)
        return false;
    // Script threads that run without their guard's callback pause at their next look.
    if (m_shares > 0 && wait.count() > 0) {
        lock.unlock();
        CQuietRuns::HurryAll();
        lock.lock();
    }
    ++m_waitingClosers;
    m_wanted.store(true, std::memory_order_relaxed);
    const bool closed =
        m_changed.wait_for(lock, wait, [&] { return m_shares == 0 && m_closedDepth == 0; });
    --m_waitingClosers;
    m_wanted.store(m_waitingClosers > 0, std::memory_order_relaxed);
    if (closed) {
        m_closedDepth = 1;
        m_closer = self;
    }
    lock.unlock();
    // Threads held back by this wait go on when it gave up.
    if (!closed)
        m_changed.notify_all();
    return closed;
}

void CCollectorGate::Open() {
    {
        const std::lock_guard lock(m_mutex);
        if (--m_closedDepth > 0)
            return;
        m_closer = std::thread::id();
    }
    m_changed.notify_all();
}

CGarbageChains::~CGarbageChains() {
    Detach();
}

bool CGarbageChains::Attach(asIScriptEngine& engine) {
    Detach();
    const std::string previous = engine.GetDefaultNamespace();
    engine.SetDefaultNamespace("TvCollector");
    const char* name = "ChainHold";
    bool registered = engine.RegisterObjectType(name, 0, asOBJ_REF | asOBJ_GC) >= 0;
    const auto behaviour = [&](asEBehaviours kind, const char* declaration, asGENFUNC_t function) {
        registered =
            registered && engine.RegisterObjectBehaviour(name, kind, declaration,
                                                         asFUNCTION(function), asCALL_GENERIC) >= 0;
    };
    behaviour(asBEHAVE_ADDREF, "void f()", HoldAddRef);
    behaviour(asBEHAVE_RELEASE, "void f()", HoldRelease);
    behaviour(asBEHAVE_GETREFCOUNT, "int f()", HoldGetRefCount);
    behaviour(asBEHAVE_SETGCFLAG, "void f()", HoldSetFlag);
    behaviour(asBEHAVE_GETGCFLAG, "bool f()", HoldGetFlag);
    behaviour(asBEHAVE_ENUMREFS, "void f(int&in)", HoldEnumReferences);
    behaviour(asBEHAVE_RELEASEREFS, "void f(int&in)", HoldReleaseAllReferences);
    asITypeInfo* type = registered ? engine.GetTypeInfoByName(name) : nullptr;
    engine.SetDefaultNamespace(previous.c_str());
    if (!type)
        return false;
    m_engine = &engine;
    m_holdType = type;
    return true;
}

void CGarbageChains::Detach() {
    const std::lock_guard lock(m_collecting);
    m_engine = nullptr;
    m_holdType = nullptr;
}

bool CGarbageChains::RunFullCycle(asDWORD flags) {
    // A step that another thread makes (automatic collection) is short; the collector answers 1
    // while it has it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (m_engine->GarbageCollect(asGC_FULL_CYCLE | flags, 1) != 0) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

void CGarbageChains::Collect() {
    if (t_collecting == this)
        return;
    const std::lock_guard lock(m_collecting);
    if (!m_engine)
        return;
    t_collecting = this;
    struct SEnd {
        CGarbageChains& chains;
        ~SEnd() {
            chains.m_looking.store(std::thread::id());
            for (asIScriptObject* object : std::exchange(chains.m_taken, {}))
                object->Release();
            t_collecting = nullptr;
        }
    } end{*this};
    // The hook is the collector's for this collection alone: it ends in the last cycle.
    const auto unhook = [](CChainHold* hook) {
        hook->Unhook();
        hook->Release();
    };
    std::unique_ptr<CChainHold, decltype(unhook)> hook(new CChainHold(this, {}), unhook);
    m_engine->NotifyGarbageCollectorOfNewObject(hook.get(), m_holdType);
    const SFound foundBefore = Found();
    // A detection under way holds a reference to each object it looks at: it ends first, with
    // every object in the set it counts, the hook among them.
    if (!RunFullCycle(asGC_DETECT_GARBAGE))
        return;
    // The sweeps count every object they look at, the hook too, with no detection's references
    // left: the hook takes the chains then.
    m_looking.store(std::this_thread::get_id());
    if (!RunFullCycle(asGC_DESTROY_GARBAGE))
        return;
    m_looking.store(std::thread::id());
    hook.reset();
    // A collection that found no garbage, in a live set of the objects' bound, costs three passes
    // over all of it: with nothing ended and no cycle found, the graph is the one it looked at,
    // and a sweep alone ends the hook that it held.
    if (m_taken.empty() && Found() == foundBefore) {
        RunFullCycle(asGC_DESTROY_GARBAGE);
        return;
    }
    if (!m_taken.empty()) {
        auto* holder = new CChainHold(nullptr, std::exchange(m_taken, {}));
        // The collector takes its own reference; the holder's own is the one it holds itself.
        m_engine->NotifyGarbageCollectorOfNewObject(holder, m_holdType);
    }
    RunFullCycle(0);
}

CGarbageChains::SFound CGarbageChains::Found() const {
    SFound found;
    asUINT size = 0;
    m_engine->GetGCStatistics(&size, &found.destroyed, &found.detected, nullptr,
                              &found.newDestroyed);
    return found;
}

void CGarbageChains::TakeChainsFromInside() {
    // Only the collection's own thread, inside the collector's work: no other thread steps it.
    if (m_looking.load() != std::this_thread::get_id())
        return;
    m_looking.store(std::thread::id());
    asUINT size = 0;
    m_engine->GetGCStatistics(&size);
    for (asUINT index = 0; index < size; ++index) {
        void* object = nullptr;
        asITypeInfo* type = nullptr;
        if (m_engine->GetObjectInGC(index, nullptr, &object, &type) < 0 || !object || !type ||
            !(type->GetFlags() & asOBJ_SCRIPT_OBJECT))
            continue;
        auto& first = *static_cast<asIScriptObject*>(object);
        if (!Collected(first) || ReferencesTo(first) != 1 || !HeadsLongChain(*m_engine, first))
            continue;
        first.AddRef();
        m_taken.push_back(&first);
    }
}

} // namespace Tovik::AngelScriptEngine
