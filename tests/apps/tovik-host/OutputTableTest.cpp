// The writer against every output type and every encoding an input may come in, walked from
// libsndfile's own list of subtypes: what the output keeps of the input's encoding, and whether
// sox opens it and reads the frames it holds. Then through the program: MP3, G721 and NMS ADPCM
// inputs to a file and to standard output, empty inputs to every type, a damaged MP3.

#include "tovik-host/AudioFile.h"
#include "tovik-host/CommandLine.h"
#include "tovik-host/PendingFile.h"

#include "HostRun.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace HostRun;
using Tovik::Host::CAudioFileReader;
using Tovik::Host::CAudioFileWriter;
using Tovik::Host::ChooseOutputFormat;
using Tovik::Host::CPendingFile;
using Tovik::Host::SAudioFormat;

class OutputTable : public TovikHostTest {
protected:
    // The frames sox reads from files one after another (of one rate and channel count), or from
    // what a command writes (feed) as WAV to a pipe; -1 when sox does not open them. One sox for
    // many files: each takes a loaded machine a tenth of a second to start.
    std::int64_t SoxFrames(const std::vector<std::string>& paths,
                           const std::string& feed = "") const {
        const std::string raw = PathOf("sox.raw");
        std::string command = feed.empty() ? "sox" : feed + " | sox -t wav -";
        for (const std::string& path : paths)
            command += " " + Quoted(path);
        const int status = std::system(
            (command + " -t s32 -c 1 " + Quoted(raw) + " 2>" + Quoted(PathOf("sox.err"))).c_str());
        const auto bytes = fs::exists(raw) ? static_cast<std::int64_t>(fs::file_size(raw)) : 0;
        fs::remove(raw);
        return status == 0 ? bytes / 4 : -1;
    }

    // The frames libsndfile reads from a file (its header may leave the length open); -1 when it
    // does not open it.
    static std::int64_t FramesRead(const std::string& path) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file)
            return -1;
        std::vector<float> block(1024 * static_cast<std::size_t>(info.channels));
        std::int64_t frames = 0;
        for (sf_count_t read; (read = sf_readf_float(file, block.data(), 1024)) > 0;)
            frames += read;
        sf_close(file);
        return frames;
    }

    // Each output of one input is a file that sox opens and reads as many frames from as
    // libsndfile does, within a block for each block codec's (whose last block readers pad
    // differently); one sox for them all, and one for each only where they differ.
    void ExpectSoxReads(const std::vector<std::string>& paths, std::int64_t slack) const {
        std::int64_t frames = 0;
        for (const std::string& path : paths)
            frames += FramesRead(path);
        const std::int64_t sox = SoxFrames(paths);
        if (sox >= 0 && sox >= frames - slack && sox <= frames + slack)
            return;
        ADD_FAILURE() << "sox reads " << sox << " frames of them all, libsndfile " << frames << "\n"
                      << Bytes(PathOf("sox.err"));
        for (const std::string& path : paths)
            ADD_FAILURE() << path << ": sox reads " << SoxFrames({path}) << " frames, libsndfile "
                          << FramesRead(path);
    }

    // Writes a short input of the subtype in WAV, else the first container that holds it, stereo
    // where it can be; its name, or nothing where libsndfile writes the subtype in none.
    std::string WriteInput(int subtype, int frames) const {
        int majors = 0;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &majors, sizeof majors);
        // WAV first, where most such inputs come from.
        std::vector<SF_FORMAT_INFO> list(static_cast<std::size_t>(majors));
        for (int m = 0; m < majors; ++m) {
            list[m].format = m;
            sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &list[m], sizeof list[m]);
        }
        std::stable_partition(list.begin(), list.end(), [](const SF_FORMAT_INFO& major) {
            return major.format == SF_FORMAT_WAV;
        });
        for (const int channels : {2, 1}) {
            for (const SF_FORMAT_INFO& major : list) {
                SF_INFO info{};
                info.samplerate = 8000;
                info.channels = channels;
                info.format = major.format | subtype;
                // Headerless audio tells no reader its format; SD2 keeps it beside the file.
                if (!sf_format_check(&info) || major.format == SF_FORMAT_RAW ||
                    major.format == SF_FORMAT_SD2)
                    continue;
                const std::string name = "in-" + std::to_string(subtype) + "." + major.extension;
                SNDFILE* file = sf_open(PathOf(name).c_str(), SFM_WRITE, &info);
                if (!file)
                    continue;
                std::vector<float> samples(static_cast<std::size_t>(frames * channels));
                for (std::size_t i = 0; i < samples.size(); ++i)
                    samples[i] = 0.5f * Sample(static_cast<std::int64_t>(i) / channels,
                                               static_cast<int>(i) % channels);
                const sf_count_t written = sf_writef_float(file, samples.data(), frames);
                sf_close(file);
                if (written == frames)
                    return name;
                fs::remove(PathOf(name));
            }
        }
        return {};
    }

    // The frames the run reads from an input.
    static std::int64_t ReaderFrames(const std::string& path) {
        CAudioFileReader reader(path);
        std::vector<float> block(1024 * static_cast<std::size_t>(reader.Format().channels));
        while (reader.Read(block.data(), 1024) > 0) {
        }
        return reader.FramesRead();
    }

    // The input through the writer as the run writes it, to a file or (output "-") to standard
    // output, here a file: the output's libsndfile format and the frames written.
    struct SConverted {
        int format = 0;
        std::int64_t frames = 0;
    };
    SConverted Convert(const std::string& input, const std::string& output,
                       const std::string& sentTo) const {
        CAudioFileReader reader(PathOf(input));
        SAudioFormat format = reader.Format();
        format.format = ChooseOutputFormat(output, reader.Format());
        const bool toStream = output == Tovik::Host::kStandardStream;
        CPendingFile pending(toStream ? PathOf("buffer") : output, toStream);
        CAudioFileWriter writer(pending, format);
        std::vector<float> block(1024 * static_cast<std::size_t>(format.channels));
        for (int read; (read = reader.Read(block.data(), 1024)) > 0;)
            writer.Write(block.data(), read);
        writer.Close();
        if (toStream) {
            const int descriptor = open(sentTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            pending.SendTo(descriptor);
            close(descriptor);
        } else {
            pending.Commit();
        }
        return {format.format, reader.FramesRead()};
    }
};

