/*
 * Checks how an I/O configuration and its busses are built, limited, copied, resized and assigned.
 * Names and Busses turn the results into texts, so one comparison covers number, order and
 * content; a bus reads as name, first channel and channel count. Construction makes busses to
 * match the channels, but later changes to a channel count leave the busses alone. Assignments are
 * also watched through the change event, which has to fire once, when the new state is complete.
 */
#include "audio/dsp/io/IOConfiguration.h"

#include "audio/dsp/io/IOTestSupport.h"
#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using Tovik::Audio::DSP::CBusInfo;
using Tovik::Audio::DSP::CInputInfo;
using Tovik::Audio::DSP::CIOConfiguration;
using Tovik::Audio::DSP::COutputInfo;
using Tovik::Audio::DSP::IBusInfo;
using Tovik::Audio::DSP::IIOConfiguration;
using Tovik::Audio::DSP::kMaxIOChannels;
using Tovik::Containers::IConstVector;
using Tovik::DataModel::IConstObjectInfo;
using Tovik::Testing::CNotificationCounter;

using Names_t = Tovik::Audio::DSP::Testing::Texts;
using Tovik::Audio::DSP::Testing::Busses;
using Tovik::Audio::DSP::Testing::Names;

TEST(IOConfigurationTest, NewConfigurationsHaveDefaultChannelsAndOneBusPerUsedDirection) {
    struct SCase {
        int inputs, outputs;
        Names_t inputNames, outputNames, inputBusses, outputBusses;
    };
    // A direction without channels gets no bus at all, not an empty one: 0/2 has no input bus and
    // one output bus over both channels.
    const SCase cases[] = {
        {2, 2, {"In", "In"}, {"Out", "Out"}, {"Input 0+2"}, {"Output 0+2"}},
        {0, 2, {}, {"Out", "Out"}, {}, {"Output 0+2"}},
        {3, 0, {"In", "In", "In"}, {}, {"Input 0+3"}, {}},
        {0, 0, {}, {}, {}, {}},
    };
    for (const SCase& c : cases) {
        const CIOConfiguration configuration(c.inputs, c.outputs, "Stereo");
        const IIOConfiguration& view = configuration;
        // Names the case, such as 0/2, in a failure, as all cases share the expectations below.
        SCOPED_TRACE(std::to_string(c.inputs) + "/" + std::to_string(c.outputs));
        EXPECT_STREQ(view.GetName(), "Stereo");
        EXPECT_EQ(Names(view.GetInputs()), c.inputNames);
        EXPECT_EQ(Names(view.GetOutputs()), c.outputNames);
        EXPECT_EQ(Busses(view.GetInputBusses()), c.inputBusses);
        EXPECT_EQ(Busses(view.GetOutputBusses()), c.outputBusses);
    }
}

TEST(IOConfigurationTest, ChannelInfosGivenAreCopied) {
    // One entry more than the 2 inputs asked for, which shows that the count and not the array
    // decides how many are taken.
    const CInputInfo inputs[] = {CInputInfo("L"), CInputInfo("R"), CInputInfo("unused")};
    const COutputInfo outputs[] = {COutputInfo("Mono")};
    const CIOConfiguration configuration(2, 1, nullptr, inputs, outputs);
    // A null name reads back as an empty string.
    EXPECT_STREQ(configuration.GetName(), "");
    EXPECT_EQ(Names(configuration.GetInputs()), (Names_t{"L", "R"}));
    EXPECT_EQ(Names(configuration.GetOutputs()), (Names_t{"Mono"}));
}

TEST(IOConfigurationTest, CountsOutsideTheChannelRangeAreLimited) {
    // Negative counts become 0, and with no channels there is no bus either.
    const CIOConfiguration negative(-3, -1);
    EXPECT_EQ(negative.GetInputs().GetCount(), 0);
    EXPECT_EQ(negative.GetOutputBusses().GetCount(), 0);
    // A corrupt count builds a bounded configuration instead of exhausting memory.
    const CIOConfiguration huge(INT_MAX, 1);
    EXPECT_EQ(huge.GetInputs().GetCount(), kMaxIOChannels);
    // The bus is built from the limited count, so it does not reach past the channels that exist.
    EXPECT_EQ(Busses(huge.GetInputBusses()),
              (Names_t{"Input 0+" + std::to_string(kMaxIOChannels)}));
    CIOConfiguration grown(1, 1);
    // Resizing has the same upper limit as construction.
    grown.SetInputsCount(INT_MAX);
    EXPECT_EQ(grown.GetInputs().GetCount(), kMaxIOChannels);
}

