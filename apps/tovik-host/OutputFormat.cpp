#include "tovik-host/AudioFile.h"
#include "tovik-host/HostError.h"

#include <algorithm>
#include <cctype>
#include <sndfile.h>
#include <string>

namespace Tovik::Host {

namespace {

// What each output type holds in a form that its common readers take: libsndfile accepts more
// (MPEG, G721 and NMS ADPCM in WAV; companded, ADPCM and unsigned samples in the AIFC form of an
// AIFF; Opus in .ogg), and then writes what sox and most players refuse, or nothing at all.
constexpr int kWavEncodings[] = {SF_FORMAT_PCM_U8,   SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                                 SF_FORMAT_PCM_32,   SF_FORMAT_FLOAT,  SF_FORMAT_DOUBLE,
                                 SF_FORMAT_ULAW,     SF_FORMAT_ALAW,   SF_FORMAT_IMA_ADPCM,
                                 SF_FORMAT_MS_ADPCM, SF_FORMAT_GSM610};
constexpr int kFlacEncodings[] = {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24};
constexpr int kOggEncodings[] = {SF_FORMAT_VORBIS};
constexpr int kAiffEncodings[] = {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24,
                                  SF_FORMAT_PCM_32, SF_FORMAT_FLOAT};

struct SContainer {
    const char* extension;
    int major;
    const int* encodings;
    std::size_t count;
};
template <std::size_t N>
constexpr SContainer Container(const char* extension, int major, const int (&encodings)[N]) {
    return {extension, major, encodings, N};
}
constexpr SContainer kContainers[] = {Container(".wav", SF_FORMAT_WAV, kWavEncodings),
                                      Container(".flac", SF_FORMAT_FLAC, kFlacEncodings),
                                      Container(".ogg", SF_FORMAT_OGG, kOggEncodings),
                                      Container(".aiff", SF_FORMAT_AIFF, kAiffEncodings),
                                      Container(".aif", SF_FORMAT_AIFF, kAiffEncodings)};

std::string LowerExtension(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The bits of whole numbers that hold an encoding's samples: a companded or ADPCM sample holds 16
// at most; the decoded samples of a lossy codec (MP3, Vorbis, Opus), and floats where the type
// holds none, are given 24, finer than such a codec keeps.
int SampleWidth(int encoding) {
    switch (encoding) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
    case SF_FORMAT_VOX_ADPCM:
    case SF_FORMAT_NMS_ADPCM_16:
    case SF_FORMAT_NMS_ADPCM_24:
    case SF_FORMAT_NMS_ADPCM_32:
    case SF_FORMAT_G721_32:
    case SF_FORMAT_G723_24:
    case SF_FORMAT_G723_40:
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_ALAC_16:
        return 16;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
        return 32;
    default:
        return 24;
    }
}

} // namespace

int ChooseOutputFormat(const std::string& outputPath, const SAudioFormat& input,
                       EOutputSamples samples) {
    const std::string named =
        outputPath == kStandardStream ? "standard output" : "output " + outputPath;
    const std::string extension = LowerExtension(outputPath);
    const SContainer* container = outputPath == kStandardStream ? &kContainers[0] : nullptr;
    for (const SContainer& each : kContainers) {
        if (extension == each.extension)
            container = &each;
    }
    if (!container)
        throw CHostError(EExitStatus::kOutput,
                         named + ": its extension chooses the file type, and \"" + extension +
                             "\" is none of .wav, .flac, .ogg, .aiff");
    const auto fits = [&input, container](int encoding) {
        const int* end = container->encodings + container->count;
        if (encoding == 0 || std::find(container->encodings, end, encoding) == end)
            return 0;
        SF_INFO info{};
        info.samplerate = input.sampleRate;
        info.channels = input.channels;
        info.format = container->major | encoding;
        return sf_format_check(&info) ? info.format : 0;
    };
    if (samples != EOutputSamples::kAsInput) {
        struct SAsked {
            EOutputSamples samples;
            int encoding;
            const char* text;
        };
        constexpr SAsked kAsked[] = {{EOutputSamples::kInt16, SF_FORMAT_PCM_16, "16-bit"},
                                     {EOutputSamples::kInt24, SF_FORMAT_PCM_24, "24-bit"},
                                     {EOutputSamples::kInt32, SF_FORMAT_PCM_32, "32-bit"},
                                     {EOutputSamples::kFloat, SF_FORMAT_FLOAT, "floating-point"}};
        for (const SAsked& asked : kAsked) {
            if (asked.samples != samples)
                continue;
            if (const int format = fits(asked.encoding))
                return format;
            throw CHostError(EExitStatus::kOutput,
                             named + ": a " + (extension.empty() ? "WAV" : extension) +
                                 " file cannot hold " + asked.text + " samples (--bits)");
        }
    }
    // The input's encoding where the type holds it, else whole numbers as wide as its samples
    // (8-bit WAV is unsigned, 8-bit FLAC and AIFF signed), else the widest that fit; Ogg holds
    // Vorbis only.
    const int encoding = input.format & SF_FORMAT_SUBMASK;
    const int width = SampleWidth(encoding);
    const int candidates[] = {encoding,
                              encoding == SF_FORMAT_DOUBLE ? SF_FORMAT_FLOAT : 0,
                              width == 8 ? SF_FORMAT_PCM_S8 : 0,
                              width == 8 ? SF_FORMAT_PCM_U8 : 0,
                              width == 16 ? SF_FORMAT_PCM_16 : 0,
                              width == 32 ? SF_FORMAT_PCM_32 : 0,
                              SF_FORMAT_PCM_24,
                              SF_FORMAT_PCM_16,
                              SF_FORMAT_VORBIS};
    for (const int candidate : candidates) {
        if (const int format = fits(candidate))
            return format;
    }
    throw CHostError(EExitStatus::kOutput, named + " cannot hold audio at " +
                                               std::to_string(input.sampleRate) + " Hz with " +
                                               std::to_string(input.channels) + " channels");
}

} // namespace Tovik::Host
