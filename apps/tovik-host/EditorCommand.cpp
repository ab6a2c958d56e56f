/*
 * Renders the plug-in's editor to a PNG picture on a screen that needs no desktop. RunEditor loads
 * the plug-in library and the screen module, starts a session over the effect, opens the editor,
 * feeds it audio through RunScene and takes the picture once the screen has settled. The pieces
 * are objects on the stack, so their order of declaration sets the order of teardown. Problems
 * leave as CHostError, and the picture is committed only after the editor is gone.
 */
#include "tovik-host/AudioFile.h"
#include "tovik-host/Commands.h"
#include "tovik-host/EditorScreen.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"
#include "tovik-host/HostTransport.h"
#include "tovik-host/PendingFile.h"
#include "tovik-host/PluginLibrary.h"
#include "tovik-host/RunSettings.h"

#include "aax/EffectGUI.h"
#include "system/ModulePath.h"

#include <array>
#include <cctype>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace Tovik::Host {

namespace {

// The scene without an input: stereo silence at 48 kHz, long enough for the published curves and
// the meters to be those of the settings.
constexpr double kSilenceRate = 48000.0;
constexpr int kSilenceChannels = 2;
constexpr int kSilentBlocks = 16;
constexpr int kEditorBlockFrames = 256;

[[noreturn]] void Refuse(const std::string& message) {
    throw CHostError(EExitStatus::kEditor, message);
}

// The screen module: beside the program in the build tree, beside the installed library
// otherwise.
std::string ScreenModulePath() {
    static const int anchor = 0;
    const std::filesystem::path folder =
        std::filesystem::path(Platform::GetModulePath(&anchor)).parent_path();
    // The build tree's copy wins when both exist; a file that exists but cannot be loaded is
    // refused later by CScreenModule.
    for (const std::filesystem::path& candidate :
         {folder / kEditorScreenModuleName,
          folder / TOVIK_INSTALLED_LIBRARY_FOLDER / kEditorScreenModuleName}) {
        if (access(candidate.c_str(), F_OK) == 0)
            return candidate.lexically_normal().string();
    }
    Refuse(std::string("the editor's screen module ") + kEditorScreenModuleName +
           " is not installed beside tovik-host");
}

// The loaded screen module and the screen it made; the screen goes before the module.
class CScreenModule {
public:
    CScreenModule() {
        const std::string path = ScreenModulePath();
        // RTLD_NOW resolves the module's function symbols at once, so a missing one fails here
        // with a message and not in the middle of a scene; RTLD_LOCAL keeps its symbols out of the
        // lookups of libraries loaded later.
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* reason = dlerror();
            Refuse("the editor's screen module " + path +
                   " cannot be loaded: " + (reason ? reason : "unknown reason") +
                   " (it shows editors of the product library only)");
        }
        auto create =
            reinterpret_cast<CreateEditorScreenProc>(dlsym(m_handle, kCreateEditorScreenSymbol));
        m_screen.reset(create ? create() : nullptr);
        if (!m_screen) {
            // A constructor that throws gets no destructor call, so the handle is released by hand
            // before refusing.
            dlclose(m_handle);
            Refuse("the editor's screen module " + path + " makes no screen");
        }
    }
    ~CScreenModule() {
        // The screen's code, its destructor included, lives in the module, so the screen must be
        // gone before dlclose can unmap it.
        m_screen.reset();
        dlclose(m_handle);
    }
    CScreenModule(const CScreenModule&) = delete;
    CScreenModule& operator=(const CScreenModule&) = delete;

    IEditorScreen& Screen() { return *m_screen; }

private:
    void* m_handle = nullptr;
    std::unique_ptr<IEditorScreen> m_screen;
};

// The effect GUI as a host holds it: initialised over the instance's parameters, its view
// closed and the object uninitialised and deleted in the host's order.
class CEffectGUI {
public:
    // Takes over gui, which may be null. When Initialize fails the destructor will not run, so the
    // object is deleted here, without Close or Uninitialize.
    CEffectGUI(AAX_IEffectGUI* gui, CHostSession& session, IEditorScreen& screen)
        : m_gui(gui)
        , m_screen(screen) {
        if (!m_gui)
            Refuse("the plug-in creates no editor");
        if (m_gui->Initialize(&session.Parameters()) != AAX_SUCCESS) {
            delete m_gui;
            Refuse("the plug-in's editor does not initialise");
        }
    }
    ~CEffectGUI() {
        // This runs on every way out of the scope, also after Open returned false or before it was
        // called, so Close has to accept an editor without a view.
        m_screen.Close(*m_gui);
        m_gui->Uninitialize();
        delete m_gui;
    }
    CEffectGUI(const CEffectGUI&) = delete;
    CEffectGUI& operator=(const CEffectGUI&) = delete;

    AAX_IEffectGUI& Get() { return *m_gui; }

private:
    AAX_IEffectGUI* m_gui;
    IEditorScreen& m_screen;
};

// What the plug-in showed, with the problem that ends the run.
[[noreturn]] void RefuseWithMessages(const std::string& problem, IEditorScreen& screen) {
    std::string message = problem;
    for (const std::string& shown : screen.TakeMessages())
        message += "\n  " + shown;
    Refuse(message);
}

