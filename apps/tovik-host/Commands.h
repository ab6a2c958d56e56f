#pragma once

#include "tovik-host/CommandLine.h"

#include <cstdio>

namespace Tovik::Host {

// The host program's commands. Each throws CHostError for a problem that ends it; what they print
// goes to out, warnings and progress to standard error. Main thread.

// Prints the effect's names, components and parameters.
void RunDescribe(const SHostCommand& command, std::FILE* out);

// Lists the factory presets installed with the plug-in and the user's presets in the plug-in's
// user presets folder (names and paths).
void RunPresets(const SHostCommand& command, std::FILE* out);

// Runs the input file through the effect into the output file and prints a one-line summary.
// Every check that can fail is made before the first block; the output (and the state file)
// appear only when everything succeeded.
void RunProcess(const SHostCommand& command, std::FILE* out);

// Opens the plug-in's editor headless as a host opens it, with the settings applied and after a
// short run of silence (or of the input file), and writes what it shows as a PNG file.
void RunEditor(const SHostCommand& command, std::FILE* out);

} // namespace Tovik::Host
