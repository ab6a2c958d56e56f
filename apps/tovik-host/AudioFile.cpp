#include "tovik-host/AudioFile.h"

#include "tovik-host/AudioHeader.h"
#include "tovik-host/BufferedFile.h"
#include "tovik-host/CommandLine.h"
#include "tovik-host/HostError.h"
#include "tovik-host/PendingFile.h"
#include "tovik-host/StandardError.h"
#include "tovik-host/StreamCheck.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <optional>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tovik::Host {

namespace {

// An unnamed temporary file, open for reading and writing, and its folder. Throws CHostError
// (EExitStatus::kInput) naming the input as given.
int TemporaryFile(const std::string& name, std::filesystem::path& folder) {
    std::error_code error;
    folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    std::string path = (folder / "tovik-host-input-XXXXXX").string();
    const int file = mkstemp(path.data());
    if (file < 0)
        throw CHostError(EExitStatus::kInput, name +
                                                  " cannot be read: no temporary file for it in " +
                                                  folder.string() + ": " + std::strerror(errno));
    unlink(path.c_str());
    return file;
}

bool WriteAll(int file, const char* at, ssize_t left) {
    while (left > 0) {
        const ssize_t written = ::write(file, at, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

// A stream (standard input, a pipe) as a descriptor that every decoder can seek in: a copy of
// all it holds in an unnamed temporary file, so that a stream and a file read alike. The stream's
// descriptor stays the caller's. Throws CHostError (EExitStatus::kInput) naming the input as given.
int SeekableCopy(int stream, const std::string& name) {
    std::filesystem::path folder;
    const int copy = TemporaryFile(name, folder);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t read = ::read(stream, buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read == 0)
            break;
        if (read < 0 || !WriteAll(copy, buffer.data(), read)) {
            const int problem = read < 0 ? errno : (errno != 0 ? errno : ENOSPC);
            close(copy);
            throw CHostError(EExitStatus::kInput,
                             name + " cannot be read" +
                                 (read < 0 ? ": " : ": its copy in " + folder.string() + ": ") +
                                 std::strerror(problem));
        }
    }
    lseek(copy, 0, SEEK_SET);
    return copy;
}

// The input as a descriptor that every decoder can seek in, and whether it came from a stream:
// a file as it is (a redirected standard input from where the shell left its offset), a stream
// through a copy (SeekableCopy). Throws CHostError (EExitStatus::kInput) for what holds no
// audio (a folder, a device).
struct SOpenedInput {
    int descriptor = -1;
    bool stream = false;
};

SOpenedInput OpenInput(const std::string& path, const std::string& name) {
    const bool standard = path == kStandardStream;
    int descriptor = STDIN_FILENO;
    if (!standard) {
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            throw CHostError(EExitStatus::kInput,
                             "input " + name + " cannot be read: " + std::strerror(errno));
    }
    const auto refuse = [&](const std::string& problem) {
        if (!standard)
            close(descriptor);
        throw CHostError(EExitStatus::kInput, "input " + name + " " + problem);
    };
    struct stat status {};
    if (fstat(descriptor, &status) != 0)
        refuse(std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISREG(status.st_mode))
        return {descriptor, false};
    if (S_ISDIR(status.st_mode))
        refuse("is a folder, not an audio file");
    // A terminal as standard input is read to its end as a pipe is; a device named as input
    // would never end.
    if (!standard && !S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode))
        refuse("is a device, not an audio file");
    try {
        const int copy = SeekableCopy(descriptor, "input " + name);
        if (!standard)
            close(descriptor);
        return {copy, true};
    } catch (...) {
        if (!standard)
            close(descriptor);
        throw;
    }
}

// libsndfile's reads and writes, through a CBufferedFile.
SF_VIRTUAL_IO& BufferedIO() {
    static SF_VIRTUAL_IO io{
        [](void* file) -> sf_count_t { return static_cast<CBufferedFile*>(file)->Length(); },
        [](sf_count_t offset, int whence, void* file) -> sf_count_t {
            return static_cast<CBufferedFile*>(file)->Seek(offset, whence);
        },
        [](void* data, sf_count_t bytes, void* file) -> sf_count_t {
            return static_cast<CBufferedFile*>(file)->Read(data, bytes);
        },
        [](const void* data, sf_count_t bytes, void* file) -> sf_count_t {
            return static_cast<CBufferedFile*>(file)->Write(data, bytes);
        },
        [](void* file) -> sf_count_t {
            return static_cast<CBufferedFile*>(file)->Tell();
        }};
    return io;
}

bool IsMpeg(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return true;
    default:
        return false;
    }
}

// The same, for an MPEG stream whose frames no info frame counts: the decoder cannot seek to its
// end, as in a pipe, so it reads every frame where it would stop at its estimate of the length
// from the bytes and the first frame's size (short by far where the first frames are the largest).
SF_VIRTUAL_IO& UncountedMpegIO() {
    static SF_VIRTUAL_IO io = [] {
        SF_VIRTUAL_IO stream = BufferedIO();
        stream.seek = [](sf_count_t offset, int whence, void* file) -> sf_count_t {
            return whence == SEEK_END ? -1
                                      : static_cast<CBufferedFile*>(file)->Seek(offset, whence);
        };
        return stream;
    }();
    return io;
}

} // namespace

bool IsWholeNumberFormat(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
        return false;
    default:
        return true;
    }
}

namespace {

// libsndfile counts an unknown length (a stream it cannot measure) as its largest count.
constexpr std::int64_t kUnknownFrames = std::numeric_limits<sf_count_t>::max();

bool KnownFrames(std::int64_t frames) {
    return frames >= 0 && frames != kUnknownFrames;
}

// The length of two parts one after the other: unknown when either is, and at most the largest
// count.
std::int64_t AddFrames(std::int64_t a, std::int64_t b) {
    if (!KnownFrames(a) || !KnownFrames(b))
        return kUnknownFrames;
    return a > kUnknownFrames - b ? kUnknownFrames : a + b;
}

} // namespace

bool SAudioFormat::LengthKnown() const {
    return KnownFrames(frames);
}

