#pragma once

#include <angelscript.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Tovik::AngelScriptEngine {

class CChainHold;

// The full collection of one script engine that ends the structures a script let go (a list, a
// tree, a list ending at a sentinel) whole, from any thread of the engine.
//
// The library's collector ends a chain that it alone holds one link per sweep of everything it
// holds: a dropped list of 100,000 links takes minutes. A cycle it ends at once: its detection
// finds what only the garbage holds, runs every destructor while all of it still lives, and only
// then lets the handles go. So the collection hands the first object of every long dropped
// chain to a holder that its detection sees as garbage with them, and the chain ends in one
// detection, each destructor seeing what it held, as a cycle's do.
//
// Only the library's collector ever ends an object that it alone holds, and any thread of the
// engine may run a step of it (automatic collection runs steps on the threads that make
// objects): the chains are looked at from inside the collector's own work, through a hook
// object that it holds for the collection, while this thread holds the collector and no other
// thread may step it.
// Each first link is taken with a reference there, so that nothing ends it before the holder has
// it.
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

    // Chains this long or longer go to the holder; the collector ends a shorter chain in as many
    // sweeps, its destructors in the order of its links.
    static constexpr unsigned kLongChain = 64;

private:
    friend class CChainHold;
    // The look at the collector's objects, from inside its work (the hook's count).
    void TakeChainsFromInside();
    // Runs the library's full cycle with the flags, waiting a little for a step that another
    // thread is making; false when the collector could not be had.
    bool RunFullCycle(AngelScript::asDWORD flags);

    AngelScript::asIScriptEngine* m_engine = nullptr;
    AngelScript::asITypeInfo* m_holdType = nullptr;
    // One collection at a time; the thread whose collection looks for chains now.
    std::mutex m_collecting;
    std::atomic<std::thread::id> m_looking{};
    std::vector<AngelScript::asIScriptObject*> m_taken;
};

} // namespace Tovik::AngelScriptEngine
