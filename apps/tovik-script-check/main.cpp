// Compiles script texts as the framework's script engine wrapper would, in a process of its own:
// the script library asserts on some malformed texts, and a text that stops this program is one
// the wrapper must never compile in the host's process. Reads a request file (the format of
// scripting/check/ScriptCheckRequest.h), or with "-" requests one after another on standard input
// (the wrapper keeps one program for the checks of a skin load), and answers one line per unit on
// standard output. It runs no script code: the functions of the configured interface have no
// implementation here.

#include "core/Sanitizers.h"
#include "scripting/check/ScriptCheckRequest.h"

#include <angelscript.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scripthelper.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_set>

using namespace AngelScript;
using Tovik::AngelScriptEngine::SScriptCheckRequest;

namespace {

constexpr bool kUnderSanitizer = TOVIK_ADDRESS_SANITIZER || TOVIK_THREAD_SANITIZER;

// String constants as the compiler sees them: only their presence and their text matter here.
class CCheckStringFactory final : public asIStringFactory {
public:
    const void* GetStringConstant(const char* data, asUINT length) override {
        return &*m_strings.emplace(data, length).first;
    }
    int ReleaseStringConstant(const void*) override { return 0; }
    int GetRawStringData(const void* text, char* data, asUINT* length) const override {
        const auto* string = static_cast<const std::string*>(text);
        if (length)
            *length = static_cast<asUINT>(string->size());
        if (data)
            std::memcpy(data, string->data(), string->size());
        return 0;
    }

private:
    std::unordered_set<std::string> m_strings;
};

void DropMessage(const asSMessageInfo*, void*) {}

struct SCheckIncludes {
    const SScriptCheckRequest* request;
};

// Answers an #include from the request, never from the disk: the wrapper's build reads the same
// bytes. An include the wrapper could not read fails here too.
int IncludeFromRequest(const char* include, const char* from, CScriptBuilder* builder, void* data) {
    const SScriptCheckRequest& request = *static_cast<SCheckIncludes*>(data)->request;
    const auto led = request.includes.find({from ? from : "", include ? include : ""});
    if (led == request.includes.end())
        return -1;
    // A file the wrapper's module already had is skipped there too.
    if (led->second.empty())
        return 0;
    const auto file = request.files.find(led->second);
    if (file == request.files.end())
        return -1;
    return builder->AddSectionFromMemory(led->second.c_str(), file->second.c_str(), 0, 0);
}

void Answer(bool compiled) {
    const char* line = compiled ? Tovik::AngelScriptEngine::kScriptCheckCompiled
                                : Tovik::AngelScriptEngine::kScriptCheckFailed;
    // Each line goes out at once: when a later unit stops the program, the earlier answers stand.
    std::string text = std::string(line) + "\n";
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, left);
        if (written <= 0)
            return;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

// The engine of the last request's configuration: the requests of one skin load repeat theirs
// (every engine of a kind registers the same interface), and reading one costs more than its
// compile. Each request compiles in a new module of it.
struct SCheckEngine {
    std::string config;
    asIScriptEngine* engine = nullptr;
    std::unique_ptr<CCheckStringFactory> strings;

    void Release() {
        if (engine)
            engine->ShutDownAndRelease();
        engine = nullptr;
        strings.reset();
        config.clear();
    }
};

// Compiles the request's units, answering each: the program's exit code.
int CheckRequest(const SScriptCheckRequest& request, SCheckEngine& kept) {
    if (!kept.engine || kept.config != request.config) {
        kept.Release();
        kept.engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
        if (!kept.engine)
            return 3;
        kept.engine->SetMessageCallback(asFUNCTION(DropMessage), nullptr, asCALL_CDECL);
        kept.strings = std::make_unique<CCheckStringFactory>();
        std::istringstream config(request.config);
        if (ConfigEngineFromStream(kept.engine, config, "config", kept.strings.get()) < 0) {
            std::fprintf(stderr, "tovik-script-check: the configuration was not accepted\n");
            kept.Release();
            return 3;
        }
        kept.config = request.config;
    }
    asIScriptEngine* engine = kept.engine;
    // A build runs no global initialiser here: compiling is all that is asked.
    engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, 0);

