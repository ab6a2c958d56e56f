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

// Loads a preset file's text into the plug-in.
//
// How a preset reaches the plug-in is this function's choice, and the one place to change it: a
// preset file holds the same document as the plug-in's own state chunk, so the host hands the
// text over as that chunk, the first chunk the plug-in lists besides the layer's chunk of
// parameter values. The record follows the text-chunk convention of the plug-in's state: the
// header as the plug-in writes it for that chunk, the text and a terminating zero from offset 56,
// zeros after it, the header's size the text length plus 61.
//
// Throws CHostError (EExitStatus::kState) when the text holds a zero byte, the plug-in keeps no
// chunk of its own, or it refuses the chunk; EExitStatus::kPlugin when it fails to give it.
void LoadPreset(CHostSession& session, const std::vector<char>& text, const std::string& source);

} // namespace Tovik::Host
