/*
 * Checks that a plug-in's state survives being written to text and read back, and that a preset
 * save or load that fails leaves the name, path, parameters and files as they were. The fixture
 * ties one parameter set and one preset list to a serializable state, and the file operations
 * drive that state, so a test changes parameters, saves or loads, then looks at the lists, the
 * parameters and the bytes on disk. Two temporary folders act as the factory and user roots
 * against which preset paths are stored and resolved. The document's context decides whether such
 * a path is written or read along with the parameters.
 */
#include "audio/plugin/PluginStateDocument.h"

#include "DocumentTextSupport.h"

#include "audio/plugin/PresetLists.h"
#include "core/CriticalSection.h"
#include "core/files/TempFolder.h"
#include "core/log/MemMessageLog.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "serialization/EmptyDataObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using Tovik::Testing::DocumentText;
using Tovik::Testing::FileText;
using Tovik::Tests::CTempFolder;

namespace {

class CDocumentParams : public virtual IAudioPluginParams {
public:
    // Bypass (0..1), then "Freq" 20..2000 and "Gain" -12..12.
    CDocumentParams() {
        // The order of these calls fixes each index, and with it the entry name in the documents:
        // "p1" is "Freq" and "p2" is "Gain".
        Add(DataModel::Objects::CParamInfo(0, 0, 1, 0, "Bypass"));
        Add(DataModel::Objects::CParamInfo(2, 20, 2000, 440, "Freq"));
        Add(DataModel::Objects::CParamInfo(2, -12, 12, 0, "Gain"));
    }
    int GetCount() const override { return static_cast<int>(m_params.size()); }
    // The index is not checked, so it must lie between 0 and GetCount() - 1.
    const DataModel::ICaptureParam* GetItem(int index) const override {
        return m_params[index].get();
    }
    DataModel::ICaptureParam* GetItem(int index) override { return m_params[index].get(); }
    double Value(int index) const { return m_params[index]->GetValue(); }

private:
    void Add(const DataModel::Objects::CParamInfo& info) {
        auto& param =
            m_params.emplace_back(std::make_unique<DataModel::Objects::CMTCaptureParam>());
        // The range goes in before the value, so the default is set on a parameter that already
        // has its limits.
        param->m_info = info;
        param->SetValue(info.GetDefault());
    }
    // Held by pointer so that the addresses GetItem hands out stay valid when the vector grows.
    std::vector<std::unique_ptr<DataModel::Objects::CMTCaptureParam>> m_params;
};

// The parts of an instance's state these helpers cover: version, program path and parameters.
class CState : public virtual Serialization::ISerializable {
public:
    // The parameters and preset lists are kept by reference and must outlive the state; the two
    // root paths are its own copies.
    CState(CDocumentParams& params, CPresetLists& presets, std::string factory, std::string user)
        : m_params(params)
        , m_presets(presets)
        , m_factory(std::move(factory))
        , m_user(std::move(user)) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        // What another thread would see of the instance while the state is being written.
        seenName = m_presets.GetProgramName();
        seenPath = m_presets.GetCurrentPresetFilePath();
        bool ok = stream.WriteInt("version", StateDocument::kVersion);
        // A document with the preset context leaves the path out; with any other context, or none,
        // the path is written.
        if (!StateDocument::IsContext(stream.GetMetadata(), StateDocument::kPresetContext))
            StateDocument::WritePresetPath(stream, m_presets, m_factory.c_str(), m_user.c_str());
        // The parameters are written even when the version failed, because the call stands before
        // "ok". The failWrites flag is looked at last, so a forced failure comes after the content
        // has already gone into the stream.
        return stream.WriteObject("inputParams", CInputParamsSerializer(&m_params)) && ok &&
               !failWrites;
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        const auto* metadata = stream.GetMetadata();
        // Reading skips the path for init documents as well, although writing skips it only for
        // preset ones: a path stored in an init file does not replace the current one when it is
        // loaded.
        if (!StateDocument::IsContext(metadata, StateDocument::kPresetContext) &&
            !StateDocument::IsContext(metadata, StateDocument::kInitContext))
            StateDocument::ReadPresetPath(stream, m_presets, m_factory.c_str(), m_user.c_str(), 1);
        CInputParamsSerializer params(&m_params, &log);
        if (!stream.ReadObject("inputParams", params) && !stream.IsIncremental()) {
            // A complete document without "inputParams" is read as one with no entries, which puts
            // the parameters back to their defaults. The metadata goes along so that the context
            // stays the same.
            const Serialization::CEmptyDataObject empty(false, metadata);
            params.DeSerialize(empty);
        }
        return true;
    }