    SCheckIncludes includes{&request};
    CScriptBuilder builder;
    builder.SetIncludeCallback(IncludeFromRequest, &includes);
    if (builder.StartNewModule(engine, nullptr) < 0)
        return 3;
    for (const auto& unit : request.units) {
        if (unit.isBuild) {
            builder.StartNewModule(engine, nullptr);
            bool added = true;
            for (const auto& section : request.sections) {
                if (section.isFile) {
                    const auto file = request.files.find(section.name);
                    added = added && file != request.files.end() &&
                            builder.AddSectionFromMemory(section.name.c_str(), file->second.c_str(),
                                                         0, 0) >= 0;
                } else {
                    added = added &&
                            builder.AddSectionFromMemory(section.name.c_str(), section.text.c_str(),
                                                         0, section.lineOffset) >= 0;
                }
            }
            Answer(builder.BuildModule() >= 0 && added);
            continue;
        }
        asIScriptModule* module = builder.GetModule();
        asIScriptFunction* function = nullptr;
        const bool compiled =
            module && module->CompileFunction(unit.section.c_str(), unit.text.c_str(),
                                              unit.lineOffset, 0, &function) >= 0;
        if (function)
            function->Release();
        Answer(compiled);
    }
    return 0;
}

struct SCheckThread {
    std::istream* requests;
    const char* name;
    int result;
};

// Answers the requests of the stream until it ends: the program's exit code.
int CheckRequests(std::istream& requests, const char* name) {
    SCheckEngine kept;
    const auto release = [&kept](int result) {
        kept.Release();
        return result;
    };
    do {
        SScriptCheckRequest request;
        if (!Tovik::AngelScriptEngine::ReadScriptCheckRequest(requests, request)) {
            std::fprintf(stderr,
                         "tovik-script-check: %s is not a request file that the product's script "
                         "engine writes\n",
                         name);
            return release(2);
        }
        if (const int result = CheckRequest(request, kept); result != 0)
            return release(result);
    } while (requests.peek() != std::char_traits<char>::eof());
    return release(0);
}

void* RunCheckThread(void* data) {
    auto& check = *static_cast<SCheckThread*>(data);
    check.result = CheckRequests(*check.requests, check.name);
    return nullptr;
}

} // namespace

const char* const kUsage =
    "Usage: tovik-script-check REQUEST\n"
    "Compiles the script texts of a request file (written by the product's script engine) as the\n"
    "engine would, and answers one line per text on standard output. It runs no script code.\n"
    "With REQUEST '-' it answers requests one after another on standard input until it ends.\n"
    "Exit status: 0 answered, 2 command line or request, 3 the script library failed.\n";

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "tovik-script-check: one request file is needed\n%s", kUsage);
        return 2;
    }
    const bool fromInput = first == "-";
    if (!fromInput && access(argv[1], R_OK) != 0) {
        std::fprintf(stderr, "tovik-script-check: %s: %s\n", argv[1],
                     errno == ENOENT ? "no such file" : std::strerror(errno));
        return 2;
    }
    // A text that makes the compiler allocate without end fails here, not on the machine.
    if (!kUnderSanitizer) {
        const rlim_t bytes = rlim_t{2} << 30;
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
    }
    std::ifstream file;
    if (!fromInput) {
        file.open(argv[1], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "tovik-script-check: %s: %s\n", argv[1], std::strerror(errno));
            return 2;
        }
    }
    std::ios::sync_with_stdio(false);
    // The library's compiler recurses with the nesting of a text: it compiles here on a stack far
    // smaller than that of any thread of the framework that compiles, so that a text deep enough
    // to overflow one of those stops this program first, and is never compiled there.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, Tovik::AngelScriptEngine::kScriptCheckStackBytes);
    SCheckThread check{fromInput ? &std::cin : &file, fromInput ? "the input" : argv[1], 3};
    pthread_t thread;
    const int started = pthread_create(&thread, &attributes, RunCheckThread, &check);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        std::fprintf(stderr, "tovik-script-check: no thread to compile on\n");
        return 3;
    }
    pthread_join(thread, nullptr);
    return check.result;
}
