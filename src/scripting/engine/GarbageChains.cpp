#include "scripting/engine/GarbageChains.h"

#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>

#include <atomic>
#include <chrono>
#include <cstring>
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
    CChainHold(CGarbageChains* hooked, std::vector<CGarbageChains::SLink> held)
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
        for (const CGarbageChains::SLink& link : m_held)
            engine.GCEnumCallback(link.object);
        if (m_holdsItself)
            engine.GCEnumCallback(this);
    }
    void Unhook() { m_hooked.store(nullptr); }
    void ReleaseAllReferences(asIScriptEngine& engine) {
        for (const CGarbageChains::SLink& link : std::exchange(m_held, {}))
            engine.ReleaseScriptObject(link.object, link.type);
        if (std::exchange(m_holdsItself, false))
            Release();
    }

private:
    ~CChainHold() = default;

    // Counted from any thread that steps the collector; null once the collection lets go.
    std::atomic<CGarbageChains*> m_hooked;
    std::vector<CGarbageChains::SLink> m_held;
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
    HoldOf(generic).ReleaseAllReferences(*generic->GetEngine());
}

// The objects a link holds, each with its type: a script object's handles and members, an
// array's elements, a dictionary's values, the handles and references a native type registered
// as a link names. Nothing for other types.
template <typename Visit>
void ForEachHeld(const CGarbageChains::SLinkTypes& types, const CGarbageChains::SLink& link,
                 Visit&& visit) {
    asIScriptEngine& engine = *link.type->GetEngine();
    // An object of a reference type, given the address of its value (a pointer for a handle).
    const auto held = [&](int typeId, const void* address, bool isPointer) {
        if (!(typeId & asTYPEID_MASK_OBJECT) || !address)
            return;
        asITypeInfo* type = engine.GetTypeInfoById(typeId);
        if (!type || !(type->GetFlags() & asOBJ_REF))
            return;
        void* object = isPointer ? *static_cast<void* const*>(address) : const_cast<void*>(address);
        if (!object)
            return;
        // A handle of a base class or an interface may hold an object of any class under it.
        if (type->GetFlags() & asOBJ_SCRIPT_OBJECT)
            type = static_cast<asIScriptObject*>(object)->GetObjectType();
        visit(CGarbageChains::SLink{object, type});
    };
    const asDWORD flags = link.type->GetFlags();
    if (flags & asOBJ_SCRIPT_OBJECT) {
        auto& object = *static_cast<asIScriptObject*>(link.object);
        // A member of a reference type is given as the object, a handle as its slot.
        for (asUINT property = 0; property < object.GetPropertyCount(); ++property) {
            const int typeId = object.GetPropertyTypeId(property);
            held(typeId, object.GetAddressOfProperty(property), (typeId & asTYPEID_OBJHANDLE) != 0);
        }
    } else if (types.IsArray(*link.type)) {
        const auto& array = *static_cast<const CScriptArray*>(link.object);
        const int typeId = array.GetElementTypeId();
        if (!(typeId & asTYPEID_MASK_OBJECT))
            return;
        for (asUINT index = 0; index < array.GetSize(); ++index)
            held(typeId, array.At(index), (typeId & asTYPEID_OBJHANDLE) != 0);
    } else if (link.type == types.dictionary) {
        const auto& dictionary = *static_cast<const CScriptDictionary*>(link.object);
        for (auto entry = dictionary.begin(); entry != dictionary.end(); ++entry) {
            const int typeId = entry.GetTypeId();
            held(typeId, entry.GetAddressOfValue(), (typeId & asTYPEID_OBJHANDLE) != 0);
        }
    } else if (CGarbageChains::LinkTypeOf(*link.type)) {
        for (asUINT property = 0; property < link.type->GetPropertyCount(); ++property) {
            int typeId = 0;
            int offset = 0;
            bool isReference = false;
            if (link.type->GetProperty(property, nullptr, &typeId, nullptr, nullptr, &offset,
                                       &isReference) < 0 ||
                !(isReference || (typeId & asTYPEID_OBJHANDLE)))
                continue;
            held(typeId, static_cast<const char*>(link.object) + offset, true);
        }
    }
}