    bool failWrites = false;
    // Filled by the const Serialize, hence mutable; they hold what the latest write saw.
    mutable std::string seenName, seenPath;
    // Gathers the warnings of each DeSerialize and is not emptied by it, so a test that counts
    // messages has to clear it first.
    CoreUtilities::CMemMessageLog log;

private:
    CDocumentParams& m_params;
    CPresetLists& m_presets;
    std::string m_factory;
    std::string m_user;
};

// Gives the preset lists the loader their constructor asks for and refuses every request; the
// tests load through the file operations instead.
class CNoLoader : public IPresetFileLoader {
public:
    bool LoadPresetFile(const char*, const char*, int) override { return false; }
};

class PluginStateDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        lists.ScanFactoryPresets(factory.Path().c_str());
        lists.ReloadUserPresets(user.Path().c_str());
    }

    // The order of these members matters, as they are built from the top down and destroyed in
    // reverse: the lists need the loader and lock, the state needs the parameters, lists and
    // folder paths, and the file operations need the state and lists.
    CTempFolder factory;
    CTempFolder user;
    System::CCriticalSection lock;
    CNoLoader loader;
    CPresetLists lists{loader, lock};
    CDocumentParams params;
    CState state{params, lists, factory.Path(), user.Path()};
    CPresetFileOperations files{state, lists};
};

} // namespace

TEST_F(PluginStateDocumentTest, StateRoundTripsByteForByteThroughTheChunkText) {
    // Neither value has an exact binary form, so the exact comparisons below hold only if the text
    // keeps enough digits to rebuild the same double.
    params.GetItem(1)->SetValue(1234.5678901234567);
    params.GetItem(2)->SetValue(-0.1);
    lists.SetCurrentPresetFilePath((user / "Bank/Lead.preset").c_str());
    CPluginStateDocument chunk;
    ASSERT_TRUE(state.Serialize(chunk));
    const std::string text = DocumentText(chunk);
    // A path below the user folder is stored relative to it with root "1", so the text does not
    // tie the preset to this folder's absolute location.
    EXPECT_NE(text.find("currentPresetFilePath=\"Bank/Lead.preset\" currentPresetFileRoot=\"1\""),
              std::string::npos)
        << text;

    // Fresh parameters and lists, so nothing can match by being left over. The root folders are
    // the same, which lets the relative path resolve to the same file.
    CDocumentParams restoredParams;
    System::CCriticalSection otherLock;
    CPresetLists otherLists(loader, otherLock);
    CState restored(restoredParams, otherLists, factory.Path(), user.Path());
    CPluginStateDocument parsed;
    ASSERT_TRUE(parsed.Parse(text.c_str()));
    ASSERT_TRUE(restored.DeSerialize(parsed));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(restoredParams.Value(i), params.Value(i)) << i;
    EXPECT_EQ(std::string(otherLists.GetCurrentPresetFilePath()), user / "Bank/Lead.preset");

    // Writing the restored state again must give the same text, which also covers what the value
    // checks above do not look at.
    CPluginStateDocument again;
    ASSERT_TRUE(restored.Serialize(again));
    EXPECT_EQ(DocumentText(again), text);
}