CAudioFileReader::CAudioFileReader(const std::string& path)
    : m_path(path == kStandardStream ? "standard input" : path) {
    SF_INFO info{};
    const SOpenedInput input = OpenInput(path, m_path);
    m_descriptor = input.descriptor;
    // The header of a redirected standard input starts where the shell left its offset.
    off_t start = std::max<off_t>(lseek(m_descriptor, 0, SEEK_CUR), 0);
    m_start = start;
    RefuseOggGap(start);
    m_oggCut = OggEndsCut(m_descriptor, start);
    // The Ogg and FLAC decoders read the first link of a joined file only: each link is opened
    // in turn.
    std::vector<SOggLink> links = FindOggLinks(m_descriptor, start);
    m_linkKind = "Ogg";
    if (links.empty()) {
        links = FindFlacLinks(m_descriptor, start);
        m_linkKind = "FLAC";
    }
    if (links.size() > 1) {
        m_links.assign(links.begin() + 1, links.end());
        m_io = std::make_unique<CBufferedFile>(m_descriptor, start + links[0].begin);
        m_io->EndAt(static_cast<std::int64_t>(links[0].end - links[0].begin));
        m_linkBegin = links[0].begin;
    } else {
        m_io = std::make_unique<CBufferedFile>(m_descriptor, start);
    }
    {
        // The MPEG decoder prints its own notes on a header it doubts: the host's messages say
        // what it means for the run.
        const CSilencedStandardError silence;
        m_file = sf_open_virtual(&BufferedIO(), SFM_READ, &info, m_io.get());
    }
    // An MPEG stream that does not begin with a frame or a tag: read from its first frame.
    if (!m_file && m_links.empty() && sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT) {
        if (const std::optional<SMpegStart> mpeg = FindMpegStart(m_descriptor, start)) {
            // What only the search found is no audio where it then fails (a program, a
            // container whose frames are not one stream): it is what the decoder said first.
            m_unrecognised = sf_strerror(nullptr);
            start += static_cast<off_t>(mpeg->begin);
            m_start = start;
            m_io = std::make_unique<CBufferedFile>(m_descriptor, start);
            info = {};
            {
                const CSilencedStandardError silence;
                m_file = sf_open_virtual(&BufferedIO(), SFM_READ, &info, m_io.get());
            }
            if (m_file)
                m_notes.push_back("does not begin with an MPEG frame: the run read it from its "
                                  "first frame, at byte " +
                                  std::to_string(mpeg->begin) + ", past " + mpeg->skipped);
        }
    }
    // libsndfile reads the float samples of an extensible Wave64 file as whole numbers, and
    // refuses its doubles.
    const std::optional<SWave64Floats> floats =
        m_links.empty() ? ExtensibleWave64Floats(m_descriptor, start) : std::nullopt;
    if (floats) {
        info.samplerate = floats->sampleRate;
        info.channels = floats->channels;
        info.format = SF_FORMAT_W64 | floats->encoding;
        info.frames = floats->promised;
    } else if (!m_file) {
        Refuse("cannot be read: " + std::string(sf_strerror(nullptr)));
    }
    m_format = {info.samplerate, info.channels, info.format, info.frames};
    if (info.samplerate <= 0 || info.channels <= 0)
        Refuse("has no usable sample rate");
    // Stereo 8SVX holds its channels one after the other, which the decoder would read as
    // interleaved frames.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_SVX && info.channels > 1)
        Refuse("is a stereo 8SVX file: it holds its left channel whole, then its right, which "
               "the reader would mix frame by frame; the host reads mono 8SVX only (convert it "
               "to WAV first: sox reads it right)");
    const int major = info.format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_MPEG)
        OpenMpegParts(info);
    const std::optional<SWaveAudio> wave =
        (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64)
            ? WaveAudio(m_descriptor, start, info.format, info.channels)
            : std::nullopt;
    m_chunksWalked = wave.has_value();
    bool promiseRead = false; // the frames the header promises are known already
    if (floats) {
        if (!OpenRaw(floats->audio))
            Refuse("cannot be read: its floating-point samples do not open as raw audio");
        m_format.frames = std::max(m_format.frames, floats->promised);
        promiseRead = true;
    } else if (const auto audio =
                   major == SF_FORMAT_W64 ? OpenWave64Audio(m_descriptor, start) : std::nullopt) {
        ReopenAsRaw(*audio);
    } else if (!m_links.empty()) {
        CheckLinks();
    } else if (wave && IsMpeg(info.format)) {
        ReadWaveMpeg(*wave);
        promiseRead = true;
    } else if (wave && wave->statedEmpty && BytesPerSample(info.format) > 0) {
        // Audio that follows a size of 0 (a writer to a pipe left it so) is read to the end.
        if (!OpenRaw(wave->audio))
            Refuse("cannot be read: its audio after a data chunk of size 0 does not open as raw "
                   "audio");
        promiseRead = true;
    }
    if (wave)
        m_unclaimed = wave->unclaimed;
    // A header's promise is held against a stream's copy as against a file: a size that a writer
    // to a pipe leaves open promises nothing.
    if (m_links.empty() && m_raw == 0 && !promiseRead) {
        const std::int64_t promised =
            PromisedFrames(m_descriptor, start, info.format, info.channels);
        m_format.frames = std::max(info.frames, promised);
        // Without an info frame that counts them, an MPEG file's frames are the decoder's
        // estimate from its first frame's size.
        if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG && m_linkPromise < 0)
            m_format.frames = kUnknownFrames;
        // An encoding without fixed sample bytes (ADPCM, GSM) pads its last block with silence
        // that a WAV's fact chunk leaves out of its count of frames: the audio ends there, or at
        // the last whole block of a file cut short. (An AIFC's count of IMA ADPCM is one of
        // packets, which the decoder knows.)
        if (BytesPerSample(info.format) == 0 &&
            (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64)) {
            if (promised >= 0) {
                m_format.frames = promised;
                m_lastFrame = promised;
            }
            const std::int64_t whole =
                WholeBlockFrames(m_descriptor, start, info.format, info.channels);
            if (whole >= 0 && (m_lastFrame < 0 || whole < m_lastFrame)) {
                m_lastFrame = whole;
                if (promised < 0)
                    m_format.frames = whole;
            }
        }
    }
    m_audioStart = m_io->Tell();
}

void CAudioFileReader::Refuse(const std::string& problem) {
    const std::string said = m_unrecognised.empty() ? problem : "cannot be read: " + m_unrecognised;
    if (m_file)
        sf_close(m_file);
    m_file = nullptr;
    if (m_descriptor != STDIN_FILENO)
        close(m_descriptor);
    if (m_rebuilt >= 0)
        close(m_rebuilt);
    throw CHostError(EExitStatus::kInput, "input " + m_path + " " + said);
}

