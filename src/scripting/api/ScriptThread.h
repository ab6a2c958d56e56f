#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::AngelScriptEngine {

// The script type "Thread": a script function run on an operating-system thread of its own, in a
// context of its own from the engine, with a queue of "any" messages each way. Scripts make one
// with Thread::CreateThread(func) and use run, isRunning, send, receive, receiveForever and wait;
// the thread body calls Thread::Send, Thread::Receive and Thread::ReceiveForever about itself.
// Time-outs are milliseconds on the steady clock; negative means no limit.
//
// At most kMaxScriptThreadRuns runs of one engine are under way at once, and of all the engines
// that share one skin's heap (its sub-skins' and collection items'). On the thread that
// initialised the engine wrapper, a wait without limit lasts at most until the run's deadline.
// Registered natively only: there is no form for the generic calling convention.
void RegisterScriptThread(AngelScript::asIScriptEngine* engine);

// Stops every run of the engine's script threads and joins their threads, before the engine goes:
// the guard of each run's context aborts it at its next suspension point, blocked receives answer
// null and waits -1, and no run starts any more. A run inside a native call (a command that
// system() waits for) is waited for. Nothing for an engine without the type.
void StopScriptThreads(AngelScript::asIScriptEngine* engine);

// Whether a run of the engine's script threads is under way (from its run call to the last step
// of its thread); false for an engine without the type.
bool ScriptThreadsRun(AngelScript::asIScriptEngine* engine);

} // namespace Tovik::AngelScriptEngine
