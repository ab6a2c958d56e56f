// The factory skins damaged in every way a file can be (attribute values, elements dropped,
// duplicated, moved, cut off, bytes flipped) and loaded end to end as the product loads them:
// the default skin into a skin widget on a window with the plug-in's objects, the about skin
// through the about dialog. Each load ends with an answer within a fixed time, a refused one
// says on which line, and nothing half built stays behind.

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "../../support/HeapBytes.h"
#include "../../support/Mutation.h"
#include "appengine/skinui/widget/GUISkinAboutDialog.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "audio/dsp/FilterProductInfo.h"
#include "core/files/SpecialFolders.h"
#include "gui/widgets/WidgetAdapter.h"
#include "products/wah/WahProduct.h"
#include "support/WahSkinObjects.h"
#include "win/Dialogs.h"
#include "win/Driver.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace Win = Tovik::Platform::Win;
namespace fs = std::filesystem;
using Tovik::Testing::CFuzzBudget;
using Tovik::Testing::CMutator;
using Tovik::Testing::LiveHeapBytes;

// Attribute values a damaged or hostile file may hold.
const char* const kHostileValues[] = {
    "", "-1", "0", "1e9", "-1e9", "1e400", "nan", "inf", "2147483647", "-2147483648",
    "99999999999999999999", "100000%", "-50%", "%", "#", "#zzzzzz", "1/0", "2*(", "$",
    "$UNDEFINED$", "$$", "a;;b;", "../../../../etc/passwd", "images/missing.png", "dsp.input999",
    "true",
    // Huge numbers: sizes, counts, rates, margins, angles.
    "1e300", "-1e300", "16000", "-10000000", "2000000000",
    // Files that never end or never answer (made by Stage).
    "/dev/zero", "pipe.png", "zero.png", "pipe.cur",
    // An embedded image declaring 30000 x 30000 pixels.
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAdTAAAHUwCAYAAAA="};

// The longest a load may take under the sanitizers on a loaded machine; a loop or a runaway
// layout would take far longer.
constexpr auto kLoadBound = std::chrono::seconds(30);
// The heap a loaded skin may hold beyond the first load's (the default skin takes about 20 MB
// under the sanitizers): far above what the skins need, far below what an unchecked size read
// from a file would take.
constexpr long long kHeapGrowthBytes = 96ll << 20;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Damages the text: usually one mutation of the shared helper, otherwise one attribute value
// replaced by a hostile one.
class CSkinMutator {
public:
    std::string Mutate(const std::string& text) {
        if (std::uniform_int_distribution<int>(0, 2)(m_mutator.GetRandom()) != 0)
            return m_mutator.MutateRepeatedly(text, 2);
        static const std::regex value("=\"[^\"]*\"");
        std::vector<std::pair<std::size_t, std::size_t>> values;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), value);
             it != std::sregex_iterator(); ++it)
            values.emplace_back(it->position() + 2, it->length() - 3);
        if (values.empty())
            return m_mutator.Mutate(text);
        const auto [at, length] = values[Pick(values.size())];
        std::string damaged = text;
        damaged.replace(at, length, kHostileValues[Pick(std::size(kHostileValues))]);
        return damaged;
    }

private:
    std::size_t Pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_mutator.GetRandom());
    }

    CMutator m_mutator;
};

// Whether one of the shown texts names a line ("Line 3: ...", "Fatal error line 12: ...").
bool NamesALine(const std::string& shown) {
    static const std::regex line("[Ll]ine [0-9]+");
    return std::regex_search(shown, line);
}

