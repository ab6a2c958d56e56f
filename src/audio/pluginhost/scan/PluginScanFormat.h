#pragma once

// The answer of the plug-in scanner program (apps/tovik-plugin-scan) as its client reads it: the
// program and the client come from one build, so the format is versioned only to catch a stray
// program of another build. One line each:
//   tovik-plugin-scan 1        first line
//   plugin <id> <name>         an offered plug-in (list), the plug-in made (check, try): a VST2
//                              identifier in decimal, a VST3 class identifier in 32 hex digits
//   match <0|1>                check: whether the plug-in made has the identifier asked for
//   refused <reason>           the file is not a plug-in (exit code 2)
//   end                        last line: an answer without it is garbage
// Names and reasons are escaped (EscapePluginScanText); the client ignores lines it does not know.

#include <cstddef>
#include <string>
#include <string_view>

namespace Tovik::Audio::PluginHost {

inline constexpr char kPluginScanHeader[] = "tovik-plugin-scan 1";
inline constexpr char kPluginScanPlugin[] = "plugin";
inline constexpr char kPluginScanMatch[] = "match";
inline constexpr char kPluginScanRefused[] = "refused";
inline constexpr char kPluginScanEnd[] = "end";
// The program's exit code for a file that is not a plug-in (its answer says why).
inline constexpr int kPluginScanNotAPlugin = 2;
// A listing stops after this many plug-ins (a shell whose list never ends); names and reasons are
// cut to this many bytes.
inline constexpr int kPluginScanMaxEntries = 4096;
inline constexpr std::size_t kPluginScanMaxText = 1024;

// The plug-in formats the program can ask about ("vst2", "vst3").
bool IsPluginScanFormat(std::string_view format);
// Whether the text is an identifier of the format: a decimal int for "vst2", exactly 32
// hexadecimal digits for "vst3".
bool IsPluginScanID(std::string_view format, std::string_view id);

// A text on one line: '\\', control characters and DEL as "\xHH"; cut to kPluginScanMaxText bytes
// first.
std::string EscapePluginScanText(std::string_view text);
// The text back; false for a malformed escape or a text longer than kPluginScanMaxText.
bool UnescapePluginScanText(std::string_view line, std::string& text);

} // namespace Tovik::Audio::PluginHost
