#pragma once

#include "tovik-host/CommandLine.h"
#include "tovik-host/StateFile.h"

#include <optional>
#include <string>

namespace Tovik::Host {

class CAudioFileReader;
class CHostSession;
class CPluginLibrary;

// The state file of --state-in, read and checked as a file before the plug-in loads: a damaged
// or forged file is refused without the plug-in's load and start. Nothing without --state-in.
// Throws CHostError (EExitStatus::kState).
std::optional<CChunkList> ReadStateFile(const SHostCommand& command);

// Sets a new instance up as the command line asks, in a host's order: the preset (--preset),
// the state (the chunks ReadStateFile gave), then every --set; then the main thread's turn. Throws
// CHostError as each step does. Says in a note each thing the run did not apply or chose for the
// user: the user's default preset it starts from, the factory preset taken over a user preset of
// that name, the preset's values the plug-in keeps against presets, a preset the state replaces,
// and settings that the modes leave without effect. Main thread. True when the --set options
// changed a value the instance had.
bool ApplyCommandSettings(CHostSession& session, const CPluginLibrary& library,
                          const SHostCommand& command, const std::optional<CChunkList>& state);

// Says on standard error, after a run read its input through, what the user should know of the
// input: an input cut short (its header promised more frames than it held, or it ends inside a
// frame or an Ogg page), bytes after its audio that are no audio, and samples that are not finite
// numbers. Main thread.
void NoteInput(const CAudioFileReader& reader);

// A remark on standard error: "tovik-host: note: TEXT".
void Note(const std::string& text);

} // namespace Tovik::Host
