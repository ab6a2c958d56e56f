#pragma once

#include "tovik-host/StateFile.h"

#include <string>

namespace Tovik::Host {

class CHostSession;

// The plug-in's state as a host saves it: every chunk the plug-in lists, each record sized by
// GetChunkSize and filled by GetChunk. Throws CHostError (EExitStatus::kPlugin) when the plug-in
// fails to give one.
CChunkList SaveState(CHostSession& session);

// Hands every chunk to the plug-in, grants the parameter changes it asks for in return, and then
// checks that each chunk is the active one, so that a chunk the plug-in ignored does not pass for
// restored. Throws CHostError (EExitStatus::kState) naming the source for a chunk the plug-in does
// not keep, refuses, or did not take.
void RestoreState(CHostSession& session, const CChunkList& chunks, const std::string& source);

} // namespace Tovik::Host
