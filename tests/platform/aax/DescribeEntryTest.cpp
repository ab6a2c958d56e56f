/*
 * Drives the plug-in entry points as a host would, with recording objects in the host's place. The
 * fixture installs Describe, which builds one effect with one component when ACFRegisterPlugin
 * runs it. The tests then read the description back from the collection, script failures through
 * its log, or hand the component to a host instance that runs Process. Process reports through the
 * global g_seen, which has to be cleared before a run. The closing test checks the recording MIDI
 * node on its own.
 */
#include "aax/EntryPoints.h"

#include "aax/EffectParameters.h"
#include "aax/HostInstance.h"
#include "aax/RecordingController.h"
#include "aax/RecordingDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

using namespace Tovik::Platform::AAXHost;

constexpr const char* kFeature = "{729DD3E6-D3DC-484C-9169-F064A012601D}";

// What the process procedure saw, for the test to check.
struct SSeen {
    int contexts = 0;
    std::int32_t length = 0;
    float firstInput = 0.0f;
    // The pointer carried by the data packet of field 1, kept only to be compared and not
    // dereferenced here.
    void* algorithm = nullptr;
};
SSeen g_seen;

// Runs over the half-open range [first, last). The field numbers must agree with those Describe
// declares: 1 data, 2 audio in, 3 audio out, 4 buffer length. Doubling channel 0 lets a test tell
// written output from a zeroed buffer.
void Process(AAX_SAlgorithmContext* const* first, AAX_SAlgorithmContext* const* last) {
    for (; first != last; ++first) {
        const AAX_SAlgorithmContext& context = **first;
        ++g_seen.contexts;
        g_seen.length = *context.Field<const std::int32_t*>(4);
        // Reads sample 0 without looking at the length, so a run needs at least one input channel
        // with one sample.
        g_seen.firstInput = context.Field<const float* const*>(2)[0][0];
        // Field 1 points at the packet's bytes, and those bytes are themselves a pointer value, so
        // they are copied out rather than used as an address.
        std::memcpy(&g_seen.algorithm, context.Field<const void*>(1), sizeof(void*));
        float* const* outputs = context.Field<float* const*>(3);
        for (std::int32_t i = 0; i < g_seen.length; ++i)
            outputs[0][i] = 2.0f * context.Field<const float* const*>(2)[0][i];
    }
}

AAX_IEffectParameters* CreateParameters() {
    return new AAX_CEffectParameters;
}

// A small describe routine: one effect, one component.
AAX_Result Describe(AAX_ICollection* collection) {
    // Stays null when the collection offers no description host; the description goes on without
    // it.
    AAX_IFeatureInfo* feature = nullptr;
    if (AAX_IDescriptionHost* host = collection->DescriptionHost())
        feature = host->AcquireFeatureInfo(kFeature);
    AAX_IEffectDescriptor* effect = collection->NewDescriptor();
    if (!effect)
        return AAX_ERROR_NULL_OBJECT;
    // A refused name is reported but does not end the description, so the effect is still added,
    // nameless. The reported file, number and text are fixed literals because a test searches the
    // log for exactly these.
    if (effect->AddName("Test Effect") != AAX_SUCCESS)
        AAX_ReportAssertion("Describe.cpp", 42, "err == AAX_SUCCESS");
    // Stored as a generic pointer, so the selector alone tells which signature it has to be cast
    // back to.
    effect->AddProcPtr(reinterpret_cast<AAX_ProcPtr>(&CreateParameters),
                       AAX_eProcSelector_EffectParameters);
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    component->AddDataInPort(1, 8, 1);
    component->AddAudioIn(2);
    component->AddAudioOut(3);
    component->AddAudioBufferLength(4);
    // The last argument is read back as the channel mask; 0xFFFF sets its sixteen low bits.
    component->AddMIDINode(5, AAX_eMIDINode_Input, "Test", 0xFFFF);
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    properties->AddProperty(11, static_cast<std::int32_t>(AAX_FourCC("orvl")));
    // Turns the presence of the feature object into a number that tests can read back.
    properties->AddProperty(60, feature ? 1 : 0);
    component->AddProcessProc(&Process, properties);
    effect->AddComponent(component);
    // The feature object belongs to this routine. Deleting null does nothing, which covers the
    // case without a description host.
    delete feature;
    return collection->AddEffect("com.example.test", effect);
}

