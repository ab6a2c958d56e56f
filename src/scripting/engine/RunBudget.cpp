#include "scripting/engine/RunBudget.h"

#include "scripting/engine/AddressTable.h"
#include "scripting/engine/CollectorCode.h"
#include "scripting/engine/ReferenceBounds.h"
#include "system/Clock.h"

#include <angelscript.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

namespace Tovik::AngelScriptEngine {

namespace {

thread_local SRunBudget* t_runBudget = nullptr;
thread_local CCountedCompile* t_compile = nullptr;
thread_local const void* t_compileContext = nullptr;

// Whether the library's compiler is what asks for a block: a compile is under way on this thread
// and no script code runs inside it. Never inside a collection: a script destructor that it runs
// may run in the very context that was active when it began (the run that collects before its
// bounds judge it), and what the collector takes for itself is told by its code alone.
bool CompilerAsks() {
    // The library's first look at the active context on a thread takes a block of its own.
    static thread_local bool t_asking = false;
    if (!t_compile || t_compile->IsCollection() || t_asking)
        return false;
    t_asking = true;
    const bool asks = AngelScript::asGetActiveContext() == t_compileContext;
    t_asking = false;
    return asks;
}

// Whether the library's collector is what asks for a block, where its code does not tell it: a
// collection the engine makes is under way on this thread and no script destructor runs inside
// it. The collector grows the library's generic containers (its list of the objects a detection
// found alive, its lists of objects), whose code is named after no collector; one of them refused
// with the skin's heap full is dropped without a word, and the detection then starts over and
// over for minutes.
bool CollectorContainerAsks() {
    // The library's first look at the active context on a thread takes a block of its own.
    static thread_local bool t_asking = false;
    if (!t_compile || !t_compile->IsCollection() || t_asking)
        return false;
    t_asking = true;
    AngelScript::asIScriptContext* context = AngelScript::asGetActiveContext();
    const bool asks = !context || !RunsDestructor(*context);
    t_asking = false;
    return asks;
}

// What each block of the library's memory functions starts with: the run it was counted to
// (null: none), its size, a mark that tells one of these blocks, and whether the object at the
// block's start has bytes counted beyond it in the table of counted objects (a dictionary's
// entries). Sixteen bytes, so the block after it keeps malloc's alignment.
constexpr std::size_t kBlockMark = 0x5A17;
struct alignas(16) SBlockHeader {
    CRunHeld* run;
    std::size_t bytes : 48;
    std::size_t mark : 15;
    std::size_t objectCounted : 1;
};
static_assert(sizeof(SBlockHeader) == 16);
constexpr std::size_t kMostBlockBytes = (std::size_t{1} << 48) - 1;

// The header of the block that holds the object from its start; null when the object is in no
// such block.
SBlockHeader* BlockOf(const void* object) {
    auto* header = static_cast<SBlockHeader*>(const_cast<void*>(object)) - 1;
    return header->mark == kBlockMark ? header : nullptr;
}

// Counts bytes to the innermost run on this thread and its skin's heap; what the run holds,
// with a reference for the caller (null: nothing counted).
CRunHeld* ChargeInnermostRun(long long bytes) {
    SRunBudget* budget = t_runBudget;
    CRunHeld* run = budget ? budget->held.Get() : nullptr;
    if (!run)
        return nullptr;
    run->Add(bytes);
    run->Retain();
    return run;
}

// Gives bytes back to the run they were counted to while it lasts; once it ended, to its heap and
// to the run under way on this thread of the same skin (a run that freed what an earlier one
// made has made room).
void GiveBack(CRunHeld& run, long long bytes) {
    if (!run.Ended()) {
        run.Add(-bytes);
        return;
    }
    if (SRunBudget* budget = t_runBudget; budget && budget->engineHeap == &run.Heap()) {
        if (CRunHeld* current = budget->held.Get()) {
            current->Add(-bytes);
            return;
        }
    }
    run.Heap().Add(-bytes);
}

// Counts bytes more to a run that may have ended: once it did, to its heap alone.
void ChargeAgain(CRunHeld& run, long long bytes) {
    if (run.Ended())
        run.Heap().Add(bytes);
    else
        run.Add(bytes);
}

// What the blocks and objects freed inside a collection give back, gathered by the run they were
// counted to: a collection frees some hundred thousand of them at a time, nearly all of one run,
// and three atomic operations each (every one a barrier for the processor) would cost more than
// the freeing. Given back at the collection's end, before anything on the thread weighs a
// request, and whenever the run changes or much is gathered, so no other thread sees the skin
// hold more than that for long.
class CPendingGiveBack {
public:
    ~CPendingGiveBack() { Flush(); }