// Every subtype libsndfile writes, to every output type: each output is a form sox opens, and
// sox reads from it the frames libsndfile does (a block codec's last block within a block). The
// input's encoding is kept where the type's common readers take it; else whole numbers as wide
// as its samples (MP3, Opus and floats as 24-bit, companded and ADPCM ones as 16-bit).
TEST_F(OutputTable, EveryInputEncodingGoesToEveryOutputTypeAsAFormSoxReads) {
    int subtypes = 0;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &subtypes, sizeof subtypes);
    // What the output of some inputs must be: (input subtype, output) -> encoding.
    const std::map<std::pair<int, std::string>, int> expected = {
        {{SF_FORMAT_MPEG_LAYER_III, ".wav"}, SF_FORMAT_PCM_24},
        {{SF_FORMAT_MPEG_LAYER_III, "-"}, SF_FORMAT_PCM_24},
        {{SF_FORMAT_MPEG_LAYER_III, ".flac"}, SF_FORMAT_PCM_24},
        {{SF_FORMAT_OPUS, ".ogg"}, SF_FORMAT_VORBIS},
        {{SF_FORMAT_OPUS, ".wav"}, SF_FORMAT_PCM_24},
        {{SF_FORMAT_G721_32, ".wav"}, SF_FORMAT_PCM_16},
        {{SF_FORMAT_NMS_ADPCM_16, "-"}, SF_FORMAT_PCM_16},
        {{SF_FORMAT_IMA_ADPCM, ".wav"}, SF_FORMAT_IMA_ADPCM},
        {{SF_FORMAT_IMA_ADPCM, ".aiff"}, SF_FORMAT_PCM_16},
        {{SF_FORMAT_ULAW, ".wav"}, SF_FORMAT_ULAW},
        {{SF_FORMAT_PCM_S8, ".wav"}, SF_FORMAT_PCM_U8},
        {{SF_FORMAT_PCM_U8, ".flac"}, SF_FORMAT_PCM_S8},
        {{SF_FORMAT_PCM_32, ".flac"}, SF_FORMAT_PCM_24},
        {{SF_FORMAT_FLOAT, ".wav"}, SF_FORMAT_FLOAT},
        {{SF_FORMAT_DOUBLE, ".aiff"}, SF_FORMAT_FLOAT},
        {{SF_FORMAT_VORBIS, ".aiff"}, SF_FORMAT_PCM_24},
    };
    std::size_t checked = 0;
    int inputs = 0;
    // The outputs by channel count and rate (sox reads files one after another of one), with
    // what their block codecs may differ by in all.
    std::map<std::pair<int, int>, std::vector<std::string>> outputs;
    std::map<std::pair<int, int>, std::int64_t> slack;
    for (int s = 0; s < subtypes; ++s) {
        SF_FORMAT_INFO subtype{};
        subtype.format = s;
        sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
        const std::string input = WriteInput(subtype.format, 1500);
        if (input.empty())
            continue; // a codec that the library lists but was built without
        ++inputs;
        for (const std::string output : {".wav", ".flac", ".ogg", ".aiff", "-"}) {
            SCOPED_TRACE(std::string(subtype.name) + " (" + input + ") to " + output);
            const std::string stem = "out-" + std::to_string(s);
            const std::string path = PathOf(output == "-" ? stem + "-stdout.wav" : stem + output);
            const auto [format, frames] = Convert(input, output == "-" ? output : path, path);
            if (const auto it = expected.find({subtype.format, output}); it != expected.end()) {
                EXPECT_EQ(format & SF_FORMAT_SUBMASK, it->second) << std::hex << format;
                ++checked;
            }
            EXPECT_GT(frames, 500);
            SF_INFO info{};
            SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
            sf_close(file);
            const int encoding = format & SF_FORMAT_SUBMASK;
            if (encoding == SF_FORMAT_IMA_ADPCM || encoding == SF_FORMAT_MS_ADPCM ||
                encoding == SF_FORMAT_GSM610) {
                slack[{info.channels, info.samplerate}] += 512;
                EXPECT_NEAR(FramesRead(path), frames, 512);
            } else {
                EXPECT_EQ(FramesRead(path), frames);
            }
            outputs[{info.channels, info.samplerate}].push_back(path);
        }
        fs::remove(PathOf(input));
    }
    for (const auto& [layout, paths] : outputs) {
        SCOPED_TRACE(std::to_string(layout.first) + " channels at " +
                     std::to_string(layout.second) + " Hz");
        ExpectSoxReads(paths, slack[layout]);
    }
    EXPECT_GT(inputs, 20);
    EXPECT_EQ(checked, expected.size());
}

