/*
 * Checks how MIDI assignment records are stored, read back and announced, for controller settings
 * and for action triggers. Most tests build a record as XML text, let a setting deserialize it,
 * and compare both the return value and the fields, because a failed read still keeps the entries
 * it could use. Curves and types are stored by name and must match exactly. A read replaces the
 * whole record and notifies at most once, so another thread can take a consistent copy with
 * GetRecord at any moment.
 */
#include "audio/plugin/MIDICCSetting.h"

#include "core/EventProvider.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/IncrementalView.h"
#include "support/MutatedRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using DataModel::Objects::EParamValueCurve;
using Serialization::CXmlDataObject;

namespace {

class CMIDISettingCounter : public Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

// Listens to a setting's changed event for the life of the object.
class CListen {
public:
    // Works for both setting classes, since it needs only a GetChangedEvent that returns a
    // pointer.
    template <class TSetting>
    explicit CListen(TSetting& setting)
        : m_event(*setting.GetChangedEvent()) {
        m_event.AddListener(&m_counter);
    }
    // The setting must outlive this object, so the tests declare the listener after it. Without
    // the removal, the event would keep a pointer to a destroyed counter.
    ~CListen() { m_event.RemoveListener(&m_counter); }
    int Count() const { return m_counter.count; }

private:
    Core::IEventProvider& m_event;
    CMIDISettingCounter m_counter;
};

// A stored record, written by hand as a document would hold it.
CXmlDataObject Record(const std::string& attributes) {
    // The attributes are wrapped into a single element, so callers write name="value" pairs with
    // quotes. A text that does not parse fails the test here, with the text in the message.
    CXmlDataObject document("r", CXmlDataObject::kAttributeMode);
    EXPECT_TRUE(document.Parse(("<r " + attributes + "/>").c_str())) << attributes;
    return document;
}

void Fill(CMIDICCSetting& setting) {
    setting.SetType(2);
    setting.SetChannel(5);
    setting.SetNumber(74);
    setting.SetMIDIEnabled(true);
    setting.SetAutomationEnabled(true);
    setting.SetCurve(DataModel::Objects::kParamValueCurveExp2);
    // The range runs downwards, from 0.25 to -3.5. Both ends must come back as they are, neither
    // swapped nor sorted.
    setting.SetMin(0.25);
    setting.SetMax(-3.5);
}

void ExpectFilled(const CMIDICCSetting& setting) {
    EXPECT_EQ(setting.GetType(), 2);
    EXPECT_EQ(setting.GetChannel(), 5);
    EXPECT_EQ(setting.GetNumber(), 74);
    EXPECT_TRUE(setting.IsMIDIEnabled());
    EXPECT_TRUE(setting.IsAutomationEnabled());
    EXPECT_EQ(setting.GetCurve(), DataModel::Objects::kParamValueCurveExp2);
    // Exact comparison is fine, because 0.25 and -3.5 have exact binary forms.
    EXPECT_EQ(setting.GetMin(), 0.25);
    EXPECT_EQ(setting.GetMax(), -3.5);
}

} // namespace

TEST(MIDICCSetting, RoundTripsAndARereadChangesNothing) {
    CMIDICCSetting written;
    Fill(written);
    CXmlDataObject document("r", CXmlDataObject::kAttributeMode);
    ASSERT_TRUE(written.Serialize(document));

    CMIDICCSetting read;
    CListen listen(read);
    EXPECT_TRUE(read.DeSerialize(document));
    ExpectFilled(read);
    EXPECT_EQ(listen.Count(), 1); // many fields changed: one notification
    // The record now equals the stored one, so this read succeeds without a second notification.
    EXPECT_TRUE(read.DeSerialize(document));
    EXPECT_EQ(listen.Count(), 1);

    char* text = nullptr;
    document.ToString(text);
    // ToString allocates the text with new[], so it is copied first and then freed.
    const std::string stored(text);
    delete[] text;
    // Names are written instead of numbers: type 2 becomes "Note". The version entry tells later
    // reads which entries to expect.
    EXPECT_NE(stored.find("curve=\"Exp2\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("type=\"Note\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("version=\"3\""), std::string::npos) << stored;
}

