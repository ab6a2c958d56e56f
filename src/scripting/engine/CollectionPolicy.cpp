#include "scripting/engine/CollectionPolicy.h"

#include "appengine/skin/model/ScriptEngine.h"
#include "core/Command.h"
#include "core/threads/ThreadInvoker.h"
#include "scripting/api/ScriptThread.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/ASEngineParts.h"
#include "scripting/engine/GarbageChains.h"
#include "scripting/engine/ReferenceBounds.h"
#include "scripting/engine/RunBudget.h"
#include "system/Clock.h"

#include <angelscript.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

long long Now() {
    return System::GetSteadyClock().GetCounter();
}

// The real time until a count of the steady clock, for a wait.
std::chrono::nanoseconds Until(long long counter) {
    const long long frequency = std::max(System::GetSteadyClock().GetFrequency(), 1ll);
    const long long left = std::max(counter - Now(), 0ll);
    return std::chrono::nanoseconds(
        static_cast<long long>(static_cast<double>(left) * 1e9 / static_cast<double>(frequency)));
}

} // namespace

CCollectionPolicy::CCollectionPolicy(std::function<void()> postSlice)
    : m_postSlice(std::move(postSlice)) {}

CCollectionPolicy::~CCollectionPolicy() {
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool CCollectionPolicy::SliceDue() const {
    return Now() >= m_pauseEnds.load(std::memory_order_relaxed);
}

void CCollectionPolicy::SliceRan(long long started, long long ended) {
    m_pauseEnds.store(ended + kPauseFactor * std::max(ended - started, 0ll),
                      std::memory_order_relaxed);
}

void CCollectionPolicy::PostNextSlice() {
    {
        const std::lock_guard lock(m_mutex);
        if (m_cancelled || m_ending)
            return;
        m_pending = true;
        // A thread of its own only once a series needs one: engines whose threads never grow
        // the collector that far never start it.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
}

void CCollectionPolicy::Cancel() {
    {
        // Taken while a post is under way: it has ended once the lock is had.
        const std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_pending = false;
    }
    m_changed.notify_all();
}

void CCollectionPolicy::Resume() {
    const std::lock_guard lock(m_mutex);
    m_cancelled = false;
}

void CCollectionPolicy::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_ending || (m_pending && !m_cancelled); });
        if (m_ending)
            return;
        // The pause may grow meanwhile (a slice that the engine's own run made): the post waits
        // for its end as it is then.
        while (!m_ending && m_pending && !m_cancelled && !SliceDue())
            m_changed.wait_for(lock, Until(m_pauseEnds.load(std::memory_order_relaxed)));
        if (m_ending)
            return;
        if (!m_pending || m_cancelled)
            continue;
        m_pending = false;
        // Posted under the lock: Cancel returns only once no post is under way.
        m_postSlice();
    }
}

// ---------------------------------------------------------------------------------------------
// The engine's ways into a collection

void CASEngine::WeighBookkeeping() const {
    asUINT held = 0;
    if (m_engine)
        m_engine->GetGCStatistics(&held);
    const long long bytes =
        static_cast<long long>(held) * CCollectionPolicy::kBookkeepingBytesPerObject;
    if (m_engineHeap)
        m_engineHeap->AddBookkeeping(bytes - m_bookkeepingWeighed.exchange(bytes));
}

bool CASEngine::CollectForBounds(asIScriptContext* context) {
    return CollectBeforeJudging(context, false) == ECollection::Ran;
}

CASEngine::ECollection CASEngine::CollectBeforeJudging(asIScriptContext* context,
                                                       bool lineBoundary) {
    SRunBudget* budget = FindRunBudget(this);
    if (!m_engine || !budget || CountedCompileUnderWay() || (context && RunsDestructor(*context)))
        return ECollection::NotHere;
    // A script thread has the engine's thread collect for it, where it changes nothing that the
    // collection reads.
    if (budget->scriptThread)
        return lineBoundary && CollectForScriptThread() ? ECollection::Ran : ECollection::NotHere;
    // Runs of the engine on another thread run beside the collection.
    if (!OnOwnerThread() || budget->boundCollections >= kBoundCollectionsPerRun)
        return ECollection::NotHere;
    // While script threads run, what the collector holds is mostly theirs: a whole collection of
    // it would hold this thread as long as it takes (seconds on a loaded machine), with every
    // message of its queue waiting. The run's bounds are judged after steps of kBoundStepsMs at
    // most instead, once a run, and the paced slices go on after their pause.
    const bool threads = m_collectForThreads.load();
    if (threads && budget->boundCollections > 0)
        return ECollection::NotHere;
    const System::IClock& clock = System::GetSteadyClock();
    const long long started = clock.GetCounter();
    if (!(threads ? CollectSteps(kBoundStepsMs) : CollectWhole()))
        return ECollection::PutOff;
    ++budget->boundCollections;
    const long long spent = clock.GetCounter() - started;
    if (budget->deadline != SRunBudget::kNoDeadline) {
        budget->deadline += spent;
        budget->backstop += spent;
    }
    return ECollection::Ran;
}