// Through the program: an MP3 to .wav and to standard output (as a pipe takes it), G721 and NMS
// ADPCM inputs to .wav and standard output, each read whole by sox; a damaged MP3 is refused with
// frame and time, or warned where its info frame's count or its end tells the loss.
TEST_F(OutputTable, TheProgramWritesWhatSoxReads) {
    const std::string mp3 = WriteInput(SF_FORMAT_MPEG_LAYER_III, 48000);
    const std::string g721 = WriteInput(SF_FORMAT_G721_32, 4000);
    const std::string nms = WriteInput(SF_FORMAT_NMS_ADPCM_24, 4000);
    ASSERT_FALSE(mp3.empty() || g721.empty() || nms.empty());
    struct SRow {
        std::string input;
        std::string output;
        std::int64_t frames;
    };
    const std::vector<SRow> rows = {{mp3, "out.wav", ReaderFrames(PathOf(mp3))},
                                    {mp3, "-", ReaderFrames(PathOf(mp3))},
                                    {g721, "out.wav", ReaderFrames(PathOf(g721))},
                                    {nms, "-", ReaderFrames(PathOf(nms))}};
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.input + " to " + row.output);
        const std::string out = PathOf("out.wav");
        if (row.output == "-") {
            EXPECT_EQ(SoxFrames({}, Quoted(TOVIK_HOST_PROGRAM) + " process " +
                                        Quoted(PathOf(row.input)) + " - --plugin " +
                                        Quoted(TOVIK_TEST_PLUGIN) + " 2>/dev/null"),
                      row.frames);
        } else {
            const SRun run = Host({"process", PathOf(row.input), out});
            ASSERT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(SoxFrames({out}), row.frames);
            fs::remove(out);
        }
    }

    // Damage: bytes that are no audio (0xFF) over a stretch of frames. Where frames follow it in
    // a stream that no info frame counts, the decoder gives up there: refused with frame and time,
    // without the decoder's own lines. Where its info frame counts the stream, the frames before
    // it fall short of the count: warned, and read on after it. Where none follow, the stream is
    // cut short: warned, with a note of the bytes.
    const std::string mp3Bytes = Bytes(PathOf(mp3));
    const std::size_t second = mp3Bytes.find(mp3Bytes.substr(0, 2), 4);
    ASSERT_LT(second, 2048u);
    const auto damage = [](std::string bytes, std::size_t from, std::size_t to) {
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(to), static_cast<char>(0xFF));
        return bytes;
    };
    const std::string bare = mp3Bytes.substr(second);
    WriteText("damaged.mp3", damage(bare, bare.size() / 3, bare.size() / 3 + 4096));
    WriteText("damaged-counted.mp3",
              damage(mp3Bytes, mp3Bytes.size() / 3, mp3Bytes.size() / 3 + 4096));
    WriteText("damaged-to-the-end.mp3", damage(mp3Bytes, mp3Bytes.size() * 2 / 3, mp3Bytes.size()));
    const struct {
        const char* input;
        int status;
        std::string says;
    } damaged[] = {
        {"damaged.mp3", 3, " is damaged: its MPEG Layer III stream cannot be decoded past frame "},
        {"damaged-counted.mp3", 0,
         " is cut short inside: its MPEG part 1 of 2 (from byte 0) holds "},
        {"damaged-to-the-end.mp3", 0,
         " is cut short: its header promises 48000 frames, the file holds "},
    };
    for (const auto& row : damaged) {
        SCOPED_TRACE(row.input);
        const SRun run = Host({"process", PathOf(row.input), PathOf("out.wav")});
        EXPECT_EQ(run.status, row.status) << run.output;
        EXPECT_NE(run.output.find(row.says), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(" s)"), std::string::npos) << run.output;
        EXPECT_EQ(fs::exists(PathOf("out.wav")), row.status == 0);
        if (row.status != 0) {
            // The host's line alone.
            EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
        } else {
            EXPECT_NE(run.output.find(" bytes that are no audio "), std::string::npos)
                << run.output;
        }
        fs::remove(PathOf("out.wav"));
    }
}