TEST(MIDICCSetting, OlderGenerationsRead) {
    const std::string common = R"(channel="3" number="9" curve="Square Root" min="1" max="2" )";
    struct Case {
        const char* label;
        std::string attributes;
        bool input;
        bool ok, midi, automation;
        int type;
    };
    // In the old generations "enabled" decides about MIDI. Automation then comes from the kind of
    // setting: on for an input, off for an output. Version 1 ignores the type, so "Note" still
    // gives 0, and a record without a version is read the old way but reported as failed.
    const Case cases[] = {
        {"version 1 into an input", R"(version="1" enabled="1" type="Note" )", true, true, true,
         true, 0},
        {"version 1 into an output", R"(version="1" enabled="1" )", false, true, true, false, 0},
        {"no version", R"(enabled="1" midiEnabled="0" )", false, false, true, false, 0},
        {"version 2 reads the type", R"(version="2" enabled="1" type="NoteOnOff" )", true, true,
         true, true, 1},
        {"version 3", R"(version="3" midiEnabled="1" automationEnabled="0" type="CC" )", true, true,
         true, false, 0},
    };
    for (const Case& c : cases) {
        CMIDICCSetting output;
        CInputMIDICCSetting input;
        // The read goes through a reference to the base class, so the input's different treatment
        // of old records must show there too.
        CMIDICCSetting& setting = c.input ? input : output;
        setting.SetAutomationEnabled(!c.automation); // the read must set it
        EXPECT_EQ(setting.DeSerialize(Record(common + c.attributes)), c.ok) << c.label;
        EXPECT_EQ(setting.GetChannel(), 3) << c.label;
        EXPECT_EQ(setting.GetCurve(), DataModel::Objects::kParamValueCurveSquareRoot) << c.label;
        EXPECT_EQ(setting.IsMIDIEnabled(), c.midi) << c.label;
        EXPECT_EQ(setting.IsAutomationEnabled(), c.automation) << c.label;
        EXPECT_EQ(setting.GetType(), c.type) << c.label;
    }
}

TEST(MIDICCSetting, UnknownNamesFallBackAndFail) {
    struct Case {
        const char* curve;
        const char* type;
        bool ok;
        int expectedCurve, expectedType;
    };
    // An unknown curve name falls back to 6, linear, while an unknown type leaves the type
    // unchanged. Case matters: "linear" and "note" are unknown. In the last row the curve is still
    // stored as 12, although the read as a whole fails.
    const Case cases[] = {
        {"linear", "CC", false, 6, 0},
        {"Fast", "CC", false, 6, 0},
        {"Square Root", "Note", true, 4, 2},
        {"Exp3", "note", false, 12, 1}, // an unknown type keeps the one before
    };
    for (const Case& c : cases) {
        CMIDICCSetting setting;
        // Neither start value is a fallback of the other kind: the curve is not linear and the
        // type is not 0, so a reset can be told from a field left alone.
        setting.SetCurve(DataModel::Objects::kParamValueCurveLog3);
        setting.SetType(1);
        const std::string attributes = std::string(R"(version="3" channel="1" number="1" )") +
                                       R"(midiEnabled="1" automationEnabled="1" min="0" max="1" )" +
                                       "curve=\"" + c.curve + "\" type=\"" + c.type + "\"";
        EXPECT_EQ(setting.DeSerialize(Record(attributes)), c.ok) << c.curve;
        EXPECT_EQ(setting.GetCurve(), c.expectedCurve) << c.curve;
        EXPECT_EQ(setting.GetType(), c.expectedType) << c.type;
    }
}