// Runs the input through the instance, or silence when there is none; the output is dropped.
void RunScene(CHostSession& session, CHostTransport& transport, CAudioFileReader* reader,
              int channels) {
    std::vector<float> interleaved(static_cast<std::size_t>(kEditorBlockFrames) * channels);
    // With mono only the first vector of each pair is filled; the second stays empty, so in[1] and
    // out[1] lead to no samples and channels must match the session's layout.
    std::array<std::vector<float>, 2> inputs, outputs;
    for (int c = 0; c < channels; ++c) {
        inputs[c].assign(kEditorBlockFrames, 0.0f);
        outputs[c].assign(kEditorBlockFrames, 0.0f);
    }
    std::array<const float*, 2> in{inputs[0].data(), inputs[1].data()};
    std::array<float*, 2> out{outputs[0].data(), outputs[1].data()};
    std::int64_t done = 0;
    // A file ends when Read returns 0 frames; silence ends at block 16, after 16 * 256 = 4096
    // frames, about 85 ms at 48 kHz.
    for (int block = 0;; ++block) {
        int frames = kEditorBlockFrames;
        if (reader) {
            frames = reader->Read(interleaved.data(), kEditorBlockFrames);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    inputs[c][i] = interleaved[static_cast<std::size_t>(i) * channels + c];
        } else if (block == kSilentBlocks) {
            frames = 0;
        }
        if (frames == 0)
            break;
        // The position goes first, because the plug-in reads it during Process; done is still the
        // block's first frame here.
        transport.MoveToFrame(done);
        session.Process(in.data(), out.data(), frames);
        done += frames;
        // With a file the main thread's part gets a turn after blocks 15, 31 and so on, counted
        // from 0; silence has only the turn after the loop.
        if (reader && block % 16 == 15)
            session.Idle();
    }
    session.Idle();
}

// The picture's name ends in ".png" (in any case): the editor writes PNG pictures only.
void CheckPictureName(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "shots/A.PNG" gives "A.PNG", then ".PNG", then ".png" and passes. A name that is just ".png"
    // has no more than four characters and is refused.
    std::string extension = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".png")
        throw CHostError(EExitStatus::kOutput,
                         "output " + (path.empty() ? std::string("\"\"") : path) +
                             ": the editor writes PNG pictures, whose names end in .png");
}

} // namespace

void RunEditor(const SHostCommand& command, std::FILE* out) {
    CheckPictureName(command.output);
    CPendingFile picture(command.output);
    std::optional<CAudioFileReader> reader;
    if (!command.input.empty())
        reader.emplace(command.input);
    const double rate = reader ? reader->Format().sampleRate : kSilenceRate;
    const int channels = reader ? reader->Format().channels : kSilenceChannels;
    // Silence has two channels, so a reader exists whenever this throws.
    if (channels != 1 && channels != 2)
        throw CHostError(EExitStatus::kInput, "input " + reader->Name() + " has " +
                                                  std::to_string(channels) +
                                                  " channels; the host runs mono and stereo");

    const std::optional<CChunkList> state = ReadStateFile(command);

    const CPluginLibrary library(command.plugin.empty() ? DefaultPluginPath() : command.plugin);
    const auto& effect = *library.Effect().descriptor;
    if (!effect.FindProcPtr(AAX_eProcSelector_EffectGUI))
        Refuse("plug-in " + library.Path() + " has no editor");
    // The screen comes first: the instance's timers then run on its clock.
    CScreenModule module;
    IEditorScreen& screen = module.Screen();
    // Declared before the session, which is given a pointer to it and so must be destroyed first.
    CHostTransport transport(rate, command.tempo, command.meter.numerator,
                             command.meter.denominator);
    CHostSession session(effect, rate, channels, &transport.Transport());
    const bool edited = ApplyCommandSettings(session, library, command, state);
    {
        CEffectGUI gui(effect.CreateEffectGUI(), session, screen);
        if (const std::string skin = screen.MissingSkin(gui.Get()); !skin.empty())
            Note("the settings choose the skin " + skin +
                 ", which does not exist; the editor shows its default skin");
        if (!screen.Open(gui.Get()))
            RefuseWithMessages("the plug-in's editor does not open", screen);
        // --set edits the preset the run starts from, as the editor's own controls would.
        if (edited)
            screen.MarkModified(gui.Get());
        RunScene(session, transport, reader ? &*reader : nullptr, channels);
        if (reader)
            NoteInput(*reader);
        screen.Settle();
        // At 100 percent Zoom is not called, so an editor without a zoom of its own can still be
        // pictured at its normal size.
        if (command.zoomPercent != 100) {
            if (!screen.Zoom(gui.Get(), command.zoomPercent))
                RefuseWithMessages("the plug-in's editor has no zoom", screen);
            screen.Settle();
        }
        // Messages from anywhere in the run so far end it, even when a picture could be taken;
        // TakeMessages hands each over once, so they are kept for the text.
        const std::vector<std::string> messages = screen.TakeMessages();
        if (!messages.empty()) {
            std::string message = "the plug-in's editor shows messages:";
            for (const std::string& shown : messages)
                message += "\n  " + shown;
            Refuse(message);
        }
        const std::vector<unsigned char> png = screen.Picture(gui.Get());
        if (png.empty())
            RefuseWithMessages("the plug-in's editor shows no picture", screen);
        picture.Write(png.data(), png.size());
    }
    picture.Commit();
    // A zoomPercent of 150 prints as 1.5, and 100 as 1.
    std::fprintf(out, "%s: the editor at zoom %g\n", command.output.c_str(),
                 command.zoomPercent / 100.0);
}

} // namespace Tovik::Host