// The references to the object, the collector's own included, left as they are; -1 for an object
// whose count cannot be read.
int ReferencesTo(const CGarbageChains::SLinkTypes& types, const CGarbageChains::SLink& link) {
    const asDWORD flags = link.type->GetFlags();
    if (flags & asOBJ_SCRIPT_OBJECT) {
        const auto& object = *static_cast<const asIScriptObject*>(link.object);
        const int count = object.AddRef();
        object.Release();
        return count - 1;
    }
    if (types.IsArray(*link.type))
        return static_cast<CScriptArray*>(link.object)->GetRefCount();
    if (link.type == types.dictionary)
        return static_cast<CScriptDictionary*>(link.object)->GetRefCount();
    if (const CGarbageChains::SLinkType* linkType = CGarbageChains::LinkTypeOf(*link.type))
        return linkType->references(link.object);
    return -1;
}

// Whether the chain of objects that the collector and the one before alone hold, from the object
// that the collector alone holds, is kLongChain links deep anywhere (a list, a branch of a tree,
// through arrays and dictionaries). Each object of it is held by one other, so no object is
// looked at twice.
bool HeadsLongChain(const CGarbageChains::SLinkTypes& types, const CGarbageChains::SLink& first) {
    std::vector<std::pair<CGarbageChains::SLink, unsigned>> walk{{first, 1u}};
    while (!walk.empty()) {
        const CGarbageChains::SLink held = walk.back().first;
        const unsigned depth = walk.back().second;
        walk.pop_back();
        if (depth >= CGarbageChains::kLongChain)
            return true;
        ForEachHeld(types, held, [&](const CGarbageChains::SLink& next) {
            if ((next.type->GetFlags() & asOBJ_GC) && ReferencesTo(types, next) == 2)
                walk.emplace_back(next, depth + 1);
        });
    }
    return false;
}

// The collection under way on this thread: a destructor that asks for another inside it finds
// the collector taken by its own thread.
thread_local const CGarbageChains* t_collecting = nullptr;

// The containers whose references a collection lets go after its destructors (null: none put
// off on this thread), each with a reference taken so that the collector keeps it whole.
struct SPutOff {
    void* container;
    AngelScript::asIScriptEngine* engine;
    const CGarbageChains::SContainerKind* kind;
};
thread_local std::vector<SPutOff>* t_putOff = nullptr;

} // namespace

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
    m_linkTypes.dictionary = engine.GetTypeInfoByDecl("dictionary");
    return true;
}

void CGarbageChains::Detach() {
    const std::lock_guard lock(m_collecting);
    m_engine = nullptr;
    m_holdType = nullptr;
    m_linkTypes = {};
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
    // A destructor may end another engine's garbage: its collection keeps its own.
    std::vector<SPutOff> putOff;
    struct SEnd {
        CGarbageChains& chains;
        std::vector<SPutOff>* outer;
        ~SEnd() {
            chains.m_looking.store(std::thread::id());
            for (const SLink& link : std::exchange(chains.m_taken, {}))
                chains.m_engine->ReleaseScriptObject(link.object, link.type);
            t_putOff = outer;
            t_collecting = nullptr;
        }
    } end{*this, std::exchange(t_putOff, &putOff)};
    const bool ran = CollectChains();
    t_putOff = end.outer;
    // Every destructor of the garbage has run: the containers let go now, each held by the
    // collector alone after, and the next cycle ends them and what they held together.
    for (const SPutOff& container : putOff)
        container.kind->releaseReferences(container.container, container.engine);
    for (const SPutOff& container : putOff)
        container.kind->release(container.container);
    if (ran && !putOff.empty())
        RunFullCycle(0);
}

bool CGarbageChains::CollectChains() {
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
        return false;
    // The sweeps count every object they look at, the hook too, with no detection's references
    // left: the hook takes the chains then.
    m_looking.store(std::this_thread::get_id());
    if (!RunFullCycle(asGC_DESTROY_GARBAGE))
        return false;
    m_looking.store(std::thread::id());
    hook.reset();
    // A collection that found no garbage, in a live set of the objects' bound, costs three passes
    // over all of it: with nothing ended and no cycle found, the graph is the one it looked at,
    // and a sweep alone ends the hook that it held.
    if (m_taken.empty() && Found() == foundBefore)
        return RunFullCycle(asGC_DESTROY_GARBAGE);
    if (!m_taken.empty()) {
        auto* holder = new CChainHold(nullptr, std::exchange(m_taken, {}));
        // The collector takes its own reference; the holder's own is the one it holds itself.
        m_engine->NotifyGarbageCollectorOfNewObject(holder, m_holdType);
    }
    return RunFullCycle(0);
}

