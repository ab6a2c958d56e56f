#pragma once

#include "tovik-host/AudioHeader.h"
#include "tovik-host/CommandLine.h"
#include "tovik-host/StreamCheck.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag;
struct SF_INFO;

namespace Tovik::Host {

class CBufferedFile;
class CPendingFile;

// What the host keeps of an audio file's layout: the output is written with the input's.
struct SAudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int format = 0; // libsndfile's major format and sample encoding
    // As the header promises (a file cut short holds fewer); may be unknown (negative, or
    // libsndfile's largest count) for streams.
    std::int64_t frames = 0;

    // Whether frames tells the length.
    bool LengthKnown() const;
};

// The format of the output: the container that the output's extension names (.wav, .flac, .ogg,
// .aiff or .aif, in any case; "-", standard output, is WAV) with the sample format asked for, or
// by default the input's sample encoding where that container holds it in a form its common
// readers take (WAV: whole numbers, floats, u-law, A-law, IMA and MS ADPCM, GSM; FLAC: 8 to 24-bit
// whole numbers; AIFF: whole numbers and floats, not the AIFC forms; Ogg: Vorbis), else whole
// numbers as wide as the input's samples (8 bits for 8-bit, 16 for companded, ADPCM and GSM ones,
// 24 for MP3, Vorbis, Opus and floats; floats for doubles in AIFF), else 24-bit, else 16-bit
// (Ogg: Vorbis). Throws CHostError (EExitStatus::kOutput) for any other extension, and for a
// sample format asked for that the container does not hold.
int ChooseOutputFormat(const std::string& outputPath, const SAudioFormat& input,
                       EOutputSamples samples = EOutputSamples::kAsInput);

// Whether the format stores whole-number samples (which clip at full scale).
bool IsWholeNumberFormat(int format);

// The bits of a linear whole-number encoding; 0 for the others (floating point, companded).
int WholeNumberBits(int format);

// Reads an audio file (WAV, or what else libsndfile reads; "-" reads standard input) as
// interleaved 32-bit float frames. A stream (standard input, a named pipe) is read whole into a
// temporary file first; a folder or a device is refused. The format's frames are those its
// header promises (WAV, extensible WAV, RF64, AIFF, AU, Wave64, FLAC), a stream's as a file's: an
// input cut short holds fewer, and a FLAC or Ogg input cut short reads up to the cut. A WAV's
// fact chunk promises only a count inside its audio's last block, and a block codec cut short
// ends at its last whole block. A FLAC stream damaged before its end is refused where the decoder
// lost it, promised length or not; one that ends before its last bytes (a tag, padding) ends
// there. An Ogg stream with a gap is refused before the first read, and so is, at the first read,
// a header that says the audio is empty while much more follows it. A joined Ogg or FLAC file
// (streams one after another) is read link after link, all of one rate and channel count, or
// refused; an MP3 without an info frame counting its frames reads every frame, and joined MP3s
// read part by part (each from its tag or its info frame, or where the frames of one that counts
// them break off), each part's count a promise (Warnings names a part that falls short); each
// part ends at its last whole frame, the bytes after it that are no audio noted (Notes, or
// Trailing after the last); an MP3 whose decoder stops while frames follow reads on from there,
// or is refused; an ID3v2 tag after the last frame ends the input (Trailing); an input that
// libsndfile does not recognise but that holds a run of MPEG frames reads from the first (Notes);
// a stereo 8SVX file (its channels one after the
// other) is refused; a Wave64 file whose data chunk claims less than its own header or more than
// the file (sox writes it to a pipe) reads the audio between its headers. A Wave64 file whose
// extensible format says floating-point samples reads them as floats. An MPEG stream in a WAV
// file reads as an MPEG file does, up to its fact chunk's count where it has one, and one cut
// short up to its last whole frame. A WAV size left
// open by a writer to a pipe (the largest count, sox's and lame's marks, 0 with audio after it)
// promises nothing and reads to the end; one that states less than the file holds is kept to,
// with the rest told (UnclaimedBytes).
// Floating-point samples come through unchanged; whole-number samples are scaled to [-1, 1), and
// the writer's scaling gives them back unchanged.
//
// The constructor and Read throw CHostError (EExitStatus::kInput). One thread at a time.
class CAudioFileReader {
public:
    explicit CAudioFileReader(const std::string& path);
    ~CAudioFileReader();

    CAudioFileReader(const CAudioFileReader&) = delete;
    CAudioFileReader& operator=(const CAudioFileReader&) = delete;

