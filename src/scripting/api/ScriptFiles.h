#pragma once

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

// Registers the file add-on's type "file" and the file system add-on's "filesystem" with the
// functions that read or copy in proportion to their input bounded: file.open and
// filesystem.copyFile refuse what IsScriptSourceFile or IsScriptTargetFile refuses, and
// filesystem.move a target that IsScriptTargetFile refuses (failing as for a missing file, -1), and
// file.readString weighs the bytes it would read (no more than the file holds past its position)
// against the runs under way on the calling thread, raising "Out of memory" when refused. The
// add-ons do the work once allowed. False when an add-on did not register one of those functions
// the way this build expects it.
bool RegisterBoundedScriptFiles(AngelScript::asIScriptEngine& engine);

} // namespace Tovik::AngelScriptEngine
