/*
 * Checks how properties of a skin element become named objects of the model. A name is the
 * element's id, a dot and the property, and GetExposedName returns it only if the loader's
 * required objects hold it, so names are exposed before they are asked for. A name that passes
 * goes to AddParam with a wrapper around a getter and a setter, after which the model's dictionary
 * finds the object by name and type.
 */
#include "appengine/skinui/publish/PropertyPublisher.h"

#include "../../support/AllocationCounter.h"
#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tovik::AppEngine::CPropertyPublisher;
using Tovik::DataModel::ICaptureParam;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::DataModel::Objects::IConstParamInfo;

// A published object of the tests: a flag with a getter and a setter.
struct SFlag {
    bool on = true;
    bool IsOn() const { return on; }
    void SetOn(bool value) { on = value; }
};

class CPropertyPublisherTest : public ::testing::Test {
protected:
    Tovik::AppEngine::CSkinModelFactory& Loader() { return handler.GetModelLoader(); }
    Tovik::AppEngine::IConstAppObjectsDictionary& Objects() { return data.GetModel().GetObjects(); }
    // Matches the whole text of a message, not a part of it; each comparison adds 0 or 1.
    int Count(const std::string& text) const {
        int count = 0;
        for (const auto& message : log.GetMessages())
            count += text == static_cast<const char*>(message.text);
        return count;
    }

    Tovik::Test::CQueueInvoker invoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    Tovik::AppEngine::CGUISkinData data{nullptr, &invoker, nullptr, &log};
    Tovik::AppEngine::CSkinParser parser{&log};
    // Takes pointers to the log, parser and data, so it is declared after them and destroyed
    // before them.
    Tovik::AppEngine::CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
    Tovik::Containers::CNamedAttributes attributes;
};

TEST_F(CPropertyPublisherTest, AnUnreferredPropertyCostsNoAllocation) {
    // The id is too long for the in-place buffer of common std::string implementations, so joining
    // it to a property name in a string would allocate and be counted.
    attributes.SetAttribute("id", "a_rather_long_element_identifier");
    Loader().GetRequiredObjects().Expose("some_other_element.visible");
    // Counting starts only once the attributes and the exposed name, whose storage may allocate,
    // are in place.
    Tovik::Testing::CAllocationCounter counter;
    {
        CPropertyPublisher publisher(Loader(), attributes);
        for (const char* property : {"visible", "text_color", "font_size", "font_face", "h_margin"})
            EXPECT_EQ(publisher.GetExposedName(property), nullptr) << property;
    }
    EXPECT_EQ(counter.GetCount(), 0u);
}

TEST_F(CPropertyPublisherTest, OnlyReferredNamesOfElementsWithAnIdArePublished) {
    Loader().GetRequiredObjects().Expose("knob.visible");
    SFlag flag;
    // An empty id gives no name to publish under, and "other" leads to "other.visible", which was
    // not exposed.
    for (const char* id : {"", "other"}) {
        attributes.SetAttribute("id", id);
        CPropertyPublisher publisher(Loader(), attributes);
        EXPECT_EQ(publisher.GetExposedName("visible"), nullptr) << id;
    }
    attributes.SetAttribute("id", "knob");
    // Attributes that begin with the property's name describe its parameter: these two set the
    // displayed name and raise the maximum from the 1 given to CParamInfo below to 3.
    attributes.SetAttribute("visible.name", "Knob shown");
    attributes.SetAttribute("visible.max", "3");
    CPropertyPublisher publisher(Loader(), attributes);
    const char* name = publisher.GetExposedName("visible");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "knob.visible");
    CParamInfo info(0, 0, 1, flag.IsOn());
    EXPECT_TRUE(publisher.ApplyParamInfoAttributes(info, "visible"));
    EXPECT_TRUE(publisher.AddParam(name, Tovik::AppEngine::NewCaptureValueWrapper<bool>(
                                             &flag, info, &SFlag::IsOn, &SFlag::SetOn)));

    auto* param = Objects().GetTypedObject<ICaptureParam>("knob.visible", true);
    ASSERT_NE(param, nullptr);
    EXPECT_STREQ(param->GetInfo().GetName(), "Knob shown");
    EXPECT_DOUBLE_EQ(param->GetInfo().GetMax(), 3.0);
    // The write must pass through the wrapper to SetOn: 0.0 turns the flag to false, and reading
    // back through IsOn gives 0.0.
    param->SetValue(0.0);
    EXPECT_FALSE(flag.on);
    EXPECT_DOUBLE_EQ(param->GetValue(), 0.0);

    // A second registration under the same name fails; the model still owns the wrapper.
    EXPECT_FALSE(publisher.AddParam(name, Tovik::AppEngine::NewCaptureValueWrapper<bool>(
                                              &flag, info, &SFlag::IsOn, &SFlag::SetOn)));
}

TEST_F(CPropertyPublisherTest, ParameterDescriptionsAreLookedUpByKind) {
    // Only the description's name is exposed, which is the parameter's name followed by ".info".
    Loader().GetRequiredObjects().Expose("knob.visible.info");
    attributes.SetAttribute("id", "knob");
    SFlag flag;
    CPropertyPublisher publisher(Loader(), attributes);
    // The wrapper gets a getter but no setter. The last number of its description, 1, is the
    // default read back below.
    ASSERT_TRUE(
        publisher.AddConstParam("knob.visible", Tovik::AppEngine::NewConstCaptureValueWrapper<bool>(
                                                    &flag, CParamInfo(0, 0, 1, 1), &SFlag::IsOn)));
    // Attached before the lookups, so that the silence checked below comes from the false argument
    // and not from the lack of a log.
    Objects().SetMessageLog(&log);

    const IConstParamInfo* info =
        Objects().GetTypedObject<IConstParamInfo>("knob.visible.info", true);
    ASSERT_NE(info, nullptr);
    EXPECT_DOUBLE_EQ(info->GetDefault(), 1.0);
    // Without reporting nothing is logged, whatever fails.
    EXPECT_EQ(Objects().GetTypedObject<IConstParamInfo>("missing", false), nullptr);
    // This object exists but is the parameter, not its description, so asking for the description
    // type gives null.
    EXPECT_EQ(Objects().GetTypedObject<IConstParamInfo>("knob.visible", false), nullptr);
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
    // The same two lookups, now with reporting, must log one message each and tell the reasons
    // apart: no object under the name, or an object of the wrong type.
    EXPECT_EQ(Objects().GetTypedObject<IConstParamInfo>("missing", true), nullptr);
    EXPECT_EQ(Objects().GetTypedObject<IConstParamInfo>("knob.visible", true), nullptr);
    EXPECT_EQ(Count("missing: Unknown identifier (object does not exist)."), 1);
    EXPECT_EQ(Count("knob.visible: Unknown parameter info identifier (wrong object type)."), 1);
}

} // namespace
