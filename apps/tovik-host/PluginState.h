#pragma once

#include "tovik-host/StateFile.h"

#include <string>

namespace Tovik::Host {

class CHostSession;

// The plug-in's state as a host saves it: every chunk the plug-in lists, each record sized by
// GetChunkSize and filled by GetChunk. Throws CHostError (EExitStatus::kPlugin) when the plug-in
// fails to give one.
CChunkList SaveState(CHostSession& session);

// Hands every chunk to the plug-in, in the order the plug-in lists them (the file's order does
// not matter), grants the parameter changes it asks for in return, and then checks that each
// chunk is the active one, so that a chunk the plug-in ignored does not pass for restored.
// Throws CHostError (EExitStatus::kState) naming the source when the chunks are not each chunk
// the plug-in lists exactly once (one missing, repeated, or one it does not keep: checked before
// any reaches the plug-in), or for a chunk it refuses or did not take; the plug-in then gets the
// state it had before back, so that no half-restored state stays.
void RestoreState(CHostSession& session, const CChunkList& chunks, const std::string& source);

} // namespace Tovik::Host
