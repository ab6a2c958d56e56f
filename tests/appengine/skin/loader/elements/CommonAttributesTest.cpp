/*
 * Runs attribute lists through CSkinModelFactory and checks what ends up in the param info, value
 * converter, enable switch or metadata handed to it. A test declares the fixture first, then a
 * factory over that fixture's log, reader and model, so the factory goes away before what it
 * points to. Refusals are read back from the log, where level 0 holds errors and level 1 warnings.
 * Some tests then look up strings and params published in the model under "id.attribute" and write
 * to them, to see the change reach the object behind them.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/Enable.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/runtime/ObjectsFactory.h"
#include "datamodel/capture/TestParams.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::DataModel::Objects::CParamValueToText;
using Tovik::Testing::CFreeParam;

namespace {

using Pairs = std::vector<std::pair<const char*, const char*>>;

Containers::CNamedAttributes Make(const Pairs& pairs) {
    Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : pairs)
        attributes.SetAttribute(name, value);
    return attributes;
}

// ValueToText hands back a new[] array that the caller owns, so the text is copied before
// delete[]; a null result becomes an empty string.
std::string Text(const DataModel::Objects::IConstParamInfo& info, double value) {
    char* text = nullptr;
    info.GetValueToText()->ValueToText(value, text);
    std::string result = text ? text : "";
    delete[] text;
    return result;
}

const char* const kLoaderGUID = "{0D7C5E21-3B1A-4F7E-9B8C-5A6D2E1F4C30}";

// Gives the registry something to hold for a class id. It creates nothing, so a test using it can
// depend on the registration alone.
struct CNoLoader : Runtime::IObjectFactory {
    void* CreateObject(const char*, const char*) override { return nullptr; }
};

} // namespace

TEST(CommonAttributes, ParameterRangesAndEnumerations) {
    struct Case {
        Pairs attributes;
        double min, max, defaultValue;
        const char* textAtMin;
        bool warning;
    };
    // Enumeration values count up from min: three texts from 10 give a max of 10 + 3 - 1 = 12. A
    // textual default becomes its position, "On" being 1, while the unlisted "Maybe" gives 0
    // without a warning. A max of 5 against two texts is overruled to 1 and warned about; a
    // boolean keeps its max of 4.
    const Case cases[] = {
        {{{"type", "enumeration"}, {"enum_values", "a;b;c"}, {"min", "10"}}, 10, 12, 0, "a", false},
        {{{"type", "enumeration"}, {"enum_values", "Off;On"}, {"default", "On"}},
         0,
         1,
         1,
         "Off",
         false},
        {{{"type", "enumeration"}, {"enum_values", "Off;On"}, {"default", "Maybe"}},
         0,
         1,
         0,
         "Off",
         false},
        {{{"type", "enumeration"}, {"enum_values", "Off;On"}, {"max", "5"}}, 0, 1, 0, "Off", true},
        {{{"type", "boolean"}, {"max", "4"}}, 0, 4, 0, "0.0", false},
        {{{"min", "-2"}, {"max", "1"}, {"value_format", ".2"}}, -2, 1, 0, "-2.00", false},
    };
    for (const Case& c : cases) {
        // A new fixture per row keeps the message count from adding up across rows.
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        CParamInfo info;
        EXPECT_TRUE(factory.ReadParamInfo(info, Make(c.attributes), nullptr));
        EXPECT_EQ(info.GetMin(), c.min);
        EXPECT_EQ(info.GetMax(), c.max);
        EXPECT_EQ(info.GetDefault(), c.defaultValue);
        EXPECT_EQ(Text(info, c.min), c.textAtMin);
        EXPECT_EQ(f.Messages(1).size(), c.warning ? 1u : 0u);
    }
}

TEST(CommonAttributes, BoundsThatAreNotFiniteAreRefused) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The starting range is 0 to 10 with default 5, so a refused bound shows up as an unchanged
    // number.
    CParamInfo info(2, 0, 10, 5);
    EXPECT_FALSE(factory.ReadParamInfo(
        info, Make({{"max", "nan"}, {"min", "1/0"}, {"default", "-inf"}}), nullptr));
    EXPECT_EQ(info.GetMin(), 0.0);
    EXPECT_EQ(info.GetMax(), 10.0);
    EXPECT_EQ(info.GetDefault(), 5.0);
    // One error for each refused attribute: the three are judged separately, and the first failure
    // does not hide the others.
    EXPECT_EQ(f.Messages(0).size(), 3u);
    // Bounds are evaluated as expressions, so "2*4" is stored as 8, and an earlier refusal does
    // not spoil the info for later reads.
    EXPECT_TRUE(factory.ReadParamInfo(info, Make({{"max", "2*4"}}), nullptr));
    EXPECT_EQ(info.GetMax(), 8.0);
}

TEST(CommonAttributes, RefusedValueFormatsKeepTheFormat) {
    CFreeParam param; // outlives the model
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    CParamValueToText converter("%.1f");
    // The attribute holds only the middle of a printf format; "%" and "f" are put around it,
    // turning ".3" into "%.3f".
    factory.ReadValueFormat(converter, Make({{"value_format", ".3"}}), nullptr);
    EXPECT_STREQ(converter.GetFormat(), "%.3f");
    // Wrapped the same way, these would add conversions, read the number as a string ("%5sf"), ask
    // for a field 99999 wide, or print a literal percent sign and no value ("%%.2f").
    for (const char* refused : {".1f%s%n", "5s", "99999", "%.2"}) {
        factory.ReadValueFormat(converter, Make({{"value_format", refused}}), nullptr);
        EXPECT_STREQ(converter.GetFormat(), "%.3f") << refused;
        EXPECT_EQ(f.Messages(1).back(),
                  std::string(", '") + refused + "' : Invalid value format. Using default.");
    }

    // The same check guards the published format string.
    f.model.AddParam("p", &param, nullptr, false);
    // Exposed before the read, so that the string is there when Find looks for it.
    f.model.GetObjectFilter()->Expose("p.value_format");
    ASSERT_TRUE(
        factory.ReadParamInfo(param.m_info, Make({{"id", "p"}, {"value_format", ".2"}}), nullptr));
    auto* format = Find<DataModel::ICaptureString>(f.model, "p.value_format");
    ASSERT_NE(format, nullptr);
    // The published string carries the attribute's short form, not the expanded "%.2f".
    EXPECT_STREQ(format->GetValue(), ".2");
    EXPECT_EQ(Text(param.m_info, 1.0), "1.00");
    format->SetValue(".3");
    EXPECT_EQ(Text(param.m_info, 1.0), "1.000");
    for (const char* refused : {".1f%s%n", "5s", "99999"}) {
        // A refused write must leave both sides alone: the string still reads ".3" and the
        // converter still prints three decimals.
        format->SetValue(refused);
        EXPECT_STREQ(format->GetValue(), ".3");
        EXPECT_EQ(Text(param.m_info, 1.0), "1.000");
    }
    // Four refusals by ReadValueFormat plus three through the published string; the accepted
    // formats add no warning.
    EXPECT_EQ(f.Messages(1).size(), 7u);
}

TEST(CommonAttributes, EnumerationListPublishedAtRunTime) {
    // Declared ahead of the fixture because the model is given its address and must be destroyed
    // first.
    CFreeParam param;
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    f.model.AddParam("mode", &param, nullptr, false);
    f.model.GetObjectFilter()->Expose("mode.enum_values");
    ASSERT_TRUE(factory.ReadParamInfo(
        param.m_info, Make({{"id", "mode"}, {"type", "enumeration"}, {"enum_values", "A;B"}}),
        nullptr));
    auto* list = Find<DataModel::ICaptureString>(f.model, "mode.enum_values");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Text(param.m_info, 1), "B");
    // Writing the list replaces the texts and moves the range with them: three entries make the
    // max 2, and value 2 now has a text.
    list->SetValue("X;Y;Z");
    EXPECT_EQ(param.m_info.GetMax(), 2.0);
    EXPECT_EQ(Text(param.m_info, 2), "Z");
}

TEST(CommonAttributes, SwitchesArePublishedOnlyForAnIdThatIsRequired) {
    struct Case {
        Pairs attributes;
        bool enabled;
        bool published;
    };
    // Only "0" and "false" switch the object off here; "no" leaves it enabled. The attribute takes
    // effect even without an id, but then nothing is published.
    const Case cases[] = {
        {{{"id", "a"}, {"enabled", "0"}}, false, true},
        {{{"id", "a"}, {"enabled", "false"}}, false, true},
        {{{"id", "a"}, {"enabled", "no"}}, true, true},
        {{{"enabled", "0"}}, false, false},
        {{{"id", ""}}, true, false},
        {{{"id", "b"}}, true, false}, // "b.enabled" is not required
    };
    for (const Case& c : cases) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        f.model.GetObjectFilter()->Expose("a.enabled");
        f.model.GetObjectFilter()->Expose(".enabled");
        Core::CEnable object;
        // Having nothing to publish is not a failure, so the result is true for every row.
        EXPECT_TRUE(factory.ExposeEnabled(object, Make(c.attributes), nullptr));
        EXPECT_EQ(object.IsEnabled(), c.enabled);
        auto* param = Find<DataModel::ICaptureParam>(f.model, "a.enabled");
        ASSERT_EQ(param != nullptr, c.published);
        if (param) {
            // The published default mirrors the state just read from the attributes, not a fixed
            // value.
            EXPECT_EQ(param->GetInfo().GetDefault(), c.enabled ? 1.0 : 0.0);
            EXPECT_EQ(Text(param->GetInfo(), 0), "disabled");
            param->SetValue(1.0);
            EXPECT_TRUE(object.IsEnabled());
        }
    }
}

TEST(CommonAttributes, FileLoadersNeedARegisteredClassPerType) {
    // Static because it is registered by address and this test never takes the registration back.
    static CNoLoader loader;
    Runtime::RegisterObjectFactory(kLoaderGUID, "{B65A11D7-5588-436B-9418-4E0C965068B1}", &loader);
    struct Case {
        Pairs attributes;
        bool result;
        std::vector<std::string> errors;
        bool metadata; // a loader was added
    };
    // Each pattern's extension names the attribute to look for: "*.wav" needs wav_file_loader,
    // "*.*" needs ANY_file_loader, and a bare "aif" works as well. In the second row the wav
    // loader is already added when the missing one is noticed, so the metadata exists although the
    // result is false.
    const Case cases[] = {
        {{{"load_file_types", "*.wav;*.*"},
          {"wav_file_loader", kLoaderGUID},
          {"ANY_file_loader", kLoaderGUID}},
         true,
         {},
         true},
        {{{"load_file_types", "*.wav;*.*"}, {"wav_file_loader", kLoaderGUID}},
         false,
         {"missing ANY_file_loader attribute"},
         true},
        {{{"load_file_types", "aif"}, {"aif_file_loader", "{nope}"}},
         false,
         {"{nope}: invalid file loader type"},
         false},
    };
    for (const Case& c : cases) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        CParamInfo info;
        EXPECT_EQ(factory.ReadObjectInfo(info, Make(c.attributes), nullptr), c.result);
        EXPECT_EQ(f.Messages(0), c.errors);
        EXPECT_EQ(info.GetObjectsFactory() != nullptr, c.metadata);
    }
}

TEST(CommonAttributes, MetadataEntriesFollowTheLockAttributes) {
    struct Case {
        Pairs attributes;
        std::vector<std::string> entries;
    };
    // Entry names are listed alphabetically to match the sorted result. "never" and an empty
    // persistence_context add no entry, whereas "no" together with lock_context yields both lock
    // entries.
    const Case cases[] = {
        {{{"locked", "always"}}, {"locked"}},
        {{{"locked", "never"}}, {}},
        {{{"locked", "no"}, {"lock_context", "preset"}}, {"lock_context", "locked"}},
        {{{"persistence_context", ""}}, {}},
        {{{"persistence_context", "session"}}, {"persistence_context"}},
    };
    for (const Case& c : cases) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        CParamInfo info;
        EXPECT_TRUE(factory.ReadObjectInfo(info, Make(c.attributes), nullptr));
        std::vector<std::string> entries;
        // The factory may be null when nothing was stored, which leaves the list empty as those
        // rows expect. The const_cast is there to call CreateNamesIterator, whose iterator the
        // caller owns.
        if (auto* metadata =
                const_cast<Runtime::IClonableNamedObjectsFactory*>(info.GetObjectsFactory())) {
            std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
                static_cast<Runtime::INamedObjectsFactory*>(metadata)->CreateNamesIterator());
            for (names->First(); !names->IsEnd(); names->Next())
                entries.emplace_back(names->GetValue());
        }
        // Sorting keeps the comparison independent of the order in which the factory iterates.
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, c.entries);
    }
}