bool CAudioFileReader::OpenRaw(const SByteRange& audio) {
    sf_close(m_file);
    m_file = nullptr;
    m_raw = audio.end - audio.begin;
    m_io = std::make_unique<CBufferedFile>(m_descriptor, m_start + static_cast<off_t>(audio.begin));
    m_io->EndAt(static_cast<std::int64_t>(m_raw));
    SF_INFO raw{};
    raw.samplerate = m_format.sampleRate;
    raw.channels = m_format.channels;
    raw.format = SF_FORMAT_RAW | SF_ENDIAN_LITTLE | (m_format.format & SF_FORMAT_SUBMASK);
    if (!sf_format_check(&raw))
        return false;
    m_file = sf_open_virtual(&BufferedIO(), SFM_READ, &raw, m_io.get());
    m_format.frames = raw.frames;
    return m_file != nullptr;
}

void CAudioFileReader::ReadWaveMpeg(const SWaveAudio& wave) {
    // libsndfile's decoder in a WAV ends at its estimate of the length from the first frame's
    // size: the data chunk is read as the MPEG stream it holds, which no info frame counts (an
    // encoder writes none into a WAV), so that the decoder reads every frame of it.
    sf_close(m_file);
    m_file = nullptr;
    const off_t audio = m_start + static_cast<off_t>(wave.audio.begin);
    // Up to its last whole frame: a decoder that cannot seek to the end takes a frame cut short
    // for damage.
    SMpegParts parts = FindMpegParts(m_descriptor, audio, wave.audio.end - wave.audio.begin);
    if (parts.parts.empty())
        Refuse("cannot be read: its data chunk holds no MPEG stream");
    m_tails = {parts.tails.back()};
    m_tails.back().at += wave.audio.begin;
    m_statedBytes = wave.statedBeyond;
    m_heldBytes = wave.audio.end - wave.audio.begin;
    m_io = std::make_unique<CBufferedFile>(m_descriptor, audio);
    m_io->EndAt(static_cast<std::int64_t>(parts.parts.back().end));
    m_linkBegin = wave.audio.begin;
    SF_INFO info{};
    {
        const CSilencedStandardError silence;
        m_file = sf_open_virtual(&UncountedMpegIO(), SFM_READ, &info, m_io.get());
    }
    if (!m_file || (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG ||
        info.channels != m_format.channels || info.samplerate != m_format.sampleRate)
        Refuse("cannot be read: its data chunk holds no MPEG stream of the format its header "
               "states");
    m_format.format = info.format;
    // Its fact chunk counts the frames; without one (a writer to a pipe) the decoder's end is the
    // audio's.
    m_format.frames = std::numeric_limits<sf_count_t>::max();
    if (wave.factFrames && *wave.factFrames != 0 && *wave.factFrames != 0xFFFFFFFFu) {
        m_format.frames = *wave.factFrames;
        m_lastFrame = *wave.factFrames;
    }
}

void CAudioFileReader::ReopenAsRaw(const SWave64Audio& audio) {
    // The audio between the headers, as the header's own format reads it.
    if (!OpenRaw(audio) && !m_file)
        RebuildWave64(audio);
    if (!m_file)
        Refuse("is a Wave64 file whose data chunk claims less than its own header (as sox writes "
               "it to a pipe), in an encoding that cannot be read without its size");
}

void CAudioFileReader::RebuildWave64(const SWave64Audio& audio) {
    // An encoding of blocks (ADPCM) is read only with its header: the first one, with the sizes
    // of the audio, before the audio alone, in a file of its own.
    std::filesystem::path folder;
    try {
        m_rebuilt = TemporaryFile(m_path, folder);
    } catch (const CHostError&) {
        return;
    }
    std::vector<char> bytes(static_cast<std::size_t>(audio.headerEnd));
    if (pread(m_descriptor, bytes.data(), bytes.size(), m_start) !=
            static_cast<ssize_t>(bytes.size()) ||
        bytes.size() < 40)
        return;
    const auto writeSize = [&bytes](std::size_t at, std::uint64_t size) {
        for (int i = 0; i < 8; ++i)
            bytes[at + i] = static_cast<char>(size >> (8 * i));
    };
    writeSize(16, audio.headerEnd + m_raw);     // the whole file's, after the riff identifier
    writeSize(audio.headerEnd - 8, 24 + m_raw); // the data chunk's, with its header
    if (!WriteAll(m_rebuilt, bytes.data(), static_cast<ssize_t>(bytes.size())))
        return;
    for (std::uint64_t at = audio.begin; at < audio.end;) {
        bytes.resize(1 << 16);
        const ssize_t read =
            pread(m_descriptor, bytes.data(),
                  static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), audio.end - at)),
                  m_start + static_cast<off_t>(at));
        if (read <= 0 || !WriteAll(m_rebuilt, bytes.data(), read))
            return;
        at += static_cast<std::uint64_t>(read);
    }
    m_io = std::make_unique<CBufferedFile>(m_rebuilt, 0);
    SF_INFO info{};
    m_file = sf_open_virtual(&BufferedIO(), SFM_READ, &info, m_io.get());
    if (m_file && (info.channels != m_format.channels || info.samplerate != m_format.sampleRate)) {
        sf_close(m_file);
        m_file = nullptr;
    }
    m_format.frames = info.frames;
}

void CAudioFileReader::OpenMpegParts(SF_INFO& info) {
    const SMpegParts found = FindMpegParts(m_descriptor, m_start);
    m_trailingTag = found.trailingTag;
    m_tails = found.tails;
    // Frames the decoder reads where the walk sees none are read as the decoder reads them.
    if (found.parts.empty())
        return;
    const SOggLink& first = found.parts.front();
    if (first.estimated || first.begin > 0 ||
        static_cast<std::int64_t>(first.end) < m_io->Length()) {
        // The decoder would read on through the next part's tag, or stop at its info frame
        // without a word: it reads the first part alone, from its first frame.
        sf_close(m_file);
        m_io = std::make_unique<CBufferedFile>(m_descriptor,
                                               m_start + static_cast<off_t>(first.begin));
        m_io->EndAt(static_cast<std::int64_t>(first.end - first.begin));
        m_linkBegin = first.begin;
        info = {};
        {
            const CSilencedStandardError silence;
            m_file = sf_open_virtual(first.estimated ? &UncountedMpegIO() : &BufferedIO(), SFM_READ,
                                     &info, m_io.get());
        }
        if (!m_file)
            Refuse("cannot be read: " + std::string(sf_strerror(nullptr)));
    }
    m_linkEnd = first.end;
    const bool counted = !first.estimated && KnownFrames(info.frames);
    m_linkPromise = counted ? info.frames : -1;
    m_format.frames = counted ? info.frames : kUnknownFrames;
    m_links.assign(found.parts.begin() + 1, found.parts.end());
    m_linkKind = "MPEG";
}