TEST_F(PluginStateDocumentTest, ValuesReadAreKeptInRangeAndNonFiniteOnesChangeNothing) {
    struct SCase {
        const char* stored;
        int param;
        double expected;
        bool reported;
    };
    // "Freq" is clamped from 5000 to 2000 and from 1 to 20, and bypass from 3 to 1. The non-finite
    // values leave the starting 300 or 6 in place instead of going to a limit, and 7 fits "Gain",
    // so it alone brings no warning.
    for (const SCase& c :
         {SCase{"5000", 1, 2000, true}, SCase{"1", 1, 20, true}, SCase{"nan", 1, 300, true},
          SCase{"-inf", 2, 6, true}, SCase{"inf", 2, 6, true}, SCase{"7", 2, 7, false},
          SCase{"3", 0, 1, true}}) {
        // For "Freq" and "Gain" the starting value is neither the default nor a limit, so an
        // untouched parameter can be told from a reset or clamped one.
        params.GetItem(c.param)->SetValue(c.param == 1 ? 300 : 6);
        state.log.Clear();
        const std::string text = std::string("<Preset version=\"4\"><inputParams count=\"3\" p") +
                                 std::to_string(c.param) + "=\"" + c.stored + "\"/></Preset>";
        CPluginStateDocument document(StateDocument::kPresetContext);
        ASSERT_TRUE(document.Parse(text.c_str()));
        state.DeSerialize(document);
        EXPECT_EQ(params.Value(c.param), c.expected) << c.stored;
        // Each value that could not be stored as it was is a warning that names it.
        ASSERT_EQ(state.log.GetMessagesCount(1), c.reported ? 1u : 0u) << c.stored;
        if (c.reported) {
            const std::string message(state.log.GetMessages()[0].text);
            EXPECT_NE(message.find(c.stored), std::string::npos) << message;
        }
    }
}

TEST_F(PluginStateDocumentTest, MissingEntriesResetOnCompleteDocumentsAndStayOnIncrementalOnes) {
    params.GetItem(2)->SetValue(6);
    CPluginStateDocument document(StateDocument::kPresetContext);
    // The count of 9 exceeds the three parameters and "p7" matches none of them; neither disturbs
    // the reading of "p1".
    ASSERT_TRUE(document.Parse(
        "<Preset version=\"4\"><inputParams count=\"9\" p1=\"100\" p7=\"1\"/></Preset>"));
    state.DeSerialize(document);
    EXPECT_EQ(params.Value(1), 100);
    EXPECT_EQ(params.Value(2), 0); // missing: default

    params.GetItem(2)->SetValue(6);
    // An empty incremental document succeeds and changes nothing, whereas the empty complete one
    // below returns false and still applies the defaults. A false result therefore does not mean
    // that the parameters were left alone.
    const Serialization::CEmptyDataObject incremental(true);
    CInputParamsSerializer serializer(&params);
    EXPECT_TRUE(serializer.DeSerialize(incremental));
    EXPECT_EQ(params.Value(2), 6);
    const Serialization::CEmptyDataObject complete(false);
    EXPECT_FALSE(serializer.DeSerialize(complete)); // no "count"
    EXPECT_EQ(params.Value(2), 0);
}

TEST_F(PluginStateDocumentTest, PresetFilesSaveAndLoadBackByteForByte) {
    params.GetItem(1)->SetValue(880);
    const std::string path = user / "Mine.preset";
    ASSERT_TRUE(files.SavePresetFile(path.c_str(), nullptr, true, user.Path().c_str()));
    EXPECT_STREQ(lists.GetProgramName(), "Mine");
    // The save also brings the user list up to date: the new file is its one entry, and program 0
    // is now current.
    EXPECT_EQ(lists.GetUserPresets().GetCount(), 1);
    EXPECT_EQ(lists.GetCurrentProgram(), 0);
    const std::string saved = FileText(path);
    EXPECT_EQ(saved.find("currentPresetFilePath"), std::string::npos); // not in "Preset" files

    // Moved away from 880 so that the value checked after loading can only have come from the
    // file.
    params.GetItem(1)->SetValue(20);
    ASSERT_TRUE(files.LoadPresetFile(path.c_str(), nullptr, -1));
    EXPECT_EQ(params.Value(1), 880);
    // This save goes over an existing file; it must give the same bytes and leave one directory
    // entry.
    ASSERT_TRUE(files.SavePresetFile(path.c_str(), nullptr, true, user.Path().c_str()));
    EXPECT_EQ(FileText(path), saved);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user.Path()),
                            std::filesystem::directory_iterator()),
              1); // no temporary file left behind
}

