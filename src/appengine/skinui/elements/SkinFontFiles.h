#pragma once

// The private font files of every loaded skin in the process, counted per normalised path:
// several skins (sub-skins, editor instances) may load the same file, and a file leaves the
// font system only when the last skin that loaded it lets it go.
//
// Threads: any GUI thread; the counts are guarded by one lock (never taken on the audio thread).
namespace Tovik::AppEngine {

// The most font files one skin loads: real skins bring a few families, and each file is a scan by
// the font system that every later lookup of a face pays for.
inline constexpr int kMaxSkinFontFiles = 64;

// One more use of the file; the file is added to the font system when it is not there yet.
// True when the file is in the font system (it holds at least one font).
bool AcquireSkinFontFile(const char* path);
// One use less; the file is removed from the font system with its last use. A path without a
// use is ignored.
void ReleaseSkinFontFile(const char* path);
// The uses of the file (0 when none).
int GetSkinFontFileUses(const char* path);

} // namespace Tovik::AppEngine
