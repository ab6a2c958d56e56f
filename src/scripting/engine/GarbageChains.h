#pragma once

// The chains' collection is made with the collector gate closed: its callers hold both.
#include "scripting/engine/CollectorGate.h"

#include <angelscript.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Tovik::AngelScriptEngine {

class CChainHold;

// The full collection of one script engine that ends the structures a script let go (a list, a
// tree, a list ending at a sentinel) whole, made with the engine's collector gate closed.
//
// The library's collector ends a chain that it alone holds one link per sweep of everything it
// holds: a dropped list of 100,000 links takes minutes. A cycle it ends at once: its detection
// finds what only the garbage holds, runs every destructor while all of it still lives, and only
// then lets the handles go. So the collection hands the first object of every long dropped
// chain to a holder that its detection sees as garbage with them, and the chain ends in one
// detection, each destructor seeing what it held, as a cycle's do.
//
// Only the library's collector ever ends an object that it alone holds: the chains are looked at
// from inside the collector's own work, through a hook object that it holds for the collection,
// while this thread holds the collector and no other thread may step it. Each first link is
// taken with a reference there, so that nothing ends it before the holder has it.
class CGarbageChains {
public:
    CGarbageChains() = default;
    ~CGarbageChains();
    CGarbageChains(const CGarbageChains&) = delete;
    CGarbageChains& operator=(const CGarbageChains&) = delete;

    // Registers the holder type in the engine; false when it cannot be registered (then Collect
    // does nothing).
    bool Attach(AngelScript::asIScriptEngine& engine);
    // Before the engine goes: Collect does nothing after it.
    void Detach();

    // A full cycle of the collector that ends the long chains of script objects it alone holds
    // whole. A call nested in the collector's own work on this thread does nothing.
    void Collect();

    // Chains this long or longer (counting arrays and dictionaries between objects as links) go
    // to the holder; the collector ends a shorter chain in as many sweeps, its destructors in the
    // order of its links.
    static constexpr unsigned kLongChain = 64;

    // An object the collector holds, with its type.
    struct SLink {
        void* object = nullptr;
        AngelScript::asITypeInfo* type = nullptr;
    };
    // A native type whose objects may be links of a chain: the walk follows its registered
    // handles and references; its count is read here.
    struct SLinkType {
        int (*references)(const void* object);
    };
    // Makes the type's objects links of chains; `links` outlives the engine.
    static void MarkLinkType(AngelScript::asITypeInfo& type, const SLinkType& links);
    static const SLinkType* LinkTypeOf(const AngelScript::asITypeInfo& type);
    // How the collector breaks a container's references (an array's elements, a dictionary's
    // values, an XML node's children): its own function, and its counting.
    struct SContainerKind {
        void (*releaseReferences)(void* container, AngelScript::asIScriptEngine* engine);
        void (*addRef)(void* container);
        void (*release)(void* container);
    };
    // Registered as a container's release of its references for the collector. The collector
    // breaks the garbage it detects object by object in an order of its own, and a container
    // let go there is empty to a destructor that runs after it: in a collection that ends
    // chains the containers let go once every destructor of the garbage has run; elsewhere at
    // once.
    static void ReleaseReferences(void* container, AngelScript::asIScriptEngine* engine,
                                  const SContainerKind& kind);
    // The form of the library's array's or dictionary's release of its references that
    // ReleaseReferences puts off, for a registration of the add-on's own (a method of the
    // container); false for any other registration.
    static bool PutOffForm(const char* object, AngelScript::asEBehaviours behaviour,
                           AngelScript::asDWORD convention, AngelScript::asSFuncPtr* form);
    // The library's containers of the engine, which the walk looks into.
    struct SLinkTypes {
        AngelScript::asITypeInfo* dictionary = nullptr;
        bool IsArray(const AngelScript::asITypeInfo& type) const;
    };

private:
    friend class CChainHold;
    // The look at the collector's objects, from inside its work (the hook's count).
    void TakeChainsFromInside();
    // The cycles of Collect; false when the collector could not be had.
    bool CollectChains();
    // Runs the library's full cycle with the flags, waiting a little for a step that another
    // thread is making; false when the collector could not be had.
    bool RunFullCycle(AngelScript::asDWORD flags);
    // What the collector has ended and found in cycles so far (its running totals).
    struct SFound {
        AngelScript::asUINT destroyed = 0;
        AngelScript::asUINT detected = 0;
        AngelScript::asUINT newDestroyed = 0;
        bool operator==(const SFound&) const = default;
    };
    SFound Found() const;

    AngelScript::asIScriptEngine* m_engine = nullptr;
    AngelScript::asITypeInfo* m_holdType = nullptr;
    // One collection at a time; the thread whose collection looks for chains now.
    std::mutex m_collecting;
    std::atomic<std::thread::id> m_looking{};
    SLinkTypes m_linkTypes;
    std::vector<SLink> m_taken;
};

} // namespace Tovik::AngelScriptEngine
