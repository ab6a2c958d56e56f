#pragma once

#include <string>

namespace Tovik::AngelScriptEngine {

// Whether a file a script names may go to a reader that opens it as it is, on the thread that
// runs the script: a regular file of a size a skin file may have, so that a FIFO or a device
// never blocks that thread.
bool IsReadableScriptResourceFile(const std::string& path);

} // namespace Tovik::AngelScriptEngine
