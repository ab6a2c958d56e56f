/*
 * Runs the factory's pre-parse pass over small skin bodies and checks which names end up marked in
 * the model loader's required objects. PreParse wraps a body in the SKIN element, and Referred
 * returns the list that the pass fills, so a test parses first and asks for names afterwards. The
 * skins define none of the objects they name, since the pass only has to note the references.
 */
#include "appengine/skinui/SkinUIFactory.h"

#include "SkinUITestSupport.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CPreParsePassTest : public ::testing::Test {
protected:
    CPreParsePassTest() {
        // The factory receives the host by pointer, so the host gets its data before the factory
        // is built.
        host.data = &data;
        factory = std::make_unique<Tovik::AppEngine::CSkinUIFactory>(&log, &parser, &host, nullptr,
                                                                     nullptr);
    }
    // The factory was given pointers to the log, parser and host, so it is destroyed while they
    // still exist.
    ~CPreParsePassTest() override { factory.reset(); }

    bool PreParse(const std::string& body) {
        return factory->PreParseString(("<SKIN>" + body + "</SKIN>").c_str());
    }
    Tovik::AppEngine::ISkinModelExposure& Referred() {
        return factory->GetElementsHandler().GetModelLoader().GetRequiredObjects();
    }

    Tovik::Test::CQueueInvoker invoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    SkinUITest::CTestSkinWidget host;
    // Built from the addresses of the invoker and the log, which are therefore declared above it.
    Tovik::AppEngine::CGUISkinData data{nullptr, &invoker, nullptr, &log};
    Tovik::AppEngine::CSkinParser parser{&log};
    std::unique_ptr<Tovik::AppEngine::CSkinUIFactory> factory;
};

TEST_F(CPreParsePassTest, ElementsMarkTheNamesTheyReferTo) {
    // Rows are checked both ways, because a pass that marked every attribute value would satisfy
    // the marked lists alone. List attributes split at semicolons: "a;b" marks a and b. A VIEW_3D
    // needs both an id and persistent_viewpoint to mark its six transform names; ".transform.tx"
    // is the name that joining a missing id would give.
    const struct {
        const char* body;
        std::vector<const char*> marked;
        std::vector<const char*> unmarked;
    } cases[] = {
        {"<IMAGE_PARAM_KNOB param_id=\"gain\"/>", {"gain"}, {"alive"}},
        {"<WIDGET drop_target_ids=\"zone\" dropped_file_path_string_ids=\"path\">"
         "<IMAGE_PARAM_KNOB param_id=\"gain\" drag_source_ids=\"a;b\"/></WIDGET>",
         {"zone", "alive", "path", "gain", "a", "b"},
         {}},
        {"<IMAGE_PARAM_MENU_BUTTON param_id=\"p\" display_param_info_id=\"d\"/>"
         "<XY_ZOOM_SELECT_PAD x_param_id=\"x\" y_offset_param_id=\"yo\"/>",
         {"p", "d", "x", "yo"},
         {}},
        {"<GRID x_param_info_id=\"xi\" z_param_info_id=\"zi\"/>"
         "<XY_CURVES_GRAPH x_curve_id=\"xc\" y_curve_id=\"yc\"/>"
         "<COLOR_SURFACE_3D surface_id=\"s\"/><TEXT string_id=\"t\"/>",
         {"xi", "zi", "xc", "yc", "s", "t"},
         {}},
        {"<MENU_ITEM action_id=\"act\" right_click_action_id=\"rc\" checked_param_id=\"on\"/>",
         {"act", "rc", "on"},
         {}},
        // No drag and drop part: its drop target marks nothing.
        {"<FILE_SELECT_MENU file_path_string_id=\"fp\" drop_target_ids=\"z\"/>",
         {"fp"},
         {"z", "alive"}},
        {"<VIEW_3D id=\"view\" persistent_viewpoint=\"true\"/>"
         "<VIEW_3D id=\"plain\"/><VIEW_3D persistent_viewpoint=\"true\"/>",
         {"view.transform.tx", "view.transform.ty", "view.transform.tz", "view.transform.rx",
          "view.transform.ry", "view.transform.rz"},
         {"plain.transform.tx", ".transform.tx"}},
        {"<CANVAS requires=\"c1;c2\"/><GL_OBJECT_3D requires=\"g\" drop_target_ids=\"z\"/>",
         {"c1", "c2", "g"},
         {"z", "alive"}},
        // Layout elements refer to nothing.
        {"<COLUMN drop_target_ids=\"z\"><ROW param_id=\"p\"/></COLUMN>", {}, {"z", "p"}},
    };
    for (const auto& c : cases) {
        factory->ResetState();
        data.GetModel().GetObjectFilter()->Expose("unrelated"); // a list that is not empty
        ASSERT_TRUE(PreParse(c.body)) << c.body;
        for (const char* name : c.marked)
            EXPECT_TRUE(Referred().IsExposed(name)) << c.body << ": " << name;
        for (const char* name : c.unmarked)
            EXPECT_FALSE(Referred().IsExposed(name)) << c.body << ": " << name;
        // Names left over from one row would spoil a later one: the third row marks "p", which the
        // last expects unmarked. The cast to a reference throws if the list is of another type.
        dynamic_cast<Tovik::AppEngine::CSkinModelExposure&>(Referred()).Clear();
    }
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
}

TEST_F(CPreParsePassTest, ScriptIdsAreAlsoExposedToScripts) {
    ASSERT_TRUE(PreParse("<CANVAS requires=\"knob.value\"/>"));
    // Looks in the model's export list, not in the loader's required objects where the table test
    // looks.
    EXPECT_TRUE(data.GetModel().GetExportList()->IsExposed("knob.value"));
}

TEST_F(CPreParsePassTest, AnEmptyReferenceIsHarmless) {
    // The empty param_id has no name to mark and must not stop the parse. An IMAGE does not refer
    // to a parameter through param_id, so "p" stays unmarked.
    ASSERT_TRUE(PreParse("<IMAGE_PARAM_KNOB param_id=\"\"/><IMAGE param_id=\"p\"/>"));
    EXPECT_FALSE(Referred().IsExposed("p"));
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
}

} // namespace
