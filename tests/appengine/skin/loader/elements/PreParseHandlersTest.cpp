/*
 * Writes one-element documents to disk, runs CSkinModelFactory::PreParseModel on them and reads
 * back two name lists of the model: the object filter, which holds the ids a document needs, and
 * the export list, which holds those it exposes. A table pairs each element with the ids expected
 * on either list. A second test feeds in links that lack one end and expects error messages while
 * the pass goes on to the elements behind them.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

namespace {

struct Case {
    const char* element;
    std::vector<const char*> required; // and nothing else of "a".."z"
    std::vector<const char*> exposed;
};

// The one-letter names a case may mention; every other one must stay off both lists.
const char* const kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h", "k", "x"};

// Comparing through std::string matters, since == between two const char* would compare addresses
// instead of text.
bool Contains(const std::vector<const char*>& names, const std::string& name) {
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

TEST(PreParseHandlers, ElementsRecordWhatTheyReferTo) {
    // An element's own id is recorded only when a flag asks for it, while ids it refers to go to
    // the filter regardless. In the GROUP row exposed='1' puts "a" on both lists and
    // object_ids='b;c' is split into two filter entries; PARAM_ANIMATOR has no flag, so its "a"
    // stays off. The flag rows accept 'true' and '1' but not 'TRUE'.
    const Case cases[] = {
        {"<PARAM id='a' exposed='true'/>", {"a"}, {"a"}},
        {"<STRING id='a' persistent='1'/>", {"a"}, {}},
        {"<CURVE id='a' exposed='TRUE'/>", {}, {}},
        {"<PROPERTY id='a'/>", {}, {}},
        {"<PARAM_ANIMATOR id='a' param_id='b'/>", {"b"}, {}},
        {"<CURVE_FROM_PARAM_OVER_TIME id='a' param_id='b' persistent='true'/>", {"a", "b"}, {}},
        {"<SURFACE_FROM_CURVE_OVER_TIME id='a' curve_id='b'/>", {"b"}, {}},
        {"<CURVE_VALUE_PARAM id='a' curve_id='b' x_param_id='c'/>", {"b", "c"}, {}},
        {"<SURFACE_VALUE_PARAM surface_id='b' x_param_id='c' y_param_id='d'/>",
         {"b", "c", "d"},
         {}},
        {"<GROUP id='a' object_ids='b;c' exposed='1'/>", {"a", "b", "c"}, {"a"}},
        {"<EXPOSED_OBJECTS object_ids='b;c'/>", {"b", "c"}, {"b", "c"}},
        {"<PERSISTENT_OBJECTS object_ids='b' param_ids='c;d'/>", {"b", "c", "d"}, {}},
        {"<PERSISTENT_PARAMS param_ids='b'/>", {"b"}, {}},
        {"<REQUIRED_OBJECTS object_ids='b;c'/>", {"b", "c"}, {}},
        {"<CONST_PARAM_SELECTOR id='a' param_ids='b;c'/>", {"b", "c"}, {}},
        {"<PROPERTY_SELECTOR object_ids='b'/>", {"b"}, {}},
        {"<STRING_SELECTOR string_ids='b' param_ids='c'/>", {"b", "c"}, {}},
        {"<PARAM_LINK from='b' to='c'/>", {"b", "c"}, {}},
        {"<STRING_LINK from='b;c' to='d'/>", {"d"}, {}}, // "b;c" is one name
        {"<PARAM_MULTI_LINK from='b;c' to='d'/>", {"b", "c", "d"}, {}},
        {"<PARAM_CONNECTION id1='b' id2='c'/>", {"b", "c"}, {}},
        {"<FUNCTION_INVOKE_ACTION function='OpenUrl' arg_url='b'/>", {"b"}, {}},
        {"<FUNCTION_INVOKE_ACTION function='OpenUrl' arg_url=\"'b'\"/>", {}, {}},
        {"<FUNCTION_INVOKE_ACTION function='openurl' arg_url='b'/>", {}, {}},
        {"<SCRIPT requires='b;c'/>", {"b", "c"}, {"b", "c"}},
        // Skipped silently: no handler in this pass.
        {"<TIMER id='a' persistent='true'/>", {}, {}},
        {"<WORKER_MODEL requires='b'/>", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // A new fixture per row keeps names recorded for one element out of the checks of the
        // next.
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        const std::string path =
            f.documents.Write("m.xml", std::string("<MODEL id='main'>") + c.element + "</MODEL>");
        // A failed ASSERT returns from the whole test, so the rows behind it are not run.
        ASSERT_TRUE(factory.PreParseModel(path.c_str()));
        for (const char* name : kNames) {
            EXPECT_EQ(f.model.GetObjectFilter()->IsExposed(name), Contains(c.required, name))
                << name;
            EXPECT_EQ(f.model.GetExportList()->IsExposed(name), Contains(c.exposed, name)) << name;
        }
        EXPECT_STREQ(f.model.GetName(), "main");
        // This holds for the rows without a handler too: such elements leave no message behind.
        EXPECT_EQ(f.Messages(0), std::vector<std::string>{});
    }
}

TEST(PreParseHandlers, IncompleteLinksAreReportedButDoNotStopThePass) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The complete PARAM comes last, so finding "e" in the filter shows that the pass went beyond
    // the three incomplete elements.
    const std::string path = f.documents.Write(
        "m.xml", "<MODEL><PARAM_LINK from='b'/><CURVE_MULTI_LINK to='c'/>"
                 "<PARAM_CONNECTION id1='d'/><PARAM id='e' exposed='1'/></MODEL>");
    EXPECT_TRUE(factory.PreParseModel(path.c_str()));
    EXPECT_EQ(f.Messages(0), (std::vector<std::string>{
                                 "PARAM_LINK: invalid link, missing to attribute.",
                                 "CURVE_MULTI_LINK: invalid link, missing from attribute.",
                                 "PARAM_CONNECTION: invalid connection, missing id2 attribute.",
                             }));
    // The end that is present is not recorded either when its partner is missing.
    for (const char* name : {"b", "c", "d"})
        EXPECT_FALSE(f.model.GetObjectFilter()->IsExposed(name)) << name;
    EXPECT_TRUE(f.model.GetObjectFilter()->IsExposed("e"));
}