// Clears the describe routine and shuts down after each test, so that neither the routine nor host
// services from ACFStartup carry over.
class DescribeEntryTest : public ::testing::Test {
protected:
    void SetUp() override { AAX_SetDescribeProc(&Describe); }
    void TearDown() override {
        AAX_SetDescribeProc(nullptr);
        ACFShutdown();
    }

    CRecordingCollection collection;
};

TEST_F(DescribeEntryTest, WithoutADescribeRoutineTheEntryAnswersUnimplemented) {
    AAX_SetDescribeProc(nullptr);
    EXPECT_EQ(ACFRegisterPlugin(&collection), AAX_ERROR_UNIMPLEMENTED);
    // No routine is set here either, so this answer shows that a null collection is noticed before
    // the missing routine.
    EXPECT_EQ(ACFRegisterPlugin(nullptr), AAX_ERROR_NULL_OBJECT);
    std::uint64_t version = 0;
    EXPECT_EQ(ACFGetSDKVersion(&version), AAX_SUCCESS);
    EXPECT_EQ(version, AAX_kInterfaceVersion);
}

TEST_F(DescribeEntryTest, AnExceptionNeverCrossesTheEntry) {
    AAX_SetDescribeProc([](AAX_ICollection*) -> AAX_Result { throw std::runtime_error("boom"); });
    // Only the sign is checked, so the entry is free to choose which negative code stands for an
    // exception.
    EXPECT_LT(ACFRegisterPlugin(&collection), 0);
}

TEST_F(DescribeEntryTest, TheHostReadsBackWhatWasDescribed) {
    // Has to come before registration, because Describe asks for the feature during that call.
    collection.RecordingDescriptionHost().SupportFeature(kFeature, 1);
    ASSERT_EQ(ACFRegisterPlugin(&collection), AAX_SUCCESS);
    ASSERT_EQ(collection.Effects().size(), 1u);
    const CRecordingEffectDescriptor* effect = collection.FindEffect("com.example.test");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Names(), std::vector<std::string>{"Test Effect"});
    ASSERT_EQ(effect->Components().size(), 1u);
    const CRecordingComponentDescriptor& component = *effect->Components()[0];
    EXPECT_EQ(component.Fields().size(), 5u);
    ASSERT_NE(component.FindField(5), nullptr);
    EXPECT_EQ(component.FindField(5)->channelMask, 0xFFFFu);
    ASSERT_NE(component.ProcessProperties(), nullptr);
    EXPECT_EQ(component.ProcessProperties()->Find(11), AAX_FourCC("orvl"));
    EXPECT_EQ(component.ProcessProperties()->Find(60), 1);
    // Describe registers no GUI procedure, so both the lookup and the creation give null.
    EXPECT_EQ(effect->FindProcPtr(AAX_eProcSelector_EffectGUI), nullptr);
    EXPECT_EQ(effect->CreateEffectGUI(), nullptr);
    EXPECT_TRUE(collection.Log().Contains(std::string("AcquireFeatureInfo(") + kFeature + ")"));
}