void CGarbageChains::ReleaseReferences(void* container, asIScriptEngine* engine,
                                       const SContainerKind& kind) {
    if (!t_putOff) {
        kind.releaseReferences(container, engine);
        return;
    }
    kind.addRef(container);
    t_putOff->push_back({container, engine, &kind});
}

CGarbageChains::SFound CGarbageChains::Found() const {
    SFound found;
    asUINT size = 0;
    m_engine->GetGCStatistics(&size, &found.destroyed, &found.detected, nullptr,
                              &found.newDestroyed);
    return found;
}

namespace {

constexpr CGarbageChains::SContainerKind kArrayContainer{
    [](void* array, asIScriptEngine* engine) {
        static_cast<CScriptArray*>(array)->ReleaseAllHandles(engine);
    },
    [](void* array) { static_cast<CScriptArray*>(array)->AddRef(); },
    [](void* array) {
        static_cast<CScriptArray*>(array)->Release();
    }};

// Released here while the collector holds the dictionary, never as its last reference.
constexpr CGarbageChains::SContainerKind kDictionaryContainer{
    [](void* dictionary, asIScriptEngine* engine) {
        static_cast<CScriptDictionary*>(dictionary)->ReleaseAllReferences(engine);
    },
    [](void* dictionary) { static_cast<CScriptDictionary*>(dictionary)->AddRef(); },
    [](void* dictionary) {
        static_cast<CScriptDictionary*>(dictionary)->Release();
    }};

void ReleaseArrayReferences(asIScriptEngine* engine, CScriptArray* array) {
    CGarbageChains::ReleaseReferences(array, engine, kArrayContainer);
}

void ReleaseDictionaryReferences(asIScriptEngine* engine, CScriptDictionary* dictionary) {
    CGarbageChains::ReleaseReferences(dictionary, engine, kDictionaryContainer);
}

} // namespace

bool CGarbageChains::PutOffForm(const char* object, asEBehaviours behaviour, asDWORD convention,
                                asSFuncPtr* form) {
    if (behaviour != asBEHAVE_RELEASEREFS || convention != asCALL_THISCALL || !object)
        return false;
    if (std::strcmp(object, "array<T>") == 0)
        *form = asFUNCTION(ReleaseArrayReferences);
    else if (std::strcmp(object, "dictionary") == 0)
        *form = asFUNCTION(ReleaseDictionaryReferences);
    else
        return false;
    return true;
}

bool CGarbageChains::SLinkTypes::IsArray(const asITypeInfo& type) const {
    const char* space = type.GetNamespace();
    return (type.GetFlags() & asOBJ_TEMPLATE) && type.GetSubTypeCount() == 1 &&
           std::strcmp(type.GetName(), "array") == 0 && (!space || !*space);
}

namespace {
constexpr asPWORD kLinkTypeUserData = 0x4C4E4B54; // "LNKT"
} // namespace

void CGarbageChains::MarkLinkType(asITypeInfo& type, const SLinkType& links) {
    type.SetUserData(const_cast<SLinkType*>(&links), kLinkTypeUserData);
}

const CGarbageChains::SLinkType* CGarbageChains::LinkTypeOf(const asITypeInfo& type) {
    return static_cast<const SLinkType*>(type.GetUserData(kLinkTypeUserData));
}

void CGarbageChains::TakeChainsFromInside() {
    // Only the collection's own thread, inside the collector's work: no other thread steps it.
    if (m_looking.load() != std::this_thread::get_id())
        return;
    m_looking.store(std::thread::id());
    asUINT size = 0;
    m_engine->GetGCStatistics(&size);
    for (asUINT index = 0; index < size; ++index) {
        SLink first;
        if (m_engine->GetObjectInGC(index, nullptr, &first.object, &first.type) < 0 ||
            !first.object || !first.type || first.type == m_holdType ||
            ReferencesTo(m_linkTypes, first) != 1 || !HeadsLongChain(m_linkTypes, first))
            continue;
        m_engine->AddRefScriptObject(first.object, first.type);
        m_taken.push_back(first);
    }
}

} // namespace Tovik::AngelScriptEngine