TEST(MIDICCSetting, ChannelsOutsideTheirRangeSwitchTheAssignmentOff) {
    struct Case {
        const char* channel;
        bool ok;
        int expectedChannel;
        bool midi;
    };
    // Valid channels run from -1 to 16. Anything else becomes -1, but the first row shows that -1
    // is itself usable with MIDI on. Resetting the channel alone would therefore leave the
    // assignment active, so MIDI is switched off as well.
    const Case cases[] = {
        {"-1", true, -1, true},   {"0", true, 0, true},     {"16", true, 16, true},
        {"17", false, -1, false}, {"-2", false, -1, false}, {"2147483647", false, -1, false},
    };
    for (const Case& c : cases) {
        CMIDICCSetting setting;
        const std::string attributes = std::string("channel=\"") + c.channel + "\" " +
                                       R"(version="3" number="1" midiEnabled="1" )" +
                                       R"(automationEnabled="1" curve="Linear" min="0" max="1" )" +
                                       R"(type="CC")";
        EXPECT_EQ(setting.DeSerialize(Record(attributes)), c.ok) << c.channel;
        EXPECT_EQ(setting.GetChannel(), c.expectedChannel) << c.channel;
        EXPECT_EQ(setting.IsMIDIEnabled(), c.midi) << c.channel;
    }
}

TEST(MIDICCSetting, RangeEndsThatAreNoFiniteNumberAreRefused) {
    for (const char* text : {"nan", "inf", "-inf"}) {
        CMIDICCSetting setting;
        // Two different ends, neither of them 0, so the checks can tell a kept range from a reset
        // or a swapped one.
        setting.SetMin(2.0);
        setting.SetMax(8.0);
        const std::string attributes = std::string(R"(version="3" channel="1" number="1" )") +
                                       R"(midiEnabled="1" automationEnabled="1" curve="Linear" )" +
                                       "min=\"" + text + "\" max=\"" + text + "\" type=\"CC\"";
        // Each text does parse as a floating-point value, but it is not finite. The read fails and
        // the earlier range of 2 to 8 stays.
        EXPECT_FALSE(setting.DeSerialize(Record(attributes))) << text;
        EXPECT_EQ(setting.GetMin(), 2.0) << text;
        EXPECT_EQ(setting.GetMax(), 8.0) << text;
    }
}

TEST(MIDICCSetting, IncrementalStreamsReadTheNewEntriesWhateverTheVersion) {
    CMIDICCSetting setting;
    setting.SetCurve(DataModel::Objects::kParamValueCurveExp);
    // By its version this record would take "enabled", which is 0 here. MIDI ends up on, so
    // "midiEnabled" was read instead, and the type was read although version 1 has none.
    const CXmlDataObject record = Record(R"(version="1" midiEnabled="1" automationEnabled="1" )"
                                         R"(type="Note" enabled="0")");
    // The result is not checked, because this record leaves out the channel, the number and the
    // range.
    setting.DeSerialize(Testing::CIncrementalView(record));
    EXPECT_TRUE(setting.IsMIDIEnabled());
    EXPECT_TRUE(setting.IsAutomationEnabled());
    EXPECT_EQ(setting.GetType(), 2);
    EXPECT_EQ(setting.GetCurve(), DataModel::Objects::kParamValueCurveExp)
        << "a record that does not mention the curve keeps it";
}

TEST(MIDICCSetting, SettersNotifyOnlyChangesAndCopiesKeepTheirOwnListeners) {
    CMIDICCSetting setting;
    CListen listen(setting);
    setting.SetChannel(4);
    // Setting the same channel again stays silent, and so does the NaN below, so the three setter
    // calls add up to one notification.
    setting.SetChannel(4);
    setting.SetMin(std::nan("")); // unordered: counts as equal, not stored
    EXPECT_EQ(listen.Count(), 1);
    EXPECT_EQ(setting.GetMin(), 0.0);

    CMIDICCSetting other;
    Fill(other);
    setting = other;
    ExpectFilled(setting);
    EXPECT_EQ(listen.Count(), 1); // assignment is silent
    setting.SetNumber(1);
    EXPECT_EQ(listen.Count(), 2); // ... and keeps the listeners

    // A copy-constructed setting takes the fields but not the listeners: changing its number
    // leaves this count at 2.
    CMIDICCSetting copy(setting);
    copy.SetNumber(2);
    EXPECT_EQ(listen.Count(), 2);
    // Copying through the interface carries the fields over too, and gives the original's number
    // 1, not the copy's 2.
    const CMIDICCSetting throughInterface(static_cast<const IMIDICCSetting&>(setting));
    EXPECT_EQ(throughInterface.GetNumber(), 1);
}

