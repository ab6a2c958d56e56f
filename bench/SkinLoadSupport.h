#pragma once

// What bench/SkinLoad.cpp measures with: a count of operator new calls, a message log that stamps
// the skin loader's step messages, a reader that counts what it dispatches, and the two sides of
// the reader's overhead (the reader with empty handlers, a bare SAX2 parse of the same bytes).

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/SkinModel.h"
#include "appengine/skin/reader/SkinParser.h"
#include "core/files/Files.h"
#include "core/log/MessageLog.h"
#include "support/AllocationCounter.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace SkinLoadBench {

using namespace Tovik;

using Clock = std::chrono::steady_clock;

// The operator new calls of this thread so far (the counter the tests use, whose replacement
// operators this benchmark links): malloc and the C libraries' own allocations are not seen, nor
// other threads'.
inline long long Allocations() {
    static const Tovik::Testing::CAllocationCounter counter;
    return static_cast<long long>(counter.GetCount());
}

inline double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Drops the messages, counts the errors.
class CSilentLog : public Tovik::Core::IMessageLog {
public:
    void LogMessage(int type, const char*, unsigned) override {
        if (type == 0)
            ++errors;
    }
    int errors = 0;
};

// Steps as a log announces them: each stamp is the time of the first message that starts with
// its marker; errors are counted.
class CStepLog : public Tovik::Core::IMessageLog {
public:
    explicit CStepLog(std::vector<const char*> markers)
        : seen(markers.size(), false)
        , stamps(markers.size())
        , m_markers(std::move(markers)) {}

    void LogMessage(int type, const char* text, unsigned) override {
        if (type == 0)
            ++errors;
        for (std::size_t i = 0; i < m_markers.size(); ++i) {
            if (!seen[i] && std::strncmp(text, m_markers[i], std::strlen(m_markers[i])) == 0) {
                seen[i] = true;
                stamps[i] = Clock::now();
            }
        }
    }
    void Reset() {
        errors = 0;
        std::fill(seen.begin(), seen.end(), false);
    }
    // Whether the first count markers (all by default) were seen.
    bool Complete(std::size_t count = static_cast<std::size_t>(-1)) const {
        const auto end = seen.begin() + static_cast<std::ptrdiff_t>(std::min(count, seen.size()));
        return std::find(seen.begin(), end, false) == end;
    }
    // From the stamp of one step to the next one's (ms).
    double Between(std::size_t from, std::size_t to) const {
        return Milliseconds(stamps[from], stamps[to]);
    }

    int errors = 0;
    std::vector<bool> seen;
    std::vector<Clock::time_point> stamps;

private:
    std::vector<const char*> m_markers;
};

// The load's steps as the skin loader announces them in its log. The build pass ends where the
// model's build sequence starts (its pre-link step); the links end where it cleans up; the first
// layout runs between the clean-up and the post-open commands (enabling the root layout lays the
// skin out). A model with scripts announces its script steps within the links too (after the
// phases; only a skin with scripts has them): the script object types, then the objects, then the
// script compilation (the script check's run when its answers are not kept, the module's build and
// the commands' compilation), which ends where the collections' counts are set.
class CPhaseLog : public CStepLog {
public:
    enum EPhase {
        kBuildStart,
        kLinkStart,
        kLinkEnd,
        kPostOpenStart,
        kPostOpenEnd,
        kPhases,
        kScriptTypesStart = kPhases,
        kStoreStart,
        kScriptObjectsStart,
        kScriptCompileStart,
        kScriptCompileEnd,
        kSteps
    };

    CPhaseLog()
        : CStepLog(
              {"Parsing the ", "Pre-Linking objects", "Cleaning...", "Executing Post Open Commands",
               "Building widgets...", "Pre-Compiling Script Model", "Storing objects information",
               "Building Script Model", "Compiling Scripts", "Setting up collections count"}) {}

    bool PhasesComplete() const { return Complete(kPhases); }
    bool ScriptStepsComplete() const { return Complete(kSteps); }
};

// A reader that counts the elements reaching handlers, those template and REPEAT replays
// dispatch, the tags no handler took (to register empty handlers for them) and the files it read.
class CCountingReader : public Tovik::AppEngine::CSkinParser {
public:
    explicit CCountingReader(Tovik::Core::IMessageLog* log)
        : CSkinParser(log) {}

    // Replays reach the dispatch through these; the XML parser does not.
    bool StartElement(const char* tag,
                      const Tovik::Containers::IConstNamedAttributes& attributes) override {
        ++replayed;
        return CSkinParser::StartElement(tag, attributes);
    }
    bool StartEditableElement(const char* tag,
                              Tovik::Containers::INamedAttributes& attributes) override {
        ++replayed;
        return CSkinParser::StartEditableElement(tag, attributes);
    }
    bool CallBeginElementHandler(const char* tag,
                                 const Tovik::Containers::IConstNamedAttributes& attributes,
                                 bool& handled) override {
        const bool result = CSkinParser::CallBeginElementHandler(tag, attributes, handled);
        if (!handled) {
            ++dispatched;
            tags.insert(tag);
        }
        return result;
    }