TEST_F(DescribeEntryTest, FailuresComeFromTheLogAndAssertionsReachTheHostServices) {
    // Sharing the collection's log puts describe calls and assertions in one record.
    CRecordingHostServices services(collection.Log());
    ASSERT_EQ(ACFStartup(&services), AAX_SUCCESS);
    collection.OfferDescriptionHost(false);
    collection.Log().FailOn("AddName", AAX_ERROR_INVALID_ARGUMENT);
    ASSERT_EQ(ACFRegisterPlugin(&collection), AAX_SUCCESS);
    EXPECT_TRUE(collection.FindEffect("com.example.test")->Names().empty());
    EXPECT_TRUE(
        collection.Log().Contains("HandleAssertFailure(Describe.cpp, 42, err == AAX_SUCCESS)"));
    EXPECT_EQ(collection.Log().Count("AcquireFeatureInfo"), 0u);
    EXPECT_EQ(
        collection.FindEffect("com.example.test")->Components()[0]->ProcessProperties()->Find(60),
        0);

    // After shutdown a report still returns success but reaches no services, so the count stays at
    // the 1 from AddName.
    ACFShutdown();
    EXPECT_EQ(AAX_ReportAssertion("x", 1, "y"), AAX_SUCCESS);
    EXPECT_EQ(collection.Log().Count("HandleAssertFailure"), 1u);

    // Here Describe leaves before AddEffect, and the entry passes its error code on unchanged.
    CRecordingCollection refusing;
    refusing.Log().FailOn("NewDescriptor", AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(ACFRegisterPlugin(&refusing), AAX_ERROR_NULL_OBJECT);
    EXPECT_TRUE(refusing.Effects().empty());
}

TEST_F(DescribeEntryTest, AHostInstanceRunsTheComponentWithItsContext) {
    ASSERT_EQ(ACFRegisterPlugin(&collection), AAX_SUCCESS);
    const CRecordingEffectDescriptor* effect = collection.FindEffect("com.example.test");
    CCallLog log;
    CRecordingController controller(log);

    // Made through the registered CreateParameters; the test owns the object and deletes it at the
    // end.
    AAX_IEffectParameters* parameters = effect->CreateEffectParameters();
    ASSERT_NE(parameters, nullptr);
    ASSERT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
    EXPECT_EQ(ACFCanUnloadNow(), AAX_kObjectsStillAlive);
    void* algorithm = parameters;
    // The packet's content is the pointer itself, so its address and size are posted, not the
    // object's.
    ASSERT_EQ(controller.PostPacket(1, &algorithm, sizeof algorithm), AAX_SUCCESS);

    float input[3] = {0.5f, 1.0f, -1.0f};
    float output[3] = {};
    const float* inputs[] = {input};
    float* outputs[] = {output};
    CHostInstance instance(*effect->Components()[0], controller);
    instance.SetAudio(inputs, outputs, 3);
    EXPECT_EQ(instance.Context().fields[5], nullptr); // no node given
    EXPECT_EQ(instance.Context().fields[7], nullptr); // not declared

    g_seen = {};
    ASSERT_TRUE(instance.Process());
    EXPECT_EQ(g_seen.contexts, 1);
    EXPECT_EQ(g_seen.length, 3);
    EXPECT_EQ(g_seen.firstInput, 0.5f);
    EXPECT_EQ(g_seen.algorithm, algorithm);
    EXPECT_EQ(output[2], -2.0f);

    parameters->Uninitialize();
    delete parameters;
    EXPECT_EQ(ACFCanUnloadNow(), AAX_SUCCESS);
}

TEST(RecordingMIDINodeTest, DeliversInputAndRecordsPostedPackets) {
    CCallLog log;
    CRecordingMIDINode node(log);
    EXPECT_EQ(node.GetNodeBuffer()->count, 0u);
    AAX_CMidiPacket packet;
    packet.timestamp = 12;
    packet.length = 3;
    node.SetInput({packet, packet});
    EXPECT_EQ(node.GetNodeBuffer()->count, 2u);
    EXPECT_EQ(node.GetNodeBuffer()->packets[1].timestamp, 12u);
    EXPECT_EQ(node.PostMIDIPacket(packet), AAX_SUCCESS);
    log.FailOn("PostMIDIPacket", AAX_ERROR_INVALID_ARGUMENT);
    // A failed post is counted in the log but not kept: two calls, one packet.
    EXPECT_EQ(node.PostMIDIPacket(packet), AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(node.Posted().size(), 1u);
    EXPECT_EQ(log.Count("PostMIDIPacket"), 2u);
}

} // namespace
