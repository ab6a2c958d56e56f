#include "appengine/skin/reader/SkinParser.h"
#include "core/files/TempFolder.h"
#include "core/log/MessageLog.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class CBuildTimeLog : public Tovik::Core::IMessageLog {
public:
    void LogMessage(int type, const char* text, unsigned) override {
        lines.push_back(std::to_string(type) + ":" + (text ? text : ""));
    }
    std::string Joined() const {
        std::string all;
        for (const auto& line : lines)
            all += line + "\n";
        return all;
    }
    bool Has(const std::string& start) const {
        for (const auto& line : lines) {
            if (line.rfind(start, 0) == 0)
                return true;
        }
        return false;
    }
    std::vector<std::string> lines;
};

// Keeps the "v" attribute of every A element, variables expanded.
class CBuildTimeValues : public Tovik::AppEngine::CSkinParser::BeginHandler {
public:
    explicit CBuildTimeValues(std::vector<std::string>& values)
        : m_values(values) {}
    bool Execute(const Tovik::Containers::IConstNamedAttributes& attributes) override {
        const char* value = attributes.GetAttribute("v");
        m_values.push_back(value ? value : "<none>");
        return true;
    }

private:
    std::vector<std::string>& m_values;
};

// A reader with the library's own build-time engine, reading from a folder of the test.
struct SBuildTimeReader {
    SBuildTimeReader()
        : parser(&log) {
        parser.RegisterBeginElementHandler("A", new CBuildTimeValues(values));
        parser.RegisterBeginElementHandler("R", new CBuildTimeValues(roots));
        parser.SetRootElement("R");
    }
    bool Parse(const std::string& document) {
        values.clear();
        log.lines.clear();
        parser.SetCurrentDirectory((folder.Path() + "/").c_str());
        return parser.ParseText(document.c_str());
    }

    Tovik::Tests::CTempFolder folder;
    CBuildTimeLog log;
    std::vector<std::string> values;
    std::vector<std::string> roots;
    Tovik::AppEngine::CSkinParser parser;
};

// The root's include serves the VARIABLE scripts of its parse; the engine ends with the parse, so
// the next parse sees none of its functions.
TEST(BuildTimeScript, TheIncludeServesTheVariablesOfItsParse) {
    SBuildTimeReader reader;
    reader.folder.MakeFile("lib.as", "string name() { return \"knob\"; }\n"
                                     "string twice(const string &in s) { return s + s; }\n");
    EXPECT_TRUE(reader.Parse("<R build_time_script_include='lib.as'>"
                             "<VARIABLE id='a' script='return name();'/>"
                             "<VARIABLE id='b' script='return twice(name()) + 1;'/>"
                             "<A v='$a$,$b$'/></R>"))
        << reader.log.Joined();
    EXPECT_EQ(reader.values, std::vector<std::string>{"knob,knobknob1"});
    EXPECT_TRUE(reader.log.lines.empty()) << reader.log.Joined();

    EXPECT_FALSE(reader.Parse("<R><VARIABLE id='a' value='kept'/>"
                              "<VARIABLE id='a' script='return name();' override='1'/>"
                              "<A v='$a$'/></R>"));
    EXPECT_EQ(reader.values, std::vector<std::string>{"kept"});
    EXPECT_TRUE(reader.log.Has("0:Line 1: a: the variable's script: Error: No matching symbol "
                               "'name'"))
        << reader.log.Joined();
}

// A script that fails to compile, loops or recurses is stopped and leaves the variable as it was,
// and the parse reports failure with the script's own message after the line and the variable.
TEST(BuildTimeScript, AFailedScriptKeepsTheVariable) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"1+2", "0:Line 1: a: the variable's script: Error: "},
        {"while (true) {} return &quot;x&quot;;",
         "0:Line 1: a: the variable's script: Error: script stopped: it ran longer than"},
        {"return &quot;&quot; + deeper(0);", "0:Line 1: a: the variable's script: E"},
    };
    SBuildTimeReader reader;
    reader.folder.MakeFile("r.as", "int deeper(int n) { return deeper(n + 1) + 1; }\n");
    // A recursion ends at the frame limit or the time budget, whichever comes first here.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.script);
        EXPECT_FALSE(reader.Parse(std::string("<R build_time_script_include='r.as'>"
                                              "<VARIABLE id='a' value='kept'/>"
                                              "<VARIABLE id='a' override='1' script='") +
                                  entry.script + "'/><A v='$a$'/></R>"));
        EXPECT_EQ(reader.values, std::vector<std::string>{"kept"});
        EXPECT_TRUE(reader.log.Has(entry.message)) << reader.log.Joined();
    }
}

// An include whose global's destructor never ends: the parse's engine goes at the parse's end
// all the same, with the stop reported at the destructor's row.
TEST(BuildTimeScript, AnIncludedDestructorThatNeverEndsIsStoppedAtTheParsesEnd) {
    SBuildTimeReader reader;
    reader.folder.MakeFile("d.as", "class C {\n  ~C() { while (true) {} }\n}\nC g;\n"
                                   "string name() { return \"knob\"; }\n");
    EXPECT_TRUE(reader.Parse("<R build_time_script_include='d.as'>"
                             "<VARIABLE id='a' script='return name();'/><A v='$a$'/></R>"))
        << reader.log.Joined();
    EXPECT_EQ(reader.values, std::vector<std::string>{"knob"});
    ASSERT_EQ(reader.log.lines.size(), 1u) << reader.log.Joined();
    EXPECT_TRUE(reader.log.Has("0:Error: script stopped: it ran longer than 2000 ms in " +
                               (reader.folder / "d.as") + "(2:"))
        << reader.log.Joined();
}

// The compiler's words for a script that gives no value name the variable and the skin's line,
// as the reader's other messages do.
TEST(BuildTimeScript, AScriptThatDoesNotCompileNamesItsVariableAndLine) {
    SBuildTimeReader reader;
    EXPECT_FALSE(
        reader.Parse("<R>\n<VARIABLE id='sv' value='kept'/>\n"
                     "<VARIABLE id=\"sv\" script=\"1\" override=\"1\"/><A v='$sv$'/></R>"));
    EXPECT_EQ(reader.values, std::vector<std::string>{"kept"});
    ASSERT_FALSE(reader.log.lines.empty());
    const std::string& message = reader.log.lines.front();
    EXPECT_EQ(message.rfind("0:Line 3: sv: the variable's script: ", 0), 0u) << message;
    EXPECT_NE(message.find("Not all paths return a value"), std::string::npos) << message;
    EXPECT_EQ(message.substr(message.size() - std::string(" (content)").size()), " (content)")
        << message;
}

// An include that names a FIFO, a device or a missing file is refused with its path and line;
// the parse goes on.
TEST(BuildTimeScript, AnUnreadableIncludeIsNamedWithItsLine) {
    SBuildTimeReader reader;
    ASSERT_EQ(mkfifo((reader.folder / "pipe.as").c_str(), 0600), 0);
    const std::string paths[] = {reader.folder / "pipe.as", "/dev/zero",
                                 reader.folder / "missing.as"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        reader.Parse("<R\nbuild_time_script_include='" + path + "'><A v='on'/></R>");
        EXPECT_EQ(reader.values, std::vector<std::string>{"on"});
        EXPECT_TRUE(reader.log.Has("0:line 2: build-time script include '" + path + "' not read"))
            << reader.log.Joined();
    }
}

} // namespace