bool CASEngine::CollectForScriptThread() {
    System::IThreadInvoker* invoker = m_threadMessageInvoker.load();
    if (!m_engine || !invoker || OnOwnerThread() || m_stoppingThreads.load())
        return false;
    unsigned long long awaited = 0;
    {
        const std::lock_guard lock(m_collectionsMutex);
        // One under way may have begun before what the thread dropped: the next one ends it.
        awaited = m_collectionsBegun + 1;
    }
    if (!PostCollection(*invoker))
        return false;
    const CCollectorGate::CStepOut waiting;
    const auto done = [&] {
        return m_collectionsEnded >= awaited || m_stoppingThreads.load();
    };
    // The collection is a series of paced slices, which may take many times the work of one
    // full collection: the thread waits while slices end, and gives up once none ended for
    // kThreadCollectionWaitMs (the engine's thread is busy elsewhere) or after
    // kThreadSeriesWaitMs in all (other threads make garbage faster than the slices end it).
    const auto giveUp =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kThreadSeriesWaitMs);
    std::unique_lock lock(m_collectionsMutex);
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        const unsigned long long slices = m_slicesEnded;
        if (!m_collectionsChanged.wait_for(lock, std::chrono::milliseconds(kThreadCollectionWaitMs),
                                           [&] { return done() || m_slicesEnded != slices; }))
            break;
    }
    return m_collectionsEnded >= awaited && !m_stoppingThreads.load();
}

bool CASEngine::PostCollection(System::IThreadInvoker& invoker, bool full) {
    (full ? m_collectionWanted : m_stepsWanted).store(true);
    if (m_collectionPosted.exchange(true))
        return true;
    auto collection =
        std::make_unique<CPostedToEngine<&CASEngine::CollectForThreads>>(m_handOverTarget);
    if (!invoker.InvokeAsync(collection.get(), true)) {
        m_collectionPosted.store(false);
        return false;
    }
    collection.release();
    return true;
}

void CASEngine::AskForCollectionIfGrown() {
    System::IThreadInvoker* invoker = m_threadMessageInvoker.load();
    if (!m_engine || !invoker || m_stoppingThreads.load())
        return;
    asUINT held = 0;
    m_engine->GetGCStatistics(&held);
    const unsigned grown = std::max(kThreadCollectFloor, 2 * m_collectedSize.load());
    if (held <= grown)
        return;
    // Inside a slice's pause the series posts its next slice itself.
    if (!m_collectionPosted.load() && m_policy->SliceDue())
        PostCollection(*invoker, false);
    // A worker that makes garbage faster than the paced slices end it waits for the next one:
    // it goes on at the pace of its collection, and what a later full collection must go over
    // stays within a few times what the scripts hold.
    // While the engine's thread makes no slice (a run of its own waits for the worker) the
    // worker waits no more until one ended.
    if (held > kThreadBehindFactor * grown && !m_sliceWaitGaveUp.load()) {
        unsigned long long slices = 0;
        {
            const std::lock_guard lock(m_collectionsMutex);
            slices = m_slicesEnded;
        }
        const CCollectorGate::CStepOut waiting;
        std::unique_lock lock(m_collectionsMutex);
        if (!m_collectionsChanged.wait_for(
                lock, std::chrono::milliseconds(kThreadBehindWaitMs),
                [&] { return m_slicesEnded != slices || m_stoppingThreads.load(); }))
            m_sliceWaitGaveUp.store(true);
    }
}

void CASEngine::CollectForThreads() {
    m_collectionPosted.store(false);
    // Inside a run the collection could end what the run stands on: the run's end collects, and
    // a worker that still grows asks for its steps again.
    if (!m_engine || AppEngine::CScriptRunCount::OnThisThread() > 0)
        return;
    if (m_collectionWanted.exchange(false)) {
        m_stepsWanted.store(false);
        StepForFullCollection(true);
        return;
    }
    if (m_stepsWanted.exchange(false))
        StepForThreads();
}