TEST_F(PluginStateDocumentTest, TheUserDefaultPresetIsSavedAsInit) {
    const std::string path = user / "Default.preset";
    // A different path is current beforehand, so finding "Default.preset" in the file shows that
    // the save recorded its own target. The path is there at all because the file is not written
    // with the preset context.
    lists.SetCurrentPresetFilePath((factory / "X.preset").c_str());
    ASSERT_TRUE(files.SavePresetFile(path.c_str(), nullptr, true, user.Path().c_str()));
    EXPECT_NE(FileText(path).find("currentPresetFilePath=\"Default.preset\""), std::string::npos);
    ASSERT_TRUE(files.SavePresetFile(path.c_str(), nullptr, false, user.Path().c_str()));
    EXPECT_EQ(FileText(path).find("version=\"4\""), std::string::npos); // state off: bare root
}

// The instance is renamed and points at the new file only once the file is in place; the file
// itself records the new path.
TEST_F(PluginStateDocumentTest, TheNameAndPathChangeOnlyOnceTheFileIsWritten) {
    lists.SetProgramName("Before");
    lists.SetCurrentPresetFilePath((factory / "Before.preset").c_str());
    const std::string path = user / "Default.preset";
    ASSERT_TRUE(files.SavePresetFile(path.c_str(), nullptr, true, user.Path().c_str()));
    // Both were captured inside Serialize, in the middle of the save, when the lists still had to
    // show the old name and path.
    EXPECT_EQ(state.seenName, "Before");
    EXPECT_EQ(state.seenPath, factory / "Before.preset");
    EXPECT_STREQ(lists.GetProgramName(), "Default");
    EXPECT_EQ(std::string(lists.GetCurrentPresetFilePath()), path);
    // The lists held the old path while the state was written, so the new one has to reach the
    // writer through the stream and not from them.
    EXPECT_NE(FileText(path).find("currentPresetFilePath=\"Default.preset\""), std::string::npos);
    EXPECT_EQ(FileText(path).find("saved_"), std::string::npos); // the context stays out
}

TEST_F(PluginStateDocumentTest, AFailedSaveKeepsTheNameThePathAndThePreviousFile) {
    const std::string path = user / "Keep.preset";
    ASSERT_TRUE(files.SavePresetFile(path.c_str(), nullptr, true, user.Path().c_str()));
    const std::string before = FileText(path);
    // Differs from what the file holds, so a failed save that touched it would show up in the
    // comparison with its earlier text.
    params.GetItem(1)->SetValue(99);

    // The first failure comes from the state itself, after its content was written; the two below
    // come from the file system.
    state.failWrites = true;
    EXPECT_FALSE(files.SavePresetFile(path.c_str(), nullptr, true, user.Path().c_str()));
    state.failWrites = false;
    user.MakeFolder("Folder.preset");
    // The first target lies in a folder that does not exist, and the second is the name of an
    // existing folder, which a file must not replace.
    for (const std::string& target : {user / "Missing/New.preset", user / "Folder.preset"})
        EXPECT_FALSE(files.SavePresetFile(target.c_str(), nullptr, true, user.Path().c_str()))
            << target;

    EXPECT_STREQ(lists.GetProgramName(), "Keep");
    EXPECT_EQ(std::string(lists.GetCurrentPresetFilePath()), path);
    EXPECT_EQ(FileText(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(user.Path()),
                            std::filesystem::directory_iterator()),
              2); // "Keep.preset" and the folder: no temporary file left behind
}

