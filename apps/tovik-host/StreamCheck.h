#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Tovik::Host {

// What a compressed file's own bytes say where libsndfile's decoders stop without telling:
// whether FLAC frames follow the point where the decoder lost sync (damage) or none do (the end of
// the stream, perhaps with a tag or padding after it), and where an Ogg stream has a gap (pages
// lost or corrupt in the middle, after which the decoder goes on early). The file starts at offset
// in a descriptor of a regular file (a stream's copy included); its offset never moves. One
// thread at a time per descriptor.

// Whether a FLAC frame whose audio starts after sample `decoded` (where the decoder stopped) lies
// near or after byte `from` (counted from the file's start): a frame header with its sync code,
// valid fields and CRC-8. The frame at `decoded` itself does not count: a file cut short ends in
// a frame whose header is whole.
bool FlacFramesFollow(int descriptor, off_t offset, std::uint64_t from, std::int64_t decoded);

// Whether the frame whose audio starts at sample `decoded` has its header near or after byte
// `from`: where the decoder lost sync at the end of a stream, its last frame is cut there.
bool FlacFrameStartsAt(int descriptor, off_t offset, std::uint64_t from, std::int64_t decoded);

// The bytes of an ID3v2 tag at the start of bytes (its header and footer included), which
// decoders skip before the stream; 0 when none is there.
std::size_t Id3v2Length(const unsigned char* bytes, std::size_t size);

// What the last bytes of a file hold when they are no audio: "an ID3v1 tag", "zero padding", or
// empty when they look like neither.
std::string TrailingBytes(int descriptor, off_t offset);

// The first gap of an Ogg stream: where the damage starts and the position (in frames, from the
// granule of the last whole page before it) of the audio that goes on early after it.
struct SOggGap {
    std::uint64_t byte = 0;
    std::int64_t frame = 0;
    int rate = 0; // that the granules count in (Vorbis: the stream's; Opus: 48 kHz); 0: unknown
};

// Walks the Ogg pages of the file, checking each one's CRC and its stream's page sequence: the
// first run of damaged or missing pages that a whole page of the stream follows. A damaged tail
// that nothing whole follows is a file cut short, not a gap. It needs no decoder, so that a file
// whose damage a decoder would stumble on when it opens is named for its gap too.
std::optional<SOggGap> FindOggGap(int descriptor, off_t offset);

// The links of an Ogg file, in bytes from its start: streams one after another (a joined file,
// an internet radio recording), each beginning with its first pages. A file of one stream has one
// link; what holds no page, none.
struct SOggLink {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool estimated = false; // its decoder's length is an estimate (an MPEG part's)
    bool resumed = false;   // an MPEG part read on where its decoder stopped early
};
std::vector<SOggLink> FindOggLinks(int descriptor, off_t offset);

// The links of a FLAC file, in bytes from its start, alike: FLAC streams one after another, each
// beginning with its marker ("fLaC") and its stream information. A file of one stream has one
// link; what is no FLAC file, none.
std::vector<SOggLink> FindFlacLinks(int descriptor, off_t offset);

// Whether an Ogg file ends cut short: inside a page (a page begun that the file does not hold
// whole), or after a last page that does not end its stream (a recording or a download stopped
// between pages). False for what is no Ogg file.
bool OggEndsCut(int descriptor, off_t offset);

// What follows the last whole frame of an MPEG part up to where the part ends, in bytes from
// the file's start: nothing, the tags that writers put there (ID3v1, APE, Lyrics3; decoders skip
// them), a frame begun that the part does not hold whole (cut short), or bytes that are no audio
// (zeros, junk, a container's trailer). A last frame of the stream's kind that the part holds
// whole is audio, whatever follows it.
struct SMpegTail {
    std::uint64_t at = 0;    // the last whole frame's end
    std::uint64_t bytes = 0; // that are no audio; 0: none
    bool zeros = false;      // those bytes are all zeros
    bool cutFrame = false;
};

// The parts of an MPEG audio file: streams one after another (MP3s joined), each from its tag
// or its first frame up to where the next one's tag or info frame begins, or where the frames of
// one that counts them break off (a stream cut short that another follows), or to the last frame
// (without an ID3v2 tag that no frame follows). A decoder reads through a tag into the next
// part, where an info frame of that part would stop it: each part is read alone, and ends at its
// last whole frame (a decoder that cannot seek to the end takes a frame cut short, or more than a
// kilobyte that holds no frame, for damage). A part is estimated when its decoder's length is no
// count of its frames (no info frame counts them, or more frames follow what it counts). A file
// of one stream has one part; what holds no frame, none. Only the first `length` bytes are
// looked at.
struct SMpegParts {
    std::vector<SOggLink> parts;
    std::vector<SMpegTail> tails; // each part's
    bool trailingTag = false;     // an ID3v2 tag after the last part's frames
};
SMpegParts FindMpegParts(int descriptor, off_t offset, std::uint64_t length = ~std::uint64_t{0});

// Where MPEG audio begins in a file that does not begin with it (a piece of a recording split
// by size, a capture begun inside a frame, zeros before the first frame, an ID3v2 tag whose
// stated size is wrong or that padding follows): the first of a run of Layer II or III frames one
// after another of one stream (its channel mode and a constant bitrate kept) whose frames cover
// most of what follows it, which bytes that are no audio (programs, libraries) do not hold by
// chance; and what lies before it. Nothing when no such run is there, or for a program stream
// (its audio comes in packets, between pack headers), which the host does not read.
struct SMpegStart {
    std::uint64_t begin = 0;
    std::string skipped; // "an ID3v2 tag", "zeros", "bytes that hold no whole frame"
};
std::optional<SMpegStart> FindMpegStart(int descriptor, off_t offset);

// Where a decoder goes on in a part of an MPEG audio file (bytes from begin to end from offset)
// whose decoder stopped early: where the first header's count of frames (its info frame) or its
// estimate from the first frame's size ends, though more frames follow (a variable bitrate
// without its info frame; frames after those counted). decoded: the samples read from begin. It
// goes on from a few frames before the one the decoder stopped in, whose first `skip` samples
// were read already; nothing when the part was read to its end: every frame of an estimated
// part, what a part's info frame counts.
struct SMpegResume {
    std::uint64_t begin = 0;
    std::int64_t skip = 0;
};
std::optional<SMpegResume> FindMpegResume(int descriptor, off_t offset, std::uint64_t begin,
                                          std::uint64_t end, std::int64_t decoded);

} // namespace Tovik::Host