void CASEngine::StepForFullCollection(bool asked) {
    // What the threads wait for is a series of paced slices that goes on until the steps of a
    // whole detection ended nothing more: a full collection of all that they made would hold
    // this thread for seconds. It counts as one full collection as it ends.
    if (!m_fullSeries) {
        m_fullSeries = true;
        m_idleSteps = 0;
        const std::lock_guard lock(m_collectionsMutex);
        ++m_collectionsBegun;
    } else if (asked) {
        // The series under way may have passed over what the thread dropped: the next ends it.
        m_seriesAgain = true;
    }
    StepForThreads();
}

void CASEngine::EndFullSeries(unsigned held) {
    m_collectedSize.store(held);
    {
        const std::lock_guard lock(m_collectionsMutex);
        ++m_collectionsEnded;
        if (std::exchange(m_seriesAgain, false))
            ++m_collectionsBegun;
        else
            m_fullSeries = false;
    }
    m_collectionsChanged.notify_all();
}

void CASEngine::StepForThreads() {
    // Inside the pause after the last slice the queue's other messages and the threads go first:
    // the slice comes when the pause is over.
    if (!m_policy->SliceDue()) {
        m_policy->PostNextSlice();
        return;
    }
    const System::IClock& clock = System::GetSteadyClock();
    const long long started = clock.GetCounter();
    const CCollectorGate::CClosed closed(*m_collectorGate, std::chrono::milliseconds(kStepWaitMs));
    if (!closed) {
        // The series that threads wait for tries again after a pause.
        if (m_fullSeries) {
            m_policy->SliceRan(started, clock.GetCounter());
            m_policy->PostNextSlice();
        }
        return;
    }
    asUINT held = 0;
    asUINT destroyed = 0;
    asUINT detected = 0;
    m_engine->GetGCStatistics(&held, &destroyed, &detected);
    const unsigned long long endedBefore = static_cast<unsigned long long>(destroyed) + detected;
    m_idleSteps += RunCollectorSteps(kThreadStepSliceMs);
    EndSlice(started);
    m_engine->GetGCStatistics(&held, &destroyed, &detected);
    if (held == 0 && m_fullSeries)
        EndFullSeries(held);
    if (!m_fullSeries && held <= std::max(kThreadCollectFloor, 2 * m_collectedSize.load())) {
        m_idleSteps = 0;
        return;
    }
    // The detection of cycles goes on over many slices, and while it does, every object it
    // looks at is held by it: even garbage without a cycle ends only when the detection has
    // passed over all of them. Slices that ended nothing for the steps of a whole detection have
    // found what the scripts hold, which the next growth is measured from (a full collection
    // here would hold the engine's thread for seconds with as many objects).
    const bool ended = static_cast<unsigned long long>(destroyed) + detected != endedBefore;
    if (ended)
        m_idleSteps = 0;
    if (m_idleSteps >= kDetectionStepsPerObject * static_cast<unsigned long long>(held)) {
        m_idleSteps = 0;
        m_collectedSize.store(held);
        if (!m_fullSeries)
            return;
        EndFullSeries(held);
        if (!m_fullSeries)
            return;
    }
    // The next slice once its pause is over: a slice posted at once would go before every
    // input, paint and timer message that waits in the queue, again and again.
    m_policy->PostNextSlice();
}

void CASEngine::CollectWhileWaiting() {
    if (!m_engine || !OnOwnerThread() || CountedCompileUnderWay())
        return;
    // A series under way would wait for the end of this thread's run: the collection is whole
    // here, where the thread waits anyway.
    const bool wanted = m_collectionWanted.exchange(false);
    if ((wanted || m_fullSeries) && !CollectWhole() && wanted)
        m_collectionWanted.store(true);
}

void CASEngine::CollectAsSingleThreaded() {
    if (!m_collectForThreads.load() || !m_engine || ScriptThreadsRun(m_engine))
        return;
    // No script thread runs, and only this thread starts one now; a series that they waited for
    // has nothing more to wait for it.
    m_seriesAgain = false;
    if (m_fullSeries)
        EndFullSeries(m_collectedSize.load());
    m_engine->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, 1);
    m_collectForThreads.store(false);
    m_threadsStarted.store(false);
}

void CASEngine::BeforeScriptThreadStarts() {
    // The first start comes before any script thread of the engine runs: none reads the
    // property as it changes.
    if (!m_engine || m_threadsStarted.exchange(true))
        return;
    if (m_engine->GetEngineProperty(asEP_AUTO_GARBAGE_COLLECT) != 0) {
        m_engine->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, 0);
        m_collectForThreads.store(true);
    }
}