// A user preset that is a link into another folder (a synced or shared one), directly or
// through a second link, a relative one included: the save replaces the linked file and the
// links stay links. A dangling link has its target made.
TEST_F(PluginStateDocumentTest, ASaveThroughALinkWritesItsTargetAndKeepsTheLink) {
    const CTempFolder shared;
    shared.MakeFolder("sub");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it points at
        std::string target;
        bool targetExists;
    } cases[] = {
        {"absolute", {{user / "A.preset", shared / "A.preset"}}, shared / "A.preset", true},
        {"relative through a second link",
         {{user / "B.preset", "Hop.preset"}, {user / "Hop.preset", shared / "sub/B.preset"}},
         shared / "sub/B.preset",
         true},
        {"dangling", {{user / "C.preset", shared / "C.preset"}}, shared / "C.preset", false},
    };
    double value = 100;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Old content makes this a replacement; the dangling case skips it, so there the save has
        // to create the target.
        if (test.targetExists)
            std::ofstream(test.target) << "old";
        // A link can be made before its target exists, so the order of the pairs does not matter.
        // The relative "Hop.preset" resolves against the folder that holds the link, not against
        // the working folder.
        for (const auto& [link, to] : test.links)
            std::filesystem::create_symlink(to, link);
        const std::string& path = test.links.front().first;
        // Each case saves its own value, 110, 120 and then 130, so a match cannot come from an
        // earlier case.
        params.GetItem(1)->SetValue(value += 10);
        ASSERT_TRUE(files.SavePresetFile(path.c_str(), nullptr, true, user.Path().c_str()));
        for (const auto& [link, to] : test.links)
            EXPECT_TRUE(std::filesystem::is_symlink(link)) << link;
        // The current path remains the link the user chose, not the file it leads to.
        EXPECT_EQ(std::string(lists.GetCurrentPresetFilePath()), path);
        params.GetItem(1)->SetValue(20);
        // Loads from the target directly instead of through the link, which proves that the data
        // arrived there.
        ASSERT_TRUE(files.LoadPresetFile(test.target.c_str(), nullptr, -1));
        EXPECT_EQ(params.Value(1), value);
        // No temporary file beside the links or the target.
        for (const std::string& folder : {user.Path(), shared.Path(), shared / "sub"})
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                EXPECT_EQ(entry.path().string().find(".saving-"), std::string::npos)
                    << entry.path();
    }
}

TEST_F(PluginStateDocumentTest, MalformedFilesAreRefusedWithoutChangingAnything) {
    params.GetItem(1)->SetValue(700);
    // The path need not exist: it only has to be recognisable afterwards as untouched.
    lists.SetCurrentPresetFilePath("/somewhere/Current.preset");
    // In turn: an empty file, a tag cut short, two root elements, plain text, and a character
    // reference without digits.
    for (const char* content : {"", "<Preset", "<Preset/><Preset/>", "not xml", "<a>&#x;</a>"}) {
        user.MakeFile("Bad.preset", content);
        EXPECT_FALSE(files.LoadPresetFile((user / "Bad.preset").c_str(), nullptr, -1)) << content;
    }
    EXPECT_FALSE(files.LoadPresetFile((user / "Missing.preset").c_str(), nullptr, -1));
    EXPECT_EQ(params.Value(1), 700);
    EXPECT_STREQ(lists.GetCurrentPresetFilePath(), "/somewhere/Current.preset");
}

TEST_F(PluginStateDocumentTest, PresetPathsResolveAgainstTheRootsOfTheReadingMachine) {
    struct SCase {
        const char* document;
        std::string expected;
    };
    // The document below names only "Moved.preset" with root 0, yet the file sits one folder
    // deeper, so the reader has to find it inside "Factory Presets".
    factory.MakeFile("Factory Presets/Moved.preset");
    // With root -1 a backslash becomes a slash and a leading "./" stays, while an absolute path is
    // tidied: "/abs/x/../B.preset" turns into "/abs/B.preset". A document without a path gives an
    // empty one.
    const std::vector<SCase> cases{
        {R"(<Preset currentPresetFilePath="Sub/A.preset" currentPresetFileRoot="1"/>)",
         user / "Sub/A.preset"},
        // Relative to no root: relative to a working folder, kept as it was written.
        {R"(<Preset currentPresetFilePath="Sub\A.preset" currentPresetFileRoot="-1"/>)",
         "Sub/A.preset"},
        {R"(<Preset currentPresetFilePath="./my.preset" currentPresetFileRoot="-1"/>)",
         "./my.preset"},
        {R"(<Preset currentPresetFilePath="Moved.preset" currentPresetFileRoot="0"/>)",
         factory / "Factory Presets/Moved.preset"},
        {R"(<Preset currentPresetFilePath="/abs/x/../B.preset" currentPresetFileRoot="-1"/>)",
         "/abs/B.preset"},
        {R"(<Preset/>)", ""},
    };
    for (const SCase& c : cases) {
        // A path is set before each case so that the last one shows reading clears it, and no
        // result can be left over from the case before.
        lists.SetCurrentPresetFilePath("/previous.preset");
        // Made without a context, since DeSerialize would skip the path for a preset or init
        // document.
        CPluginStateDocument document;
        ASSERT_TRUE(document.Parse(c.document));
        state.DeSerialize(document);
        EXPECT_EQ(std::string(lists.GetCurrentPresetFilePath()), c.expected) << c.document;
    }
}