void CAudioFileReader::CheckLinks() {
    // Every link opens and matches the first before the run starts: none is found wanting half
    // way through.
    std::int64_t frames = m_format.frames;
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        CBufferedFile io(m_descriptor, m_start + static_cast<off_t>(m_links[i].begin));
        io.EndAt(static_cast<std::int64_t>(m_links[i].end - m_links[i].begin));
        SF_INFO info{};
        SNDFILE* link = nullptr;
        {
            const CSilencedStandardError silence;
            link = sf_open_virtual(&BufferedIO(), SFM_READ, &info, &io);
        }
        const std::string which = "link " + std::to_string(i + 2) + " of its " +
                                  std::to_string(m_links.size() + 1) + " joined " + m_linkKind +
                                  " streams";
        // Where the links before it end, when each told its length.
        const std::string after =
            KnownFrames(frames) ? ", after frame " + std::to_string(frames) + ", " + Seconds(frames)
                                : "";
        if (!link)
            Refuse("cannot be read whole: " + which + " (at byte " +
                   std::to_string(m_links[i].begin) + after +
                   ") cannot be read: " + sf_strerror(nullptr));
        sf_close(link);
        if (info.samplerate != m_format.sampleRate || info.channels != m_format.channels)
            Refuse("cannot be read whole: " + which + " (at byte " +
                   std::to_string(m_links[i].begin) + after + ") has " +
                   std::to_string(info.channels) + " channels at " +
                   std::to_string(info.samplerate) + " Hz, the first " +
                   std::to_string(m_format.channels) + " at " +
                   std::to_string(m_format.sampleRate) + " Hz; join streams of one format only");
        // An MPEG part without a count of its frames makes the whole length unknown.
        frames = AddFrames(frames, m_links[i].estimated ? kUnknownFrames : info.frames);
    }
    m_format.frames = frames;
}