// The state reader replaces the record while the audio thread reads it: every reading is one of
// the two records as stored, never fields of both (ThreadSanitizer also watches the fields).
TEST(MIDICCSetting, AReaderOnAnotherThreadSeesOnlyWholeRecords) {
    const CXmlDataObject first = Record(R"(version="3" channel="3" number="10" midiEnabled="1" )"
                                        R"(automationEnabled="1" curve="Exp" min="0.1" max="0.9" )"
                                        R"(type="CC")");
    // Differs from the first record in every field the reader compares, so a mixture of both would
    // match neither.
    const CXmlDataObject second = Record(R"(version="3" channel="9" number="100" midiEnabled="0" )"
                                         R"(automationEnabled="0" curve="Log" min="-2" max="7" )"
                                         R"(type="Note")");
    CMIDICCSetting setting;
    // Stored before the reader starts, so the reader never meets the default values, which would
    // count as torn.
    ASSERT_TRUE(setting.DeSerialize(first));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, readings{0};
    std::thread reader([&] {
        while (!done.load()) {
            // One call takes the whole record. Separate getters could each see a different record,
            // even if every single read were correct.
            const SMIDICCRecord r = setting.GetRecord();
            const bool isFirst = r.channel == 3 && r.number == 10 && r.midiEnabled &&
                                 r.automationEnabled && r.min == 0.1 && r.max == 0.9 && r.type == 0;
            const bool isSecond = r.channel == 9 && r.number == 100 && !r.midiEnabled &&
                                  !r.automationEnabled && r.min == -2.0 && r.max == 7.0 &&
                                  r.type == 2;
            torn += isFirst || isSecond ? 0 : 1;
            ++readings;
        }
    });
    // Runs for at least 2000 replacements and then on until 1000 readings were made, so the test
    // cannot pass merely because the reader started late. Step 0 stores the second record, which
    // means that each step changes the fields.
    for (int i = 0; i < 2000 || readings.load() < 1000; ++i)
        ASSERT_TRUE(setting.DeSerialize(i % 2 ? first : second));
    // Must come before the join, as the reader leaves its loop only when it sees this flag.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0) << "of " << readings.load() << " readings";
}

TEST(MIDICCSetting, ValuesWithoutANameAreNotWritten) {
    CMIDICCSetting setting;
    // One past the last curve, 12, so it has no name. Serialize reports failure and leaves "curve"
    // out, but it still writes the other entries, as "max" shows.
    setting.SetCurve(static_cast<EParamValueCurve>(13));
    CXmlDataObject document("r", CXmlDataObject::kAttributeMode);
    EXPECT_FALSE(setting.Serialize(document));
    EXPECT_FALSE(document.HasValue("curve"));
    EXPECT_TRUE(document.HasValue("max"));
    setting.SetCurve(DataModel::Objects::kParamValueCurveLinear);
    setting.SetType(3);
    EXPECT_FALSE(setting.Serialize(document));
}

