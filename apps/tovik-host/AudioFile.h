#pragma once

#include <cstdint>
#include <string>

struct sf_private_tag;

namespace Tovik::Host {

class CPendingFile;

// What the host keeps of an audio file's layout: the output is written with the input's.
struct SAudioFormat {
    int sampleRate = 0;
    int channels = 0;
    int format = 0; // libsndfile's major format and sample encoding
    // As the header promises (a file cut short holds fewer); may be unknown (negative, or
    // libsndfile's largest count) for streams.
    std::int64_t frames = 0;
};

// The format of the output: the container that the output's extension names (.wav, .flac, .ogg,
// .aiff or .aif, in any case; "-", standard output, is WAV) with the input's sample encoding when
// that container holds it, else 24-bit, else 16-bit (Ogg: Vorbis). Throws CHostError
// (EExitStatus::kOutput) for any other extension.
int ChooseOutputFormat(const std::string& outputPath, const SAudioFormat& input);

// Whether the format stores whole-number samples (which clip at full scale).
bool IsWholeNumberFormat(int format);

// Reads an audio file (WAV, or what else libsndfile reads; "-" reads standard input) as
// interleaved 32-bit float frames.
// Floating-point samples come through unchanged; whole-number samples are scaled to [-1, 1), and
// the writer's scaling gives them back unchanged.
//
// The constructor and Read throw CHostError (EExitStatus::kInput). One thread.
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

private:
    std::string m_path;
    sf_private_tag* m_file = nullptr;
    SAudioFormat m_format;
};

// Writes interleaved 32-bit float frames into a pending file in a given format, with no chunk
// beyond what the format needs, so that equal audio gives equal bytes; a floating-point WAV's
// format chunk carries its extension size, as readers expect.
//
// The constructor, Write and Close throw CHostError (EExitStatus::kOutput). Close before the
// pending file is committed. One thread.
class CAudioFileWriter {
public:
    CAudioFileWriter(CPendingFile& file, const SAudioFormat& format);
    ~CAudioFileWriter();

    CAudioFileWriter(const CAudioFileWriter&) = delete;
    CAudioFileWriter& operator=(const CAudioFileWriter&) = delete;

    void Write(const float* interleaved, int frames);
    // Completes the header.
    void Close();

private:
    CPendingFile& m_pending;
    int m_format;
    sf_private_tag* m_file = nullptr;
};

} // namespace Tovik::Host