// An empty input, and one of a few frames (fewer than a header's placeholders hold), gives every
// output type a file that sox opens and reads those frames from, and libsndfile too.
TEST_F(OutputTable, EmptyAndTinyInputsGiveOutputsThatHoldTheirFramesOnly) {
    struct SInput {
        const char* name;
        int format;
        int frames;
    };
    const SInput inputs[] = {{"empty.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0},
                             {"empty-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
                             {"tiny-float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 3}};
    for (const SInput& input : inputs) {
        WriteAudio(input.name, 2, input.frames, input.format);
        SCOPED_TRACE(input.name);
        std::vector<std::string> paths;
        for (const std::string output : {".wav", ".flac", ".ogg", ".aiff", "-"}) {
            const std::string path = PathOf(output == "-" ? "stdout.wav" : "out" + output);
            Convert(input.name, output == "-" ? output : path, path);
            EXPECT_EQ(FramesRead(path), input.frames) << output;
            // A float AIFF keeps its peak chunk, without the time of writing.
            const std::string bytes = Bytes(path);
            if (const auto peak = bytes.find("PEAK"); peak != std::string::npos && peak < 200) {
                EXPECT_EQ(bytes.substr(peak + 12, 4), std::string(4, '\0')) << output;
            }
            paths.push_back(path);
        }
        ExpectSoxReads(paths, 0);
        EXPECT_EQ(SoxFrames(paths), 5 * input.frames);
    }
}

} // namespace