void CASEngine::CollectGarbageStep() {
    if (!m_engine)
        return;
    const CCollectorGate::CClosed closed(*m_collectorGate, std::chrono::milliseconds(kStepWaitMs));
    if (!closed)
        return;
    const CLibraryWork work(*this);
    const CCountedCollection blocks;
    m_engine->GarbageCollect(asGC_ONE_STEP, 1);
}

void CASEngine::CollectGarbage() {
    CollectWhole();
}

bool CASEngine::CollectWhole() {
    if (!m_engine)
        return false;
    const CCollectorGate::CClosed closed(*m_collectorGate,
                                         std::chrono::milliseconds(kFullCollectionWaitMs));
    if (!closed)
        return false;
    {
        const std::lock_guard lock(m_collectionsMutex);
        ++m_collectionsBegun;
    }
    {
        const CLibraryWork work(*this);
        const CCountedCollection blocks;
        const CSpareContext spare(*this);
        m_chains->Collect();
    }
    asUINT held = 0;
    m_engine->GetGCStatistics(&held);
    m_collectedSize.store(held);
    WeighBookkeeping();
    {
        const std::lock_guard lock(m_collectionsMutex);
        // A series under way ends with it: what it stood for, and what was asked meanwhile, is
        // done.
        m_collectionsEnded += std::exchange(m_fullSeries, false) ? 2 : 1;
        m_seriesAgain = false;
    }
    m_collectionsChanged.notify_all();
    return true;
}

bool CASEngine::CollectSteps(long long ms) {
    const long long started = System::GetSteadyClock().GetCounter();
    const CCollectorGate::CClosed closed(*m_collectorGate,
                                         std::chrono::milliseconds(kFullCollectionWaitMs));
    if (!closed)
        return false;
    asUINT destroyed = 0;
    asUINT detected = 0;
    m_engine->GetGCStatistics(nullptr, &destroyed, &detected);
    const unsigned long long endedBefore = static_cast<unsigned long long>(destroyed) + detected;
    const unsigned long long steps = RunCollectorSteps(ms);
    m_engine->GetGCStatistics(nullptr, &destroyed, &detected);
    // Steps that ended something are not the idle ones that end a series the threads wait for.
    const bool ended = static_cast<unsigned long long>(destroyed) + detected != endedBefore;
    m_idleSteps = ended ? 0 : m_idleSteps + steps;
    WeighBookkeeping();
    EndSlice(started);
    return true;
}

unsigned long long CASEngine::RunCollectorSteps(long long ms) {
    const System::IClock& clock = System::GetSteadyClock();
    const CLibraryWork work(*this);
    const CCountedCollection blocks;
    const CSpareContext spare(*this);
    const long long until = clock.GetCounter() + ms * std::max(clock.GetFrequency() / 1000, 1ll);
    constexpr asUINT kStepsPerLook = 256;
    unsigned long long steps = 0;
    do {
        m_engine->GarbageCollect(asGC_ONE_STEP, kStepsPerLook);
        steps += kStepsPerLook;
    } while (clock.GetCounter() < until);
    return steps;
}

void CASEngine::EndSlice(long long started) {
    m_policy->SliceRan(started, System::GetSteadyClock().GetCounter());
    {
        const std::lock_guard lock(m_collectionsMutex);
        ++m_slicesEnded;
    }
    m_sliceWaitGaveUp.store(false);
    m_collectionsChanged.notify_all();
}

CASEngine::CSpareContext::CSpareContext(CASEngine& engine)
    : m_engine(engine)
    , m_kept(engine.OnOwnerThread() && !std::exchange(engine.m_keepSpareContext, true)) {}

CASEngine::CSpareContext::~CSpareContext() {
    if (!m_kept)
        return;
    m_engine.m_keepSpareContext = false;
    if (m_engine.m_spareContext)
        std::exchange(m_engine.m_spareContext, nullptr)->Release();
}

void CASEngine::EndCrowdedGarbage() {
    CollectGarbage();
}