    long long dispatched = 0;
    long long replayed = 0;
    std::set<std::string> tags;
    mutable std::vector<std::string> files;

protected:
    bool IsExistingFile(const char* path) const override {
        const bool exists = CSkinParser::IsExistingFile(path);
        if (exists)
            files.emplace_back(path);
        return exists;
    }
};

class CEmptyBegin : public AppEngine::CSkinParser::BeginHandler {
public:
    bool Execute(const Containers::IConstNamedAttributes&) override { return true; }
};
class CEmptyEnd : public AppEngine::CSkinParser::EndHandler {
public:
    bool Execute() override { return true; }
};

// Counts the elements of the bytes; otherwise a default handler.
class CCountingHandler : public xercesc::DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xercesc::Attributes&) override {
        ++elements;
    }
    long long elements = 0;
};

inline void BareParse(xercesc::DefaultHandler& handler, const std::string& bytes) {
    const std::unique_ptr<xercesc::SAX2XMLReader> reader(
        xercesc::XMLReaderFactory::createXMLReader());
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()),
                                            bytes.size(), "", false);
    reader->parse(source);
}

// What one pass reads: a text, or a main file that includes the others.
struct SReaderInput {
    std::string text;
    std::string path;
    // The context each pass starts from (variables, definitions), as a loader's pass sets it.
    std::function<void(AppEngine::CSkinParser::CParserContext&)> prepare;
};

// The reader of one input: empty handlers for every tag it dispatches, the files it reads.
struct SPreparedReader {
    explicit SPreparedReader(const SReaderInput& in)
        : input(in)
        , reader(&log)
        , context(&log) {
        if (input.prepare)
            input.prepare(context);
        CCountingReader counting(&log);
        counting.SetReportUnknownTags(false);
        counting.SetContext(context);
        ok = input.text.empty() ? counting.ParseFile(input.path.c_str())
                                : counting.ParseText(input.text.c_str());
        for (const std::string& tag : counting.tags) {
            reader.RegisterBeginElementHandler(tag.c_str(), new CEmptyBegin);
            reader.RegisterEndElementHandler(tag.c_str(), new CEmptyEnd);
        }
        dispatched = counting.dispatched;
        replayed = counting.replayed;
        files = counting.files;
        if (!input.text.empty())
            files.clear();
        xercesc::XMLPlatformUtils::Initialize();
        CCountingHandler counter;
        if (input.text.empty()) {
            for (const std::string& file : files) {
                std::string bytes;
                ok = System::ReadRegularFile(file.c_str(), 64u << 20, bytes) == 0 && ok;
                BareParse(counter, bytes);
            }
        } else {
            BareParse(counter, input.text);
        }
        xmlElements = counter.elements;
        ok = ok && log.errors == 0;
    }

    bool ReaderPass() {
        reader.SetContext(context);
        return input.text.empty() ? reader.ParseFile(input.path.c_str())
                                  : reader.ParseText(input.text.c_str());
    }
    bool BarePass(xercesc::DefaultHandler& handler) {
        if (!input.text.empty()) {
            BareParse(handler, input.text);
            return true;
        }
        bool read = true;
        for (const std::string& file : files) {
            std::string bytes;
            read = System::ReadRegularFile(file.c_str(), 64u << 20, bytes) == 0 && read;
            BareParse(handler, bytes);
        }
        return read;
    }

    const SReaderInput& input;
    CSilentLog log;
    AppEngine::CSkinParser reader;
    AppEngine::CSkinParser::CParserContext context;
    std::vector<std::string> files;
    long long dispatched = 0;
    long long replayed = 0;
    long long xmlElements = 0;
    bool ok = false;
};

// The variables a skin's passes start with, as the skin loader's model loader sets them.
inline void SetLoaderVariables(AppEngine::CSkinParser::CParserContext& context) {
    CSilentLog log;
    AppEngine::CSkinModel model(nullptr, nullptr, nullptr, &log);
    AppEngine::CSkinParser reader(&log);
    AppEngine::CSkinModelFactory factory(&log, &reader, &model, nullptr);
    factory.ApplyVariablesToReader();
    const std::unique_ptr<AppEngine::CSkinParser::CParserContext> copy(
        reader.CreateContextCopy(AppEngine::CSkinParser::kCopyVariables));
    context.variables = copy->variables;
}

} // namespace SkinLoadBench