    const SAudioFormat& Format() const { return m_format; }
    // The path, or "standard input".
    const std::string& Name() const { return m_path; }
    // Up to frames frames into interleaved (frames × channels floats); the number read, 0 at the
    // end.
    int Read(float* interleaved, int frames);
    // After the last read: the frames a header promised beyond those the input held (0 for one
    // whole, or one whose header left its length open).
    std::int64_t MissingFrames() const;
    std::int64_t FramesRead() const { return m_framesRead; }
    // The bytes of a WAV file past the audio its header states that no chunk claims (a header
    // that promises less than the file holds; the run reads what it promises), and the frames
    // they would hold (-1 for an encoding without fixed sample bytes).
    std::uint64_t UnclaimedBytes() const { return m_unclaimed; }
    std::int64_t UnclaimedFrames() const;
    // The samples read so far that are not finite numbers (NaN or infinite).
    std::int64_t NonFiniteSamples() const { return m_nonFinite; }

    // After the last read: what follows the audio of a stream that ended before its last bytes
    // ("an ID3v1 tag", "zero padding", "bytes that are no audio", an MP3's "an ID3v2 tag");
    // empty when nothing does or the reader cannot tell.
    const std::string& Trailing() const { return m_trailing; }
    // After the last read: where an input whose length no header told was cut short ("it ends
    // inside a frame": a FLAC written to a pipe; "its Ogg stream ends inside a page", or before
    // its last page; joined MP3s whose last part holds less than its own count); empty when it
    // ended whole.
    const std::string& Cut() const { return m_cut; }
    bool CutInFrame() const { return !m_cut.empty(); }
    // After the last read: what the input held inside that the run left out or that ended short,
    // each to follow "input NAME " (a joined MPEG stream cut short, bytes that are no audio
    // between two, what came before an MPEG stream's first frame); warnings say where audio is
    // missing, notes where bytes that are no audio were skipped.
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    const std::vector<std::string>& Notes() const { return m_notes; }

private:
    // Throws when a read gives no audio at all while more than an empty file's tail follows
    // the header.
    void RefuseEmptyDecoding() const;
    // Throws for an Ogg stream with a gap, before any decoder sees it (and closes the input).
    void RefuseOggGap(off_t start);
    // Closes the input and throws: "input NAME problem".
    [[noreturn]] void Refuse(const std::string& problem);
    // Reads the audio between the headers of a Wave64 file whose data chunk claims less than its
    // own header, as the header's format reads it; refuses an encoding that needs its size.
    void ReopenAsRaw(const SWave64Audio& audio);
    // Reads the bytes of audio as the format's encoding without a header; false when the encoding
    // needs one (a block codec) or does not open.
    bool OpenRaw(const SByteRange& audio);
    // Reads the MPEG stream of a WAV file's data chunk as an MPEG file is read, to its fact
    // chunk's count or, without one, the decoder's end.
    void ReadWaveMpeg(const SWaveAudio& wave);
    // The same for an encoding of blocks, which reads only with its header (ADPCM): a copy of
    // the first header with the audio's sizes and the audio; no file open when it fails.
    void RebuildWave64(const SWave64Audio& audio);
    // Opens each further link of a joined Ogg file, refusing one that does not open or differs
    // from the first in rate or channels, and counts their frames.
    void CheckLinks();
    // Goes on in the next link of a joined Ogg file, or where an MPEG file's decoder stopped
    // early (FindMpegLink); false after the last.
    bool NextLink();
    // Splits an MPEG file into its parts (joined MP3s), each read as a link of its own, the first
    // reopened alone; an estimated part makes the length unknown. info: the first part's.
    void OpenMpegParts(SF_INFO& info);
    // Adds the link where an MPEG part goes on after its decoder stopped early, if it does;
    // refuses one where no further decoder would go on.
    bool FindMpegLink();
    // After the last link: what its own count promised that it did not hold, and a tag after it.
    void EndLinks();
    // On leaving an MPEG part for the next (or, last, for the end): what it held less than its
    // info frame counts, a frame it ends inside, and the bytes that are no audio after it.
    void LeaveMpegPart(bool last);
    // Read's work; Read says what fails in an input that only the frame search found.
    int ReadFrames(float* interleaved, int frames);
    // Reads from the current link's decoder.
    std::int64_t ReadLink(float* interleaved, std::int64_t frames);
    std::string Seconds(std::int64_t frames) const;

    std::string m_path;
    // What the decoder said of an input that only the search for MPEG frames found: every
    // refusal of it says this, for it holds no audio that the search could tell from chance.
    std::string m_unrecognised;
    int m_descriptor = -1;
    long long m_start = 0; // where the file starts in the descriptor
    std::unique_ptr<CBufferedFile> m_io;
    sf_private_tag* m_file = nullptr;
    SAudioFormat m_format;
    std::int64_t m_framesRead = 0;
    std::int64_t m_nonFinite = 0;
    bool m_ended = false;          // at a cut that ends what can be read
    std::int64_t m_audioStart = 0; // where libsndfile's reads of the audio start
    std::string m_trailing;
    std::string m_cut;
    bool m_oggCut = false; // an Ogg file that ends cut short
    // The links of a joined Ogg file after the first, and the next to read.
    std::vector<SOggLink> m_links;
    std::size_t m_nextLink = 0;
    const char* m_linkKind = "";   // the container whose streams are joined
    std::uint64_t m_linkBegin = 0; // the byte where the current link begins
    std::int64_t m_linkRead = 0;   // the frames its decoder gave
    std::int64_t m_skip = 0;       // the frames of the next link read already
    std::int64_t m_lastFrame = -1; // where the header says the audio ends; -1: where it ends
    std::uint64_t m_raw = 0;       // the bytes of audio read as raw samples (a Wave64 from a pipe)
    std::uint64_t m_unclaimed = 0; // past a WAV's stated audio, that no chunk claims
    bool m_chunksWalked = false;   // a WAV's chunks after its audio were looked at
    int m_rebuilt = -1;            // a Wave64 from a pipe rebuilt with its sizes