bool CAudioFileReader::FindMpegLink() {
    if ((m_format.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG)
        return false;
    const std::optional<SMpegResume> resume =
        FindMpegResume(m_descriptor, m_start, m_linkBegin, m_linkEnd, m_linkRead);
    if (!resume)
        return false;
    // A decoder that would start where this one did would stop there again.
    if (resume->begin <= m_linkBegin)
        throw CHostError(EExitStatus::kInput,
                         "input " + m_path +
                             " cannot be read whole: its MPEG frames go on after frame " +
                             std::to_string(m_framesRead) + " (" + Seconds(m_framesRead) +
                             "), where the decoder stopped");
    // It goes on in the same part, up to the part's end: never into the next part, which is
    // read from its own start.
    m_links.insert(m_links.begin() + static_cast<std::ptrdiff_t>(m_nextLink),
                   {static_cast<std::size_t>(resume->begin), m_linkEnd, true, true});
    m_skip = resume->skip;
    return true;
}

void CAudioFileReader::EndLinks() {
    // Where the whole length is unknown (a join with a part that counts no frames), the last
    // part's own count is still a promise.
    if (m_linkPromise > m_linkRead && !KnownFrames(m_format.frames))
        m_cut = "its last joined MPEG stream holds " + std::to_string(m_linkRead) + " of the " +
                std::to_string(m_linkPromise) + " frames its info frame counts";
    LeaveMpegPart(true);
    if (m_trailingTag)
        m_trailing = m_trailing.empty() ? "an ID3v2 tag" : m_trailing + " and an ID3v2 tag";
    m_ended = true;
}

void CAudioFileReader::LeaveMpegPart(bool last) {
    if (m_part >= m_tails.size())
        return;
    const SMpegTail& tail = m_tails[m_part];
    const std::string noAudio =
        tail.bytes == 0 ? std::string()
                        : std::to_string(tail.bytes) +
                              (tail.zeros ? " bytes of zero padding" : " bytes that are no audio");
    if (last) {
        // A count of frames, a fact chunk's included, tells the cut already (MissingFrames).
        const bool counted = m_linkPromise >= 0 || m_lastFrame >= 0;
        if (m_cut.empty() && m_statedBytes > 0 && !counted)
            m_cut = "its data chunk states " + std::to_string(m_statedBytes) +
                    " bytes of MPEG audio, the file holds " + std::to_string(m_heldBytes);
        else if (m_cut.empty() && tail.cutFrame && !counted)
            m_cut = "its MPEG stream ends inside a frame";
        m_trailing = noAudio;
        return;
    }
    // A part of a join, or the frames of one stream before damage.
    const std::string part = "MPEG part " + std::to_string(m_part + 1) + " of " +
                             std::to_string(m_tails.size()) + " (from byte " +
                             std::to_string(m_linkBegin) + ")";
    const std::string where =
        "at frame " + std::to_string(m_framesRead) + " (" + Seconds(m_framesRead) + ")";
    if (m_linkPromise > m_linkRead)
        m_warnings.push_back("is cut short inside: its " + part + " holds " +
                             std::to_string(m_linkRead) + " of the " +
                             std::to_string(m_linkPromise) +
                             " frames its info frame counts; the run went on with the frames "
                             "after it " +
                             where);
    else if (tail.cutFrame && m_linkPromise < 0)
        m_warnings.push_back("is cut short inside: its " + part +
                             " ends inside a frame; the run went on with the frames after it " +
                             where);
    if (!noAudio.empty())
        m_notes.push_back("has " + noAudio + " at byte " + std::to_string(tail.at) + " after its " +
                          part + ", " + where + "; the run skipped them");
}

std::int64_t CAudioFileReader::ReadLink(float* interleaved, std::int64_t frames) {
    const sf_count_t read = sf_readf_float(m_file, interleaved, frames);
    m_linkRead += read;
    return read;
}

bool CAudioFileReader::NextLink() {
    if (!FindMpegLink() && m_nextLink >= m_links.size()) {
        EndLinks();
        return false;
    }
    const SOggLink link = m_links[m_nextLink++];
    const bool mpeg = (m_format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    if (mpeg && !link.resumed) {
        LeaveMpegPart(false);
        ++m_part;
    }
    sf_close(m_file);
    m_file = nullptr;
    m_io = std::make_unique<CBufferedFile>(m_descriptor, m_start + static_cast<off_t>(link.begin));
    m_io->EndAt(static_cast<std::int64_t>(link.end - link.begin));
    m_linkBegin = link.begin;
    m_linkEnd = link.end;
    m_linkRead = 0;
    SF_INFO info{};
    m_file = sf_open_virtual(mpeg && link.estimated ? &UncountedMpegIO() : &BufferedIO(), SFM_READ,
                             &info, m_io.get());
    if (!m_file)
        throw CHostError(EExitStatus::kInput, "input " + m_path + " cannot be read at frame " +
                                                  std::to_string(m_framesRead) + " (" +
                                                  Seconds(m_framesRead) +
                                                  "): " + sf_strerror(nullptr));
    if (info.samplerate != m_format.sampleRate || info.channels != m_format.channels)
        throw CHostError(
            EExitStatus::kInput,
            "input " + m_path + " cannot be read whole: at byte " + std::to_string(link.begin) +
                " (after frame " + std::to_string(m_framesRead) + ", " + Seconds(m_framesRead) +
                ") a stream of " + std::to_string(info.channels) + " channels at " +
                std::to_string(info.samplerate) + " Hz follows one of " +
                std::to_string(m_format.channels) + " at " + std::to_string(m_format.sampleRate) +
                " Hz; join streams of one format only");
    m_linkPromise = mpeg && !link.estimated && KnownFrames(info.frames) ? info.frames : -1;
    // The frames of a stream read on from the middle that were read already.
    std::vector<float> skipped(4096 * static_cast<std::size_t>(m_format.channels));
    while (m_skip > 0) {
        const std::int64_t read = ReadLink(skipped.data(), std::min<std::int64_t>(m_skip, 4096));
        if (read <= 0)
            break;
        m_skip -= read;
    }
    m_skip = 0;
    return true;
}

std::string CAudioFileReader::Seconds(std::int64_t frames) const {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f s",
                  static_cast<double>(frames) / std::max(m_format.sampleRate, 1));
    return text;
}

CAudioFileReader::~CAudioFileReader() {
    sf_close(m_file);
    if (m_descriptor != STDIN_FILENO)
        close(m_descriptor);
    if (m_rebuilt >= 0)
        close(m_rebuilt);
}

std::int64_t CAudioFileReader::UnclaimedFrames() const {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(BytesPerSample(m_format.format)) *
                                     static_cast<std::uint64_t>(m_format.channels);
    return frameBytes == 0 ? -1 : static_cast<std::int64_t>(m_unclaimed / frameBytes);
}

std::int64_t CAudioFileReader::MissingFrames() const {
    // libsndfile reports an unknown length of a stream as its largest count.
    if (m_format.frames == std::numeric_limits<sf_count_t>::max())
        return 0;
    return std::max<std::int64_t>(m_format.frames - m_framesRead, 0);
}

int CAudioFileReader::Read(float* interleaved, int frames) {
    if (m_unrecognised.empty())
        return ReadFrames(interleaved, frames);
    try {
        return ReadFrames(interleaved, frames);
    } catch (const CHostError&) {
        throw CHostError(EExitStatus::kInput,
                         "input " + m_path + " cannot be read: " + m_unrecognised);
    }
}

int CAudioFileReader::ReadFrames(float* interleaved, int frames) {
    if (m_lastFrame >= 0)
        frames = static_cast<int>(std::min<std::int64_t>(frames, m_lastFrame - m_framesRead));
    if (m_ended || frames <= 0)
        return 0;
    // The MPEG decoder's notes on damage, too: the host refuses it with frame and time.
    std::optional<CSilencedStandardError> silence;
    if ((m_format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
        silence.emplace();
    sf_count_t read = ReadLink(interleaved, frames);
    // A joined Ogg file goes on in its next link, an MPEG file where its decoder stopped early.
    while (read < frames && sf_error(m_file) == SF_ERR_NO_ERROR && m_io->Error() == 0 && NextLink())
        read += ReadLink(interleaved + read * m_format.channels, frames - read);
    if (read < frames && m_io->Error() != 0)
        throw CHostError(EExitStatus::kInput,
                         "input " + m_path + " cannot be read: " + std::strerror(m_io->Error()));
    const std::int64_t from = m_framesRead;
    m_framesRead += read;
    for (sf_count_t i = 0; i < read * m_format.channels; ++i)
        m_nonFinite += std::isfinite(interleaved[i]) ? 0 : 1;
    // Only where samples take fixed bytes does the header's size of the audio say it all.
    if (read < frames && m_framesRead == 0 && sf_error(m_file) == SF_ERR_NO_ERROR &&
        BytesPerSample(m_format.format) > 0)
        RefuseEmptyDecoding();
    const bool flac = (m_format.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    // The FLAC decoder may report damage on a read it filled (with silence for what it lost);
    // the other decoders only on a read that comes back short.
    if ((read == frames && !flac) || sf_error(m_file) == SF_ERR_NO_ERROR) {
        // The decoder stops at a promised length without a look past it: what follows the last
        // frame shows in the bytes only.
        if (flac && read < frames) {
            m_ended = true;
            m_trailing = TrailingBytes(m_descriptor, m_start);
        }
        // The Ogg decoders end at a page cut short without a word.
        if (read < frames && m_oggCut)
            m_cut = "its Ogg stream ends before its last page is whole";
        return static_cast<int>(read);
    }
    if (!flac) {
        // The decoders give no reason a user could act on ("Unspecified internal error"): what
        // is lost is all from where it stopped.
        SF_FORMAT_INFO encoding{};
        encoding.format = m_format.format & SF_FORMAT_SUBMASK;
        sf_command(nullptr, SFC_GET_FORMAT_INFO, &encoding, sizeof encoding);
        char where[96];
        std::snprintf(where, sizeof where, "frame %lld (%.3f s)",
                      static_cast<long long>(m_framesRead),
                      static_cast<double>(m_framesRead) / m_format.sampleRate);
        throw CHostError(EExitStatus::kInput, "input " + m_path + " is damaged: its " +
                                                  (encoding.name ? encoding.name : "audio") +
                                                  " stream cannot be decoded past " + where);
    }
    // The decoder stops where it loses sync. Where no frame follows, the stream has ended: cut
    // short when its header promised more (the run warns of the cut, as for a WAV file), else
    // followed by bytes that are no audio (a tag, padding), which the run notes. Where frames
    // follow, the file is damaged before its end, promised length or not: the run would carry
    // the audio after the damage early, or silence where the audio was.
    // The checks look at the link read last, from its start.
    const off_t link = m_start + static_cast<off_t>(m_linkBegin);
    if (!FlacFramesFollow(m_descriptor, link, static_cast<std::uint64_t>(m_io->Tell()),
                          m_linkRead)) {
        m_ended = true;
        const bool promised =
            m_format.frames > 0 && m_format.frames != std::numeric_limits<sf_count_t>::max();
        // A stream that ends properly ends on a frame boundary: one whose last frame starts
        // where the decoder stopped is cut inside it (an interrupted download or recording).
        if (!promised && FlacFrameStartsAt(m_descriptor, link,
                                           static_cast<std::uint64_t>(m_io->Tell()), m_linkRead))
            m_cut = "it ends inside a frame";
        else if (!promised || m_framesRead >= m_format.frames) {
            m_trailing = TrailingBytes(m_descriptor, m_start);
            if (m_trailing.empty() && promised)
                m_trailing = "bytes that are no audio";
        }
        return static_cast<int>(read);
    }
    const double rate = m_format.sampleRate;
    const std::int64_t to = read < frames ? m_framesRead : from + frames;
    char where[160];
    if (read < frames)
        std::snprintf(where, sizeof where, "at frame %lld (%.3f s)", static_cast<long long>(to),
                      static_cast<double>(to) / rate);
    else
        std::snprintf(where, sizeof where, "between frames %lld and %lld (%.3f s to %.3f s)",
                      static_cast<long long>(from), static_cast<long long>(to),
                      static_cast<double>(from) / rate, static_cast<double>(to) / rate);
    throw CHostError(EExitStatus::kInput, "input " + m_path +
                                              " is damaged: its FLAC stream lost sync " + where +
                                              " (" + sf_strerror(m_file) + ")");
}

void CAudioFileReader::RefuseOggGap(off_t start) {
    // The Vorbis decoder goes on past lost pages without a word, and all after them comes early;
    // some damage stops it opening the file at all.
    unsigned char capture[4];
    if (pread(m_descriptor, capture, sizeof capture, start) != sizeof capture ||
        std::memcmp(capture, "OggS", 4) != 0)
        return;
    const std::optional<SOggGap> gap = FindOggGap(m_descriptor, start);
    if (!gap)
        return;
    char where[160];
    if (gap->rate > 0)
        std::snprintf(where, sizeof where, "after frame %lld (%.3f s), at byte %llu",
                      static_cast<long long>(gap->frame),
                      static_cast<double>(gap->frame) / gap->rate,
                      static_cast<unsigned long long>(gap->byte));
    else
        std::snprintf(where, sizeof where, "after frame %lld, at byte %llu",
                      static_cast<long long>(gap->frame),
                      static_cast<unsigned long long>(gap->byte));
    if (m_descriptor != STDIN_FILENO)
        close(m_descriptor);
    throw CHostError(EExitStatus::kInput,
                     "input " + m_path + " is damaged: its Ogg stream has a gap " + where +
                         ": pages there are lost or corrupt, and the audio after them would "
                         "come early");
}

void CAudioFileReader::RefuseEmptyDecoding() const {
    // A few kilobytes of chunks after an empty audio chunk (tags, markers) are an empty file's;
    // more is audio that the header does not count, as a writer that cannot go back to its
    // header (one writing to a pipe) leaves it.
    constexpr std::int64_t kLargestEmptyTail = 4096;
    // A WAV's bytes after its audio chunk were walked: chunks follow an empty one, and audio
    // after it is read already.
    if (m_chunksWalked)
        return;
    const std::int64_t after = m_io->Length() - m_audioStart;
    if (after <= kLargestEmptyTail)
        return;
    throw CHostError(EExitStatus::kInput,
                     "input " + m_path + " decodes to no audio, yet " + std::to_string(after) +
                         " bytes follow its header: the header says its audio is empty, as a "
                         "writer that could not go back to it (one writing to a pipe) leaves it");
}

namespace {

using QuantizeLanes = double __attribute__((vector_size(16)));
using QuantizeMask = decltype(QuantizeLanes{} < QuantizeLanes{});
using QuantizeIntegers = std::int32_t __attribute__((vector_size(8)));
using QuantizeWords = std::uint32_t __attribute__((vector_size(8)));

} // namespace

void MeasureSamples(const float* samples, std::size_t count, SStoredLevel& level) {
    using Lanes = float __attribute__((vector_size(16)));
    // Four at a time, with selects instead of branches.
    Lanes peak = {};
    Lanes beyond = {}; // counts, exact up to 2^24 per lane and call
    const auto measure = [&](Lanes x) __attribute__((always_inline)) {
        const Lanes magnitude = x < 0.0f ? -x : x;
        peak = magnitude > peak ? magnitude : peak;
        beyond += magnitude > 1.0f ? Lanes{} + 1.0f : Lanes{};
    };
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Lanes x;
        std::memcpy(&x, samples + i, sizeof x);
        measure(x);
    }
    for (; i < count; ++i)
        measure(Lanes{samples[i], 0.0f, 0.0f, 0.0f});
    level.peak = std::max({level.peak, peak[0], peak[1], peak[2], peak[3]});
    level.clipped += static_cast<std::int64_t>(beyond[0]) + static_cast<std::int64_t>(beyond[1]) +
                     static_cast<std::int64_t>(beyond[2]) + static_cast<std::int64_t>(beyond[3]);
}

namespace {

#if defined(__SSE2__)
// Up to 24 bits, single precision gives the same words as double: a float sample times a power of
// two is exact in it, it holds every step, and its conversion rounds as the double path does (to
// nearest, ties to even). Four samples at a time instead of two.
void QuantizeSingle(const float* samples, std::size_t count, int bits, std::int32_t* words,
                    SStoredLevel& level) {
    const float steps = std::ldexp(1.0f, bits - 1);
    const __m128 scale = _mm_set1_ps(steps);
    // Past every step, and inside what converts to a whole 32-bit number.
    const __m128 bound = _mm_set1_ps(1073741824.0f);
    const __m128 negativeBound = _mm_set1_ps(-1073741824.0f);
    const __m128i high = _mm_set1_epi32((1 << (bits - 1)) - 1);
    const __m128i low = _mm_set1_epi32(-(1 << (bits - 1)));
    const __m128i shift = _mm_cvtsi32_si128(32 - bits);
    const __m128 sign = _mm_set1_ps(-0.0f);
    __m128 peak = _mm_setzero_ps();
    const auto quantize = [&](const float* in, std::int32_t* out, __m128i& clips)
        __attribute__((always_inline)) {
        __m128 value = _mm_mul_ps(_mm_loadu_ps(in), scale);
        value = _mm_and_ps(value, _mm_cmpeq_ps(value, value)); // a NaN stores silence
        value = _mm_min_ps(_mm_max_ps(value, negativeBound), bound);
        __m128i whole = _mm_cvtps_epi32(value);
        const __m128i over = _mm_cmpgt_epi32(whole, high);
        const __m128i under = _mm_cmplt_epi32(whole, low);
        clips = _mm_sub_epi32(clips, _mm_or_si128(over, under));
        whole = _mm_or_si128(_mm_andnot_si128(over, whole), _mm_and_si128(over, high));
        whole = _mm_or_si128(_mm_andnot_si128(under, whole), _mm_and_si128(under, low));
        peak = _mm_max_ps(peak, _mm_andnot_ps(sign, _mm_cvtepi32_ps(whole)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_sll_epi32(whole, shift));
    };
    // The counts of a batch fit 32-bit lanes.
    constexpr std::size_t kBatch = std::size_t{1} << 24;
    std::size_t i = 0;
    while (i + 4 <= count) {
        __m128i clips = _mm_setzero_si128();
        for (const std::size_t end = std::min(count, i + kBatch); i + 4 <= end; i += 4)
            quantize(samples + i, words + i, clips);
        alignas(16) std::int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), clips);
        level.clipped += std::int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
    }
    if (i < count) {
        // Silence pads the last few: it stores nothing and measures nothing.
        float in[4] = {};
        std::int32_t out[4];
        std::copy(samples + i, samples + count, in);
        __m128i clips = _mm_setzero_si128();
        quantize(in, out, clips);
        std::copy(out, out + (count - i), words + i);
        alignas(16) std::int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), clips);
        level.clipped += std::int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
    }
    alignas(16) float peaks[4];
    _mm_store_ps(peaks, peak);
    level.peak = std::max(
        {level.peak, peaks[0] / steps, peaks[1] / steps, peaks[2] / steps, peaks[3] / steps});
}
#endif

} // namespace