// Which entries each generation reads: "enabled" up to version 2, "midiEnabled" and
// "automationEnabled" from version 3, "type" from version 2; an incremental stream reads the new
// entries whatever the version says. Every record holds all of them, with values that tell which
// was read.
TEST(MIDICCSetting, EachGenerationReadsItsOwnEntries) {
    struct Case {
        const char* version; // nullptr: no "version" entry
        bool incremental;
        bool ok, midi, automation;
        int type;
    };
    // With version 2, "enabled" is 0, so MIDI is off, and automation stays on as an input's
    // default. With version 3 the two new entries turn both around. Version 0 reads like version
    // 1. Without a version the read fails on either kind of stream, though the fields are still
    // filled.
    const Case cases[] = {
        {nullptr, false, false, false, true, 0}, {"0", false, true, false, true, 0},
        {"1", false, true, false, true, 0},      {"2", false, true, false, true, 2},
        {"3", false, true, true, false, 2},      {nullptr, true, false, true, false, 2},
        {"0", true, true, true, false, 2},       {"2", true, true, true, false, 2},
        {"3", true, true, true, false, 2},
    };
    for (const Case& c : cases) {
        std::string attributes = R"(channel="3" number="9" curve="Exp" min="1" max="2" )"
                                 R"(enabled="0" midiEnabled="1" automationEnabled="0" type="Note")";
        // A null version leaves the entry out altogether, which is not the same as version 0: that
        // one reads successfully.
        if (c.version)
            attributes += std::string(" version=\"") + c.version + "\"";
        const std::string label =
            std::string(c.version ? c.version : "none") + (c.incremental ? " incremental" : "");
        CInputMIDICCSetting setting; // automation on by default, as old records read it
        const CXmlDataObject record = Record(attributes);
        const bool ok = c.incremental ? setting.DeSerialize(Testing::CIncrementalView(record))
                                      : setting.DeSerialize(record);
        EXPECT_EQ(ok, c.ok) << label;
        EXPECT_EQ(setting.IsMIDIEnabled(), c.midi) << label;
        EXPECT_EQ(setting.IsAutomationEnabled(), c.automation) << label;
        EXPECT_EQ(setting.GetType(), c.type) << label;
        // These entries exist in every generation, so they must be read in each case, including
        // the two that report failure.
        EXPECT_EQ(setting.GetNumber(), 9) << label;
        EXPECT_EQ(setting.GetCurve(), DataModel::Objects::kParamValueCurveExp) << label;
        EXPECT_EQ(setting.GetMax(), 2.0) << label;
    }
}

TEST(MIDICCSetting, ResponseListsLabelEveryCurve) {
    const char* const labels[] = {"Fast 5", "Fast 4", "Fast 3", "Fast 2", "Fast 1",
                                  "Fast",   "Linear", "Slow",   "Slow 1", "Slow 2",
                                  "Slow 3", "Slow 4", "Slow 5"};
    for (int k = 0; k < 13; ++k) {
        EXPECT_STREQ(GetParamValueCurveLabel(static_cast<EParamValueCurve>(k)), labels[k]) << k;
        EXPECT_STREQ(GetParamValueCurveItemLabel(k, false), labels[k]) << k;
        // The reversed list counts from the other end: item 0 is "Slow 5" and item 12 is "Fast 5",
        // while item 6 is "Linear" in both directions.
        EXPECT_STREQ(GetParamValueCurveItemLabel(k, true), labels[12 - k]) << k;
    }
    // Indexes on both sides of the table give null. The reversed list needs the check as well,
    // because 13 would turn into -1 and -1 into 13.
    for (int outside : {-1, 13, 1000}) {
        EXPECT_EQ(GetParamValueCurveLabel(static_cast<EParamValueCurve>(outside)), nullptr);
        EXPECT_EQ(GetParamValueCurveItemLabel(outside, false), nullptr);
        EXPECT_EQ(GetParamValueCurveItemLabel(outside, true), nullptr);
    }
}

TEST(MIDIActionTriggerSetting, RoundTripsWithItsTypeByName) {
    CMIDIActionTriggerSetting written;
    written.SetType(1);
    written.SetChannel(16);
    written.SetNumber(127);
    written.SetMIDIEnabled(true);
    CXmlDataObject document("r", CXmlDataObject::kAttributeMode);
    ASSERT_TRUE(written.Serialize(document));
    // Trigger records have a single generation, so no version is written and none is needed to
    // read them.
    EXPECT_FALSE(document.HasValue("version"));

    CMIDIActionTriggerSetting read;
    CListen listen(read);
    EXPECT_TRUE(read.DeSerialize(document));
    EXPECT_EQ(read.GetType(), 1);
    EXPECT_EQ(read.GetChannel(), 16);
    EXPECT_EQ(read.GetNumber(), 127);
    EXPECT_TRUE(read.IsMIDIEnabled());
    EXPECT_EQ(listen.Count(), 1);
    EXPECT_TRUE(read.DeSerialize(document));
    EXPECT_EQ(listen.Count(), 1) << "reading the same record again changes nothing";
    char* type = nullptr;
    // ReadString hands over an allocated array, which the test frees once it has compared the
    // text.
    ASSERT_TRUE(document.ReadString("type", type));
    EXPECT_STREQ(type, "NoteOn");
    delete[] type;

    // Triggers have names for types 0 and 1 only. Type 2, which a controller setting writes as
    // "Note", makes this Serialize fail.
    read.SetType(2);
    EXPECT_FALSE(read.Serialize(document)) << "a type without a name is not written";
}