    void Add(CRunHeld& run, long long bytes) {
        if (&run != m_run) {
            Flush();
            m_run = &run;
        }
        m_bytes += bytes;
        ++m_references;
        if (m_references >= kMostReferences || m_bytes >= kMostBytes)
            Flush();
    }
    void Flush() noexcept {
        if (CRunHeld* run = std::exchange(m_run, nullptr)) {
            GiveBack(*run, std::exchange(m_bytes, 0));
            run->Release(std::exchange(m_references, 0));
        }
    }

private:
    static constexpr long long kMostReferences = 4096;
    static constexpr long long kMostBytes = 1ll << 20;

    CRunHeld* m_run = nullptr;
    long long m_bytes = 0;
    long long m_references = 0;
};
thread_local CPendingGiveBack t_pendingGiveBack;

// Gives back bytes counted to a run, with the reference to it that held them.
void GiveBackAndRelease(CRunHeld& run, long long bytes) {
    if (t_compile && t_compile->IsCollection()) {
        t_pendingGiveBack.Add(run, bytes);
        return;
    }
    GiveBack(run, bytes);
    run.Release();
}

// Called by the library alone, through the pointer it was given: the return address is the
// library's code that asks.
[[gnu::noinline]] void* CountedScriptAlloc(std::size_t size) {
    if (size > kMostBlockBytes)
        return nullptr;
    // The collector's own blocks are the library's bookkeeping, whether the library's automatic
    // collection asks for them inside a run or a collection the engine makes; they are told by
    // the code that asks alone. A script destructor that a collection runs is weighed and counted
    // as any run's code, in whichever context it runs.
    const bool collectorAsks =
        CalledFromTheLibrarysCollector(__builtin_return_address(0)) || CollectorContainerAsks();
    if (size >= kBoundedScriptRequestBytes && !collectorAsks && !CompilerAsks() &&
        RefusesScriptRequest(size))
        return nullptr;
    void* raw = std::malloc(size + sizeof(SBlockHeader));
    if (!raw)
        return nullptr;
    auto* header = new (raw) SBlockHeader{nullptr, size, kBlockMark, 0};
    if (!collectorAsks)
        header->run = ChargeInnermostRun(static_cast<long long>(size));
    return header + 1;
}

void FreeCountedScriptMemory(void* memory) {
    if (!memory)
        return;
    auto* header = static_cast<SBlockHeader*>(memory) - 1;
    if (CRunHeld* run = header->run)
        GiveBackAndRelease(*run, static_cast<long long>(header->bytes));
    std::free(header);
}

// The objects counted, by their address. Spread over a few locks, as every string operation of
// every skin's thread comes here.
struct SCountedObject {
    CRunHeld* run;
    long long bytes;
};
struct SObjectShard {
    std::mutex mutex;
    CAddressTable<SCountedObject> objects;
};
constexpr std::size_t kObjectShards = 16;

SObjectShard& ShardOf(const void* object) {
    // Never destroyed: an object may go after the static destructors ran (an engine that a static
    // object holds), and an entry left for a string that native code destroyed keeps its skin's
    // heap referenced to the end.
    static SObjectShard* const shards = new SObjectShard[kObjectShards];
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    return shards[(address >> 4) % kObjectShards];
}

// The bytes of the string's buffer on the heap: none while it keeps its text inside itself.
long long StringHeapBytes(const std::string& text) {
    const char* data = text.data();
    const auto* self = reinterpret_cast<const char*>(&text);
    if (data >= self && data < self + sizeof text)
        return 0;
    return static_cast<long long>(text.capacity()) + 1;
}

} // namespace

std::shared_ptr<CEngineHeap> CEngineHeap::Make() {
    // The engines' references count as one; the last of them lets it go as a block does.
    return std::shared_ptr<CEngineHeap>(new CEngineHeap(),
                                        [](CEngineHeap* heap) { heap->Release(); });
}

bool CEngineHeap::Exceeds(long long more) const noexcept {
    const long long budget = GetBudget();
    return budget > 0 && Held() + m_bookkeeping.load(std::memory_order_relaxed) + more > budget;
}

bool CEngineHeap::TryStartThreadRun(int most) noexcept {
    int runs = m_threadRuns.load();
    do {
        if (runs >= most)
            return false;
    } while (!m_threadRuns.compare_exchange_weak(runs, runs + 1));
    return true;
}

void CEngineHeap::EndThreadRun() noexcept {
    m_threadRuns.fetch_sub(1);
}

void CEngineHeap::Release() noexcept {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

CRunHeld* CRunHeld::Make(CEngineHeap& heap) {
    return new CRunHeld(heap);
}

CRunHeld::CRunHeld(CEngineHeap& heap)
    : m_heap(heap) {
    m_heap.Retain();
}

CRunHeld::~CRunHeld() {
    m_heap.Release();
}

void CRunHeld::Release(long long references) noexcept {
    if (m_references.fetch_sub(references, std::memory_order_acq_rel) == references)
        delete this;
}

bool RefusesBoundedScriptRequest(std::size_t size) {
    return size >= kBoundedScriptRequestBytes && RefusesScriptRequest(size);
}

bool RefusesScriptRequest(std::size_t size) {
    t_pendingGiveBack.Flush();
    const auto requested =
        static_cast<long long>(std::min<std::size_t>(size, LLONG_MAX / 2)) + kRefusalHeadroomBytes;
    for (const SRunBudget* budget = t_runBudget; budget; budget = budget->previous) {
        if (budget->Held() + requested > budget->heapBudgetBytes)
            return true;
        if (budget->engineHeap && budget->engineHeap->Exceeds(requested))
            return true;
    }
    return false;
}

CCountedCompile::CCountedCompile(bool collection)
    : m_previous(t_compile)
    , m_context(t_compileContext)
    , m_collection(collection) {
    // The library's first look at the active context on a thread takes a block: taken before the
    // compile is under way, the blocks taken in it never ask the library again for it.
    const void* active = AngelScript::asGetActiveContext();
    t_compile = this;
    t_compileContext = active;
}

CCountedCompile::~CCountedCompile() {
    if (m_collection)
        t_pendingGiveBack.Flush();
    t_compile = m_previous;
    t_compileContext = m_context;
}

bool CountedCompileUnderWay() {
    return t_compile != nullptr;
}

long long CompileBytesForText(std::string_view text) {
    // The library's compiler holds some tens of bytes for each byte of a text, and about a
    // kilobyte of nodes, tokens and bytecode for each entry of a list at its peak: a dense table
    // of numbers takes over 500 bytes a text byte.
    constexpr long long kBytesPerTextByte = 64;
    constexpr long long kBytesPerListEntry = 1024;
    const auto entries = static_cast<long long>(std::count(text.begin(), text.end(), ','));
    const auto bytes = static_cast<long long>(std::min<std::size_t>(text.size(), LLONG_MAX / 2048));
    return bytes * kBytesPerTextByte + entries * kBytesPerListEntry;
}

bool RunsPastTheirBudget() {
    t_pendingGiveBack.Flush();
    for (const SRunBudget* budget = t_runBudget; budget; budget = budget->previous) {
        if (budget->Held() > budget->heapBudgetBytes)
            return true;
        if (budget->engineHeap && budget->engineHeap->Exceeds(0))
            return true;
    }
    return false;
}

CScriptCharge& CScriptCharge::operator=(CScriptCharge&& other) noexcept {
    if (this != &other) {
        Drop();
        m_run = std::exchange(other.m_run, nullptr);
        m_bytes = std::exchange(other.m_bytes, 0);
    }
    return *this;
}

bool CScriptCharge::Take(long long bytes) {
    // What this charge holds now is given back as the new one is counted: only the growth asks.
    const long long more = bytes - (m_run ? m_bytes : 0);
    if (more > 0 && RefusesScriptRequest(static_cast<std::size_t>(more)))
        return false;
    Drop();
    if (CRunHeld* run = ChargeInnermostRun(bytes)) {
        m_run = run;
        m_bytes = bytes;
    }
    return true;
}

void CScriptCharge::Drop() noexcept {
    if (CRunHeld* run = std::exchange(m_run, nullptr))
        GiveBackAndRelease(*run, m_bytes);
    m_bytes = 0;
}

namespace {

// The table's side of counting an object; the object's block, where it is held by one, marks
// whether the object has an entry (changed under the shard's lock, as the entry is).
void CountObject(const void* object, long long bytes, SBlockHeader* block) {
    SObjectShard& shard = ShardOf(object);
    CRunHeld* released = nullptr;
    {
        const std::lock_guard lock(shard.mutex);
        auto* counted = !block || block->objectCounted ? shard.objects.Find(object) : nullptr;
        if (!counted) {
            if (bytes <= 0)
                return;
            CRunHeld* run = ChargeInnermostRun(bytes);
            if (!run)
                return;
            try {
                shard.objects.Add(object, SCountedObject{run, bytes});
            } catch (...) {
                GiveBack(*run, bytes);
                run->Release();
                throw;
            }
            if (block)
                block->objectCounted = 1;
            return;
        }
        // The object's bytes are held by the run of the skin that changed them last: the old
        // count goes back where it was counted, the new one to the run under way here.
        SCountedObject& value = counted->value;
        const long long now = std::max(bytes, 0ll);
        if (now == value.bytes)
            return;
        CEngineHeap& heap = value.run->Heap();
        GiveBack(*value.run, value.bytes);
        SRunBudget* budget = t_runBudget;
        CRunHeld* current =
            now > 0 && budget && budget->engineHeap == &heap ? ChargeInnermostRun(now) : nullptr;
        if (current) {
            released = std::exchange(value.run, current);
        } else if (now > 0) {
            ChargeAgain(*value.run, now);
        }
        value.bytes = now;
        if (now == 0) {
            released = value.run;
            shard.objects.Erase(counted);
            if (block)
                block->objectCounted = 0;
        }
    }
    if (released)
        released->Release();
}

long long CountedObject(const void* object, const SBlockHeader* block) {
    if (block && !block->objectCounted)
        return 0;
    SObjectShard& shard = ShardOf(object);
    const std::lock_guard lock(shard.mutex);
    const auto* counted = shard.objects.Find(object);
    return counted ? counted->value.bytes : 0;
}

void ForgetObject(const void* object, SBlockHeader* block) {
    // The object is being destroyed by the thread that holds it last: no other counts it now.
    if (block && !block->objectCounted)
        return;
    SObjectShard& shard = ShardOf(object);
    SCountedObject counted{nullptr, 0};
    {
        const std::lock_guard lock(shard.mutex);
        auto* found = shard.objects.Find(object);
        if (!found)
            return;
        counted = found->value;
        shard.objects.Erase(found);
        if (block)
            block->objectCounted = 0;
    }
    GiveBackAndRelease(*counted.run, counted.bytes);
}

} // namespace

void CountScriptObject(const void* object, long long bytes) {
    CountObject(object, bytes, nullptr);
}

long long CountedScriptObject(const void* object) {
    return CountedObject(object, nullptr);
}

void ForgetScriptObject(const void* object) {
    ForgetObject(object, nullptr);
}

void CountScriptBlockObject(const void* object, long long bytes) {
    CountObject(object, bytes, BlockOf(object));
}

long long CountedScriptBlockObject(const void* object) {
    return CountedObject(object, BlockOf(object));
}

void ForgetScriptBlockObject(const void* object) {
    ForgetObject(object, BlockOf(object));
}

void CountScriptString(const std::string& text) {
    if (AngelScript::asGetActiveContext())
        CountScriptObject(&text, StringHeapBytes(text));
}

void ForgetScriptString(const std::string& text) {
    // Only a buffer on the heap is ever counted, and every operation that can take a counted
    // string's text back inside it (a swap, a move out of it) is counted again after it: a string
    // that keeps its text inside itself has nothing to give back, and most strings a skin drops
    // are such, so they never look.
    if (StringHeapBytes(text) == 0)
        return;
    ForgetScriptObject(&text);
}

SRunBudget* CurrentRunBudget() {
    return t_runBudget;
}

void SetCurrentRunBudget(SRunBudget* budget) {
    t_runBudget = budget;
}

SRunBudget* FindRunBudget(const void* owner) {
    for (SRunBudget* budget = t_runBudget; budget; budget = budget->previous) {
        if (budget->owner == owner)
            return budget;
    }
    return nullptr;
}

bool HasTimedRunBudget() {
    for (const SRunBudget* budget = t_runBudget; budget; budget = budget->previous) {
        if (!budget->scriptThread)
            return true;
    }
    return false;
}

long long RunTimeLeft(const SRunBudget& budget, long long now, bool weighing) {
    if (budget.scriptThread || budget.deadline == SRunBudget::kNoDeadline)
        return SRunBudget::kNoDeadline;
    if ((weighing || now >= budget.deadline) && budget.deadline < budget.backstop &&
        budget.queuedSeen >= 0) {
        const long long queued = System::GetThreadQueuedNanoseconds();
        if (queued > budget.queuedSeen) {
            const long double perNanosecond =
                static_cast<long double>(System::GetSteadyClock().GetFrequency()) / 1e9L;
            const long double moved =
                static_cast<long double>(queued - budget.queuedSeen) * perNanosecond;
            const long long room = budget.backstop - budget.deadline;
            budget.deadline +=
                moved >= static_cast<long double>(room) ? room : static_cast<long long>(moved);
            budget.queuedSeen = queued;
        }
    }
    return now < budget.deadline ? budget.deadline - now : 0;
}

void InstallBoundedScriptMemory() {
    // Before the library takes any block: every block it frees must carry the header.
    static std::once_flag once;
    std::call_once(once, [] {
        AngelScript::asSetGlobalMemoryFunctions(CountedScriptAlloc, FreeCountedScriptMemory);
    });
}

} // namespace Tovik::AngelScriptEngine