namespace {

// Lets go of every handle that the script objects in the engine's collector hold: each object is
// then held by the collector alone (or by native code), and one sweep ends them all, whatever
// the order of their chains. Their destructors run after it, as they do for cycles that the
// collector breaks.
void ReleaseCollectedHandles(asIScriptEngine& engine) {
    asUINT size = 0;
    engine.GetGCStatistics(&size);
    for (asUINT index = 0; index < size; ++index) {
        void* object = nullptr;
        asITypeInfo* type = nullptr;
        if (engine.GetObjectInGC(index, nullptr, &object, &type) < 0 || !object || !type ||
            !(type->GetFlags() & asOBJ_SCRIPT_OBJECT))
            continue;
        auto& scriptObject = *static_cast<asIScriptObject*>(object);
        for (asUINT property = 0; property < scriptObject.GetPropertyCount(); ++property) {
            const int typeId = scriptObject.GetPropertyTypeId(property);
            if (!(typeId & asTYPEID_OBJHANDLE))
                continue;
            auto* slot = static_cast<void**>(scriptObject.GetAddressOfProperty(property));
            if (!slot || !*slot)
                continue;
            // An object held by nothing else ends here (a class that forms no cycles is not in
            // the collector): its destructor may add objects to the collector, after this index.
            engine.ReleaseScriptObject(std::exchange(*slot, nullptr),
                                       engine.GetTypeInfoById(typeId));
        }
    }
}

} // namespace

void CASEngine::CollectAtEnd() {
    // The script threads were stopped: the gate closes at once.
    const CCollectorGate::CClosed closed(*m_collectorGate, std::chrono::milliseconds(0));
    const CCountedCollection blocks;
    const CSpareContext spare(*this);
    // Steps of the library's collector end a sound skin's garbage with its destructors as they
    // would run in its runs. A chain of objects that the collector holds each link of ends one
    // link per sweep of all it holds (quadratic in the chain's length): once the steps stop
    // ending objects, or the engine's run time is spent, a full collection ends the chains
    // whole.
    const System::IClock& clock = System::GetSteadyClock();
    // Outside the engine's thread no run's time bounds it: the bound alone does.
    const long long runLeftMs = GetRunTimeLeftMs();
    const long long leftMs = runLeftMs < 0 ? kCollectAtEndMs : runLeftMs;
    const long long perMs = std::max(clock.GetFrequency() / 1000, 1ll);
    const long long deadline = clock.GetCounter() + std::min(leftMs, kCollectAtEndMs) * perMs;
    constexpr asUINT kStepsPerLook = 64;
    asUINT size = 0;
    asUINT ended = 0;
    asUINT detected = 0;
    m_engine->GetGCStatistics(&size, &ended, &detected);
    unsigned long long idleSteps = 0;
    // Steps ending one link of a chain per sweep would spend the whole time on it: past a few
    // sweeps and detections of all the collector held, the full collection below ends it whole.
    unsigned long long stepsLeft = kSweepsAtEnd * (8ull * size + kStepsPerLook);
    while (size > 0 && clock.GetCounter() < deadline && stepsLeft > 0) {
        const asUINT endedBefore = ended + detected;
        m_engine->GarbageCollect(asGC_ONE_STEP, kStepsPerLook);
        stepsLeft -= std::min<unsigned long long>(stepsLeft, kStepsPerLook);
        m_engine->GetGCStatistics(&size, &ended, &detected);
        idleSteps = ended + detected == endedBefore ? idleSteps + kStepsPerLook : 0;
        // A sweep and a detection of all the collector holds found nothing more.
        if (idleSteps > 8ull * size + kStepsPerLook)
            break;
    }
    m_chains->Collect();
    m_engine->GetGCStatistics(&size);
    if (size > 0 && clock.GetCounter() >= deadline) {
        ReleaseCollectedHandles(*m_engine);
        m_engine->GarbageCollect(asGC_FULL_CYCLE, 1);
    }
}

void CASEngine::CollectAfterRun() {
    if (!m_engine)
        return;
    asUINT held = 0;
    const bool wanted = m_collectionWanted.exchange(false);
    // A series that the threads wait for goes on here too: what was posted for it inside the
    // run found the run under way.
    if ((wanted || m_fullSeries) && m_collectForThreads.load()) {
        StepForFullCollection(wanted);
        return;
    }
    if (!wanted) {
        CollectGarbageStep();
        m_engine->GetGCStatistics(&held);
        if (held <= std::max(kCollectFloor, 2 * m_collectedSize.load()))
            return;
        // While script threads run, what the collector gained is mostly theirs: a slice of steps
        // ends it without holding this thread as long as a full collection of all of it.
        if (m_collectForThreads.load()) {
            StepForThreads();
            return;
        }
    }
    // A collection put off leaves the size that the last one which ran left (CollectWhole): the
    // next run's end tries again by it.
    if (!CollectWhole() && wanted)
        m_collectionWanted.store(true);
}

} // namespace Tovik::AngelScriptEngine