void QuantizeSamples(const float* samples, std::size_t count, int bits, std::int32_t* words,
                     SStoredLevel& level) {
#if defined(__SSE2__)
    if (bits <= 24) {
        QuantizeSingle(samples, count, bits, words, level);
        return;
    }
#endif
    const double scale = std::ldexp(1.0, bits - 1);
    const double high = scale - 1.0;
    const double low = -scale;
    const int shift = 32 - bits;
    // Adding and taking away 1.5 * 2^52 leaves a double of magnitude below 2^51 rounded to a whole
    // number, to nearest with ties to even (the default rounding mode), without a library call.
    constexpr double kRound = 6755399441055744.0;
    // Two samples at a time with selects instead of branches, and two independent peaks, so that
    // neither a clipped sample nor the peak's chain holds the loop up.
    QuantizeLanes peaks[2] = {};
    QuantizeLanes clips = {}; // counts, exact up to 2^53
    const auto quantize = [&](QuantizeLanes x, std::int32_t * out, QuantizeLanes & peak)
        __attribute__((always_inline)) {
        QuantizeLanes value = (x * scale + kRound) - kRound;
        const QuantizeMask over = value > high;
        const QuantizeMask under = value < low;
        clips += (over | under) ? QuantizeLanes{} + 1.0 : QuantizeLanes{};
        value = over ? QuantizeLanes{} + high : value;
        value = under ? QuantizeLanes{} + low : value;
        value = value == value ? value : QuantizeLanes{}; // a NaN stores silence
        const QuantizeLanes magnitude = value < 0.0 ? -value : value;
        peak = magnitude > peak ? magnitude : peak;
        const QuantizeWords whole =
            __builtin_convertvector(__builtin_convertvector(value, QuantizeIntegers), QuantizeWords)
            << shift;
        std::memcpy(out, &whole, sizeof whole);
    };
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        quantize(QuantizeLanes{samples[i], samples[i + 1]}, words + i, peaks[0]);
        quantize(QuantizeLanes{samples[i + 2], samples[i + 3]}, words + i + 2, peaks[1]);
    }
    for (; i < count; ++i) {
        std::int32_t pair[2];
        quantize(QuantizeLanes{samples[i], 0.0}, pair, peaks[0]);
        words[i] = pair[0];
    }
    double peak = 0.0;
    for (const QuantizeLanes& lanes : peaks)
        peak = std::max({peak, lanes[0], lanes[1]});
    level.peak = std::max(level.peak, static_cast<float>(peak / scale));
    level.clipped += static_cast<std::int64_t>(clips[0] + clips[1]);
}