    // Where the current link of an MPEG file ends (its part's end), the frames its part's info
    // frame counts (-1: none), and whether an ID3v2 tag follows the last part.
    std::uint64_t m_linkEnd = 0;
    std::int64_t m_linkPromise = -1;
    bool m_trailingTag = false;
    // What follows each MPEG part's last whole frame, the part read now, and the data chunk's
    // size that a WAV of MPEG audio cut short states (0: none stated beyond the file).
    std::vector<SMpegTail> m_tails;
    std::size_t m_part = 0;
    std::uint64_t m_statedBytes = 0;
    std::uint64_t m_heldBytes = 0;
    std::vector<std::string> m_warnings;
    std::vector<std::string> m_notes;
};

// The level of what an output file stores: its largest magnitude (full scale 1) and the number
// of samples that did not fit (whole numbers: clipped at full scale; floating point: kept beyond
// it, clipping when played).
struct SStoredLevel {
    float peak = 0.0f;
    std::int64_t clipped = 0;
};

// The mark that no size of a classic WAV or AIFF file may pass: its size fields count 32 bits.
constexpr std::uint64_t k32BitSizeMark = 0xFFFFFFFFu;

// Writes interleaved 32-bit float frames into a pending file in a given format, so that equal
// audio gives equal bytes. Any length holds in a WAV file: it is written as RF64 once it passes the
// 4 GB mark, as a classic WAV below it (libsndfile's downgrade, which keeps room for the wide
// sizes in a JUNK chunk and writes the extensible format chunk). An AIFF file, or a WAV file of an
// encoding RF64 does not hold (ADPCM, GSM), is refused before the mark (sizeMark; tests give a
// smaller one): at once when the format's frames of fixed sample bytes promise more, else by the
// Write or Close whose bytes would pass it, whatever the encoding; nothing is written past it, and
// the pending file, never committed, leaves nothing behind.
// Whole-number samples of every container are the float samples rounded to the nearest step
// (ties to even), clipped at full scale: one rule, so that two containers of one bit depth hold
// the same samples.
//
// The constructor, Write and Close throw CHostError (EExitStatus::kOutput). Close before the
// pending file is committed. One thread at a time.
class CAudioFileWriter {
public:
    CAudioFileWriter(CPendingFile& file, const SAudioFormat& format,
                     std::uint64_t sizeMark = k32BitSizeMark);
    ~CAudioFileWriter();

    CAudioFileWriter(const CAudioFileWriter&) = delete;
    CAudioFileWriter& operator=(const CAudioFileWriter&) = delete;

    void Write(const float* interleaved, int frames);
    // Completes the header.
    void Close();
    // What the file stores so far.
    const SStoredLevel& Level() const { return m_level; }

private:
    [[noreturn]] void Fail(const std::string& problem) const;
    // Throws when frames more would take a file of a 32-bit size past the mark.
    void CheckSizeMark(std::int64_t frames) const;
    // Throws for a file that reaches the mark at frame `fit`.
    [[noreturn]] void RefuseSizeMark(std::int64_t fit) const;

    CPendingFile& m_pending;
    int m_format;
    int m_channels;
    int m_sampleRate;
    // The bytes a frame takes and the file's size before its audio, for the size mark; a mark of
    // 0 for containers without one.
    std::uint64_t m_sizeMark = 0;
    std::uint64_t m_frameBytes = 0;
    std::uint64_t m_headerBytes = 0;
    std::int64_t m_framesWritten = 0;
    // The bits of a whole-number encoding the writer rounds to itself; 0 for the others.
    int m_bits = 0;
    std::vector<std::int32_t> m_whole;
    SStoredLevel m_level;
    std::unique_ptr<CBufferedFile> m_io;
    sf_private_tag* m_file = nullptr;
};

// Adds to level the peak of float samples stored as they are and the number beyond full scale (a
// NaN counts as neither); at most 2^24 samples a call. Exposed for the tests.
void MeasureSamples(const float* samples, std::size_t count, SStoredLevel& level);

// Rounds float samples to whole numbers of `bits` bits (8 to 32), clipped at full scale, as the
// top bits of 32-bit words; adds to level what they store. Exposed for the tests.
void QuantizeSamples(const float* samples, std::size_t count, int bits, std::int32_t* words,
                     SStoredLevel& level);

} // namespace Tovik::Host
