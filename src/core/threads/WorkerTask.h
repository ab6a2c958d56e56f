#pragma once

namespace Tovik::System {

// A unit of work registered once and scheduled again and again (for instance once per audio
// block). Deleting a task through its interface unregisters it, waiting for a run in progress.
class IWorkerTask {
public:
    // Marks the task pending and wakes one worker; a task already pending stays pending once.
    // Lock-free: safe on the audio thread.
    virtual void Schedule() = 0;
    virtual ~IWorkerTask() = default;
};

// A worker task that the scheduling thread can also run itself.
class IPoolWorkerTask : public virtual IWorkerTask {
public:
    // Runs the task on the calling thread when it is still pending (no worker has claimed it)
    // and returns true; returns false at once otherwise. Never blocks.
    virtual bool RunIfPending() = 0;
};

// A pool task whose completion can be awaited.
class IWaitablePoolWorkerTask : public virtual IPoolWorkerTask {
public:
    // Waits without limit until a run of the task has completed and consumes that completion:
    // each completed run lets exactly one wait through. Blocks: the audio thread calls it only
    // for tasks it has scheduled in the same block.
    virtual bool Wait() = 0;
};

} // namespace Tovik::System