TEST(IOConfigurationTest, AssignmentCopiesEveryCollectionAndShrinks) {
    const CInputInfo named[] = {CInputInfo("L"), CInputInfo("R")};
    CIOConfiguration source(2, 0, "Source", named, nullptr);
    source.SetComment("two in");
    // Larger than the source in both directions, so the assignment has to drop four inputs, all
    // outputs and a bus.
    CIOConfiguration target(6, 4, "Target");
    CNotificationCounter counter(target.GetInfoChangedEvent());

    target = source;
    EXPECT_STREQ(target.GetName(), "Source");
    EXPECT_STREQ(target.GetComment(), "two in");
    EXPECT_EQ(Names(target.GetInputs()), (Names_t{"L", "R"}));
    EXPECT_EQ(target.GetOutputs().GetCount(), 0);
    EXPECT_EQ(Busses(target.GetInputBusses()), (Names_t{"Input 0+2"}));
    EXPECT_EQ(target.GetOutputBusses().GetCount(), 0);
    // One notification covers the whole assignment, though name, comment, channels and busses all
    // change.
    EXPECT_EQ(counter.count, 1);
    // The storage for six inputs is given back too, not just the count lowered.
    EXPECT_LE(target.GetInputs().GetCapacity(), 2);

    // Copies are independent of their source.
    CIOConfiguration copy(source);
    source.GetInputs()[0].SetName("changed");
    EXPECT_EQ(Names(copy.GetInputs()), (Names_t{"L", "R"}));
}

TEST(IOConfigurationTest, GrowingChannelsAgainGivesDefaultNames) {
    const CInputInfo named[] = {CInputInfo("L"), CInputInfo("R"), CInputInfo("C")};
    CIOConfiguration configuration(3, 2, "C", named, nullptr);
    configuration.SetInputsCount(1);
    configuration.SetInputsCount(2); // within the storage that still holds "R"
    // The second input must be reset when it comes back into use, or the old "R" would show up
    // again.
    EXPECT_EQ(Names(configuration.GetInputs()), (Names_t{"L", "In"}));
    configuration.SetInputsCount(5); // past it
    EXPECT_EQ(Names(configuration.GetInputs()), (Names_t{"L", "In", "In", "In", "In"}));
    // Busses are the owner's business.
    EXPECT_EQ(Busses(configuration.GetInputBusses()), (Names_t{"Input 0+3"}));
}

TEST(IOConfigurationTest, AssignBussesTakesChannelsOfAnyBusVector) {
    CIOConfiguration source(4, 4);
    source.GetOutputBusses().SetSize(2, false);
    source.GetOutputBusses()[0] = CBusInfo(2, "Front", 0);
    source.GetOutputBusses()[1] = CBusInfo(2, "Rear", 2);
    CIOConfiguration target(4, 4);
    target.AssignOutputBusses(source.GetOutputBusses());
    // The target is given its own input busses here, so source and destination are the same
    // configuration. They have to come through unchanged.
    target.AssignInputBusses(static_cast<const CIOConfiguration&>(target).GetInputBusses());
    EXPECT_EQ(Busses(target.GetOutputBusses()), (Names_t{"Front 0+2", "Rear 2+2"}));
    EXPECT_EQ(Busses(target.GetInputBusses()), (Names_t{"Input 0+4"}));
}

TEST(BusInfoTest, AssignNotifiesOnceWithTheWholeNewBus) {
    const CBusInfo source(6, "Surround", 2);
    CBusInfo bus;
    EXPECT_STREQ(bus.GetName(), "");
    EXPECT_EQ(bus.GetChannelsCount(), 0);
    // A listener reads the bus as it is when notified.
    struct CReader : Tovik::Core::ICommand {
        const CBusInfo* bus = nullptr;
        std::vector<std::string> seen;
        void Execute() override {
            // Each notification adds one text. Notifying after every single field would leave
            // several entries, the early ones a mix of old and new values.
            seen.push_back(std::string(bus->GetName()) + " " +
                           std::to_string(bus->GetFirstChannel()) + "+" +
                           std::to_string(bus->GetChannelsCount()));
        }
    } reader;
    // Must be set before the listener is added, since Execute reads through this pointer.
    reader.bus = &bus;
    bus.GetInfoChangedEvent().AddListener(&reader);
    bus.Assign(static_cast<const IBusInfo&>(source));
    // The reader is declared after the bus and so is destroyed first; it has to be taken off the
    // event before that.
    bus.GetInfoChangedEvent().RemoveListener(&reader);
    EXPECT_EQ(reader.seen, (Names_t{"Surround 2+6"}));
}

} // namespace