class SkinFileFuzz : public WidgetTest::CFixture {
protected:
    SkinFileFuzz() {
        folder = fs::temp_directory_path() / ("skin-file-fuzz-" + std::to_string(getpid()));
        fs::remove_all(folder);
        char* data = nullptr;
        Tovik::System::GetModuleDataFolderPath(data);
        dataFolder = data ? data : "";
        delete[] data;
        owner =
            GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 900, 700);
    }
    ~SkinFileFuzz() override {
        Win::DestroyWindow(owner);
        fs::remove_all(folder);
    }

    // Copies a folder of the data folder (the skin's images come along) and answers the copy's
    // path of its file.
    fs::path Stage(const char* subFolder, const char* file) {
        fs::create_directories(folder);
        fs::copy(fs::path(dataFolder) / subFolder, folder / subFolder, fs::copy_options::recursive);
        // What hostile values name: pipes without a writer and a device without end.
        for (const char* pipe : {"pipe.png", "pipe.cur"})
            EXPECT_EQ(mkfifo((folder / subFolder / pipe).c_str(), 0600), 0);
        fs::create_symlink("/dev/zero", folder / subFolder / "zero.png");
        return folder / subFolder / file;
    }

    // Loads damaged copies of the file with load (true when loaded) until the budget ends.
    // Returns how many loads were refused.
    int Run(const fs::path& path, const std::function<bool()>& load, CFuzzBudget budget) {
        const std::string original = ReadFile(path);
        EXPECT_FALSE(original.empty()) << path;
        CSkinMutator mutator;
        int refused = 0;
        long long heapAfterFirst = 0;
        while (budget.Next()) {
            const std::string damaged = mutator.Mutate(original);
            std::ofstream(path, std::ios::trunc) << damaged;
            const auto start = std::chrono::steady_clock::now();
            const bool loaded = load();
            driver.Pump();
            EXPECT_LT(std::chrono::steady_clock::now() - start, kLoadBound) << damaged;
            std::string shown;
            for (const auto& request : driver.Agent().TakeRequests())
                shown += request.messageBox.text + "\n";
            if (!loaded) {
                ++refused;
                EXPECT_TRUE(NamesALine(shown)) << shown << "\n--- for ---\n" << damaged;
            }
            // What a load holds stays within a bound: no size read from a damaged file makes
            // a surface or a table of that size.
            if (budget.GetCount() == 1)
                heapAfterFirst = LiveHeapBytes();
            EXPECT_LT(LiveHeapBytes() - heapAfterFirst, kHeapGrowthBytes) << damaged;
            if (HasFailure())
                break; // one damaged file is enough to see; the rest would repeat it
        }
        std::ofstream(path, std::ios::trunc) << original;
        return refused;
    }

    fs::path folder;
    std::string dataFolder;
    Win::HWND owner = nullptr;
};

TEST_F(SkinFileFuzz, DamagedDefaultSkinsLoadOrAreRefusedWithTheirLine) {
    const fs::path path = Stage("Skins", "default.xml");
    WidgetTest::CChildWidget parent;
    parent.SetSize({820, 620});
    ASSERT_TRUE(parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(owner)));
    Tovik::AppEngine::CGUISkinWidget widget;
    widget.SetSize({800, 600});
    ASSERT_TRUE(widget.CreateInParentWidget(parent));

    const int refused = Run(
        path,
        [&] {
            widget.UnloadSkin();
            WahSkinTest::AddWahStandInObjects(widget.GetSkinData().GetModel());
            WahSkinTest::DefineWahStandInVariables(widget.GetCustomAppModel());
            const bool loaded = widget.LoadSkinFile(path.c_str(), 1.0);
            // A refused skin leaves nothing behind: no widget, no model object.
            if (!loaded) {
                std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> children(
                    widget.GetLightWidget()->CreateChildrenIterator());
                children->First();
                EXPECT_TRUE(children->IsEnd());
                EXPECT_EQ(widget.GetSkinData().GetModel().GetObjects().GetObject("dsp.input1"),
                          nullptr);
            }
            return loaded;
        },
        CFuzzBudget(CFuzzBudget::kMaxCases, std::chrono::milliseconds(4000)));
    EXPECT_GT(refused, 0); // the damage does reach the readers
    widget.UnloadSkin();
    widget.DestroySystemObject();
    parent.DestroySystemObject();
}

TEST_F(SkinFileFuzz, DamagedAboutSkinsOpenTheAboutBoxOrFailItsCreation) {
    const fs::path path = Stage("About", "about.xml");
    const int refused = Run(
        path,
        [&] {
            Tovik::AppEngine::CGUISkinAboutDialog dialog(path.c_str(), 1.0);
            dialog.SetProductInfo(Tovik::Products::Wah::GetPluginProductInfo());
            driver.Trace(nullptr, {Win::WM_SHOWWINDOW});
            const bool created = dialog.Create(owner);
            // A box that is not created never showed a window.
            EXPECT_EQ(dialog.IsCreated(), created);
            EXPECT_EQ(driver.TakeTrace().empty(), !created);
            driver.StopTrace();
            return created;
        },
        CFuzzBudget(CFuzzBudget::kMaxCases, std::chrono::milliseconds(2500)));
    EXPECT_GT(refused, 0);
}

} // namespace