int WholeNumberBits(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 0;
    }
}

CAudioFileWriter::CAudioFileWriter(CPendingFile& file, const SAudioFormat& format,
                                   std::uint64_t sizeMark)
    : m_pending(file)
    , m_format(format.format)
    , m_channels(format.channels)
    , m_sampleRate(format.sampleRate)
    , m_bits(WholeNumberBits(format.format)) {
    const int major = format.format & SF_FORMAT_TYPEMASK;
    m_frameBytes = static_cast<std::uint64_t>(BytesPerSample(format.format)) *
                   static_cast<std::uint64_t>(std::max(format.channels, 0));
    const bool known =
        format.frames >= 0 && format.frames != std::numeric_limits<sf_count_t>::max();
    // Room for any header libsndfile writes before the audio.
    constexpr std::uint64_t kHeaderRoom = 4096;
    // A WAV output that may pass the mark is written as RF64, which libsndfile writes as a
    // classic WAV when it stays below (keeping room for the wide sizes in a JUNK chunk, with the
    // extensible format chunk); one whose length is known to stay below is a classic WAV as it
    // has always been written.
    SF_INFO wideInfo{};
    wideInfo.samplerate = format.sampleRate;
    wideInfo.channels = format.channels;
    wideInfo.format = SF_FORMAT_RF64 | (format.format & SF_FORMAT_SUBMASK);
    // RF64 holds no ADPCM: such a WAV stays classic.
    const bool wide =
        major == SF_FORMAT_WAV && sf_format_check(&wideInfo) &&
        (!known || m_frameBytes == 0 || sizeMark <= kHeaderRoom ||
         static_cast<std::uint64_t>(format.frames) > (sizeMark - kHeaderRoom) / m_frameBytes);
    m_format = wide ? wideInfo.format : format.format;
    SF_INFO info{};
    info.samplerate = format.sampleRate;
    info.channels = format.channels;
    info.format = m_format;
    m_io = std::make_unique<CBufferedFile>(file.Descriptor(), 0);
    m_file = sf_open_virtual(&BufferedIO(), SFM_WRITE, &info, m_io.get());
    if (!m_file)
        throw CHostError(EExitStatus::kOutput, file.Named() + " cannot be written in its format: " +
                                                   sf_strerror(nullptr));
    if (wide)
        sf_command(m_file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // The peak chunk carries the time of writing: equal audio would not give equal files. (An
    // RF64 writer keeps its chunk, and so does an AIFF one, whose header is written with it
    // already and would keep its bytes as audio: Close clears the time.)
    if (major != SF_FORMAT_AIFF)
        sf_command(m_file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Whole-number encodings: a sample above full scale is kept at it rather than wrapped.
    sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (major == SF_FORMAT_AIFF || (major == SF_FORMAT_WAV && !wide)) {
        m_sizeMark = sizeMark;
        // Every byte is held to the mark, the blocks of an encoding without fixed sample bytes
        // (ADPCM, GSM) too; frames of fixed bytes are refused before they are written.
        m_io->LimitWrites(sizeMark);
        m_headerBytes = static_cast<std::uint64_t>(m_io->Length());
        try {
            if (known)
                CheckSizeMark(format.frames);
        } catch (const CHostError&) {
            // No destructor runs for a constructor that throws.
            sf_close(m_file);
            m_file = nullptr;
            throw;
        }
    }
}

CAudioFileWriter::~CAudioFileWriter() {
    if (m_file)
        sf_close(m_file);
}

void CAudioFileWriter::CheckSizeMark(std::int64_t frames) const {
    if (m_sizeMark == 0 || m_frameBytes == 0)
        return;
    const auto fit = static_cast<std::int64_t>(
        m_sizeMark > m_headerBytes ? (m_sizeMark - m_headerBytes) / m_frameBytes : 0);
    if (m_framesWritten + frames <= fit)
        return;
    RefuseSizeMark(fit);
}

void CAudioFileWriter::RefuseSizeMark(std::int64_t fit) const {
    char where[96];
    std::snprintf(where, sizeof where, "at frame %lld (%.3f s)", static_cast<long long>(fit),
                  static_cast<double>(fit) / m_sampleRate);
    const bool aiff = (m_format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF;
    throw CHostError(
        EExitStatus::kOutput,
        m_pending.Named() +
            " cannot hold this run's audio: " + (aiff ? "an AIFF" : "a classic WAV") +
            " file's sizes count 32 bits, so it ends at 4 GB (" + std::to_string(m_sizeMark) +
            " bytes), which the audio passes " + where + "; nothing was written. " +
            (aiff ? "A .wav output holds any length (RF64 past 4 GB), and so does .flac"
             : m_frameBytes == 0 ? "RF64, which holds longer WAV audio, holds no such encoding: "
                                   "a .wav output of --bits 16 holds any length"
                                 : "The input held more frames than it promised"));
}

void CAudioFileWriter::Write(const float* interleaved, int frames) {
    CheckSizeMark(frames);
    const std::size_t count = static_cast<std::size_t>(frames) * m_channels;
    sf_count_t written = 0;
    if (m_bits > 0) {
        if (m_whole.size() < count)
            m_whole.resize(count);
        QuantizeSamples(interleaved, count, m_bits, m_whole.data(), m_level);
        written = sf_writef_int(m_file, m_whole.data(), frames);
    } else {
        MeasureSamples(interleaved, count, m_level);
        written = sf_writef_float(m_file, interleaved, frames);
    }
    if (m_io->PassedLimit())
        RefuseSizeMark(m_framesWritten);
    m_framesWritten += written;
    if (written != frames)
        Fail(sf_strerror(m_file));
}

void CAudioFileWriter::Close() {
    SNDFILE* file = m_file;
    m_file = nullptr;
    const int major = m_format & SF_FORMAT_TYPEMASK;
    // A FLAC writer writes its header with the first audio: without any, the file stays empty.
    if (major == SF_FORMAT_FLAC && m_framesWritten == 0)
        sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    const bool closed = sf_close(file) == 0 && m_io->Flush() == 0;
    // The last block of an encoding without fixed sample bytes is written as the file closes.
    if (m_io->PassedLimit())
        RefuseSizeMark(m_framesWritten);
    if (!closed)
        Fail("");
    if (major == SF_FORMAT_RF64 || major == SF_FORMAT_AIFF)
        ClearPeakTime(m_pending.Descriptor());
    else if (major == SF_FORMAT_WAV && !IsWholeNumberFormat(m_format))
        CompleteFloatFormatChunk(m_pending.Descriptor());
    if (major == SF_FORMAT_AIFF && m_framesWritten == 0)
        CompleteEmptySoundChunk(m_pending.Descriptor());
}

void CAudioFileWriter::Fail(const std::string& problem) const {
    // The descriptor's own error says more than libsndfile's.
    const std::string reason = m_io->Error() != 0 ? std::strerror(m_io->Error()) : problem;
    throw CHostError(EExitStatus::kOutput, m_pending.Named() + " cannot be written" +
                                               m_pending.Buffered() +
                                               (reason.empty() ? "" : ": " + reason));
}

} // namespace Tovik::Host
