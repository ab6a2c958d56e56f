#pragma once

#include <string>

namespace Tovik::Platform {

// Where this user's and this machine's folders are, after the XDG base-directory conventions.
// Read from the environment (and the desktop's user-dirs file) at every call, so a process (or a
// test) that changes HOME or the XDG variables is followed at once; nothing is created here. An
// empty text means the folder cannot be told (no home folder). Reentrant as far as the C library's
// getenv is: not while another thread changes the environment.

// $HOME, else the home folder of the user's password database entry.
std::string GetUserHomeFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else the home folder's ".config".
std::string GetUserConfigFolder();
// $XDG_DOCUMENTS_DIR when it is an absolute path; else the folder that the desktop's
// user-dirs.dirs file in the config folder names (XDG_DOCUMENTS_DIR="$HOME/..." or an absolute
// path, as desktops write it, possibly in the user's language); else the home folder's
// "Documents".
std::string GetUserDocumentsFolder();
// Where add-on programs are installed on this machine: $TOVIK_PROGRAMS_FOLDER when it is an
// absolute path (read at every call), else "/opt".
std::string GetProgramsFolder();

} // namespace Tovik::Platform
