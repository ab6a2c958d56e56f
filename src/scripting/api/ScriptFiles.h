#pragma once

#include <cstddef>
#include <string>

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::AngelScriptEngine {

// Whether a file a script names may go to a reader that opens it as it is, on the thread that
// runs the script: a regular file of a size a skin file may have, so that a FIFO or a device
// never blocks that thread.
bool IsReadableScriptResourceFile(const std::string& path);

// Whether a file function of a script may read or copy from the path: a regular file (through
// links), never a device, a FIFO or a folder, which would block the thread or never end.
bool IsScriptSourceFile(const std::string& path);
// Whether a file function of a script may write to the path: a regular file, or nothing yet.
bool IsScriptTargetFile(const std::string& path);

// How many entries a folder listing of a script (filesystem.getFiles, getDirs) reads at most:
// a listing is native work that no guard interrupts, and a script can fill a folder.
inline constexpr std::size_t kMaxListedEntries = 100000;

// Registers the file add-on's type "file" and the file system add-on's "filesystem" with the
// functions that read or copy in proportion to their input bounded: file.open and
// filesystem.copyFile refuse what IsScriptSourceFile or IsScriptTargetFile refuses, and
// filesystem.move a target that IsScriptTargetFile refuses (failing as for a missing file, -1);
// file.readString weighs the bytes it would read (no more than the file holds past its position)
// against the runs under way on the calling thread, raising "Out of memory" when refused;
// file.readLine reads no further than the file measures, weighed as the line grows, and refuses a
// file that holds more than it measures; filesystem.getFiles and getDirs list in one pass, at
// most kMaxListedEntries entries, weighed. The add-ons do the rest of the work once allowed.
// False when an add-on did not register one of those functions the way this build expects it.
bool RegisterBoundedScriptFiles(AngelScript::asIScriptEngine& engine);

} // namespace Tovik::AngelScriptEngine
