#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace Tovik::System {

// Replaces the file at target (a native path, taken as it is: a link there is replaced, not
// followed) with what write puts into a new file, or leaves target as it was. The new file is
// made exclusively (never one that exists, a link included) in target's folder under a short
// hidden name of its own: two saves, of this process or another, never share one, and a target
// whose name is as long as its folder allows is saved too. It is renamed over target only once
// write returned true and the flush and the close succeeded; otherwise it is removed. write
// receives the file open for binary writing and must not close it. Reentrant; I/O, so never on
// the audio thread.
bool ReplaceFileAtomically(const std::string& target, const std::function<bool(std::FILE*)>& write);

} // namespace Tovik::System