TEST(MIDIActionTriggerSetting, UnknownTypesAndChannelsOutsideTheirRangeFail) {
    struct Case {
        const char* channel;
        const char* type;
        bool ok;
        int expectedChannel, expectedType;
        bool midi;
    };
    // "Note" is a valid name for controller settings but unknown here, so type 1 stays and the
    // read fails. A bad channel does not stop the rest of the read: with channel 17 the type still
    // changes to 0, while the channel becomes -1 and MIDI goes off.
    const Case cases[] = {
        {"5", "CC", true, 5, 0, true},     {"5", "NoteOn", true, 5, 1, true},
        {"5", "Note", false, 5, 1, true},  {"5", "noteon", false, 5, 1, true},
        {"17", "CC", false, -1, 0, false}, {"-2", "NoteOn", false, -1, 1, false},
    };
    for (const Case& c : cases) {
        CMIDIActionTriggerSetting setting;
        setting.SetType(1); // an unknown name keeps the type as it was
        const std::string attributes = std::string("channel=\"") + c.channel + "\" type=\"" +
                                       c.type + "\" number=\"3\" midiEnabled=\"1\"";
        EXPECT_EQ(setting.DeSerialize(Record(attributes)), c.ok) << attributes;
        EXPECT_EQ(setting.GetChannel(), c.expectedChannel) << attributes;
        EXPECT_EQ(setting.GetType(), c.expectedType) << attributes;
        EXPECT_EQ(setting.IsMIDIEnabled(), c.midi) << attributes;
    }
}

// Damaged records (entries missing, moved or doubled, names outside the tables, numbers of any
// size) read without a fault, and whatever a read keeps stays within the ranges that the MIDI
// handler and the editors rely on.
TEST(MIDICCSetting, DamagedRecordsReadIntoValuesInRange) {
    CInputMIDICCSetting assignment;
    Fill(assignment);
    Testing::ForEachMutatedRecord(
        assignment, "r", 3, Testing::CFuzzBudget(800, std::chrono::milliseconds(1500)),
        [](const Serialization::IReadDataStream& record, const std::string& text) {
            // Each record is read into a fresh setting, so a value left by an earlier record can
            // neither hide a bad one nor be blamed for it.
            CInputMIDICCSetting read;
            // The result is ignored on purpose, since a damaged record may still be readable. What
            // counts is that the fields are in range after a failed read as well as after a
            // successful one.
            read.DeSerialize(record);
            // The bounds follow the tables: 13 curves from 0 to 12, three types from 0 to 2, and
            // channels from -1 to 16.
            const SMIDICCRecord r = read.GetRecord();
            EXPECT_TRUE(r.channel >= -1 && r.channel <= 16) << text;
            EXPECT_TRUE(r.curve >= 0 && r.curve <= 12) << text;
            EXPECT_TRUE(r.type >= 0 && r.type <= 2) << text;
            EXPECT_TRUE(std::isfinite(r.min) && std::isfinite(r.max)) << text;
        });
    CMIDIActionTriggerSetting trigger;
    // The trigger is filled with valid values first, so the mutations start from a complete record
    // that reads without failure.
    trigger.SetType(1);
    trigger.SetChannel(9);
    trigger.SetNumber(100);
    trigger.SetMIDIEnabled(true);
    Testing::ForEachMutatedRecord(
        trigger, "r", 3, Testing::CFuzzBudget(400, std::chrono::milliseconds(800)),
        [](const Serialization::IReadDataStream& record, const std::string& text) {
            CMIDIActionTriggerSetting read;
            read.DeSerialize(record);
            EXPECT_TRUE(read.GetChannel() >= -1 && read.GetChannel() <= 16) << text;
            // The upper bound is 1 here, not 2, because a trigger knows only "CC" and "NoteOn".
            EXPECT_TRUE(read.GetType() >= 0 && read.GetType() <= 1) << text;
        });
}
