// Writing and reading a plug-in state sized document (about 60 values: parameters, settings, a
// few texts and two nested objects) through the XML data object, against a reference in the same
// run: the same document built and read with tinyxml2 directly. The ratio is the cost of the data
// stream layer (entry replacement, number formatting at full precision, parsing on request).

#include "serialization/xml/XmlDataObject.h"
#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Tovik::Serialization;

namespace {

constexpr int kParameters = 40;
constexpr int kSettings = 10;
constexpr int kFlags = 4;
constexpr int kNestedValues = 3;
// 40 + 10 + 4 + 2 texts + 2 nested objects of 3 values each.
constexpr int kValues = kParameters + kSettings + kFlags + 2 + 2 * kNestedValues;

// The attribute names, built once as strings so that the loops only take c_str() pointers from
// them. Fill appends the index to the prefix: "param" with a count of 40 gives "param0" to
// "param39".
struct CNames {
    CNames() {
        Fill(parameters, "param", kParameters);
        Fill(settings, "setting", kSettings);
        Fill(flags, "flag", kFlags);
        Fill(nested, "v", kNestedValues);
    }
    static void Fill(std::vector<std::string>& names, const char* prefix, int count) {
        for (int i = 0; i < count; ++i) {
            std::string name(prefix);
            name += std::to_string(i);
            names.push_back(std::move(name));
        }
    }
    std::vector<std::string> parameters, settings, flags, nested;
};

// Built on the first call and kept until the program ends, so references and c_str() pointers
// taken from it stay valid throughout a run.
const CNames& Names() {
    static const CNames names;
    return names;
}

// The added third gives values without a short decimal form: 0.333... for i = 0, 0.433... for i =
// 1. Text that reads back to the same double needs up to 17 significant digits.
double ParameterValue(int i) {
    return 0.1 * i + 1.0 / 3.0;
}

class CNested : public virtual ISerializable {
public:
    // The call stands to the left of && ok, so a failed write does not short-circuit the later
    // ones: all three values are attempted, and the result is false if one failed. DeSerialize and
    // CState combine their results the same way.
    bool Serialize(IWriteDataStream& stream) const override {
        bool ok = true;
        for (int i = 0; i < kNestedValues; ++i)
            ok = stream.WriteDouble(Names().nested[i].c_str(), values[i]) && ok;
        return ok;
    }
    bool DeSerialize(const IReadDataStream& stream) override {
        bool ok = true;
        for (int i = 0; i < kNestedValues; ++i)
            ok = stream.ReadDouble(Names().nested[i].c_str(), values[i]) && ok;
        return ok;
    }
    double values[kNestedValues] = {0.25, -1.5, 1e-3};
};

// The document's 62 values with their defaults. Serialize and DeSerialize pair up by name and
// type, and the tinyxml2 benchmarks repeat the same names field by field, so a value added here
// belongs in those loops and in kValues too, or the ratio compares unequal work.
class CState : public virtual ISerializable {
public:
    CState() {
        for (int i = 0; i < kParameters; ++i)
            parameters[i] = ParameterValue(i);
        for (int i = 0; i < kSettings; ++i)
            settings[i] = i * 7;
    }

    bool Serialize(IWriteDataStream& stream) const override {
        const CNames& names = Names();
        bool ok = true;
        for (int i = 0; i < kParameters; ++i)
            ok = stream.WriteDouble(names.parameters[i].c_str(), parameters[i]) && ok;
        for (int i = 0; i < kSettings; ++i)
            ok = stream.WriteInt(names.settings[i].c_str(), settings[i]) && ok;
        for (int i = 0; i < kFlags; ++i)
            ok = stream.WriteBool(names.flags[i].c_str(), flags[i]) && ok;
        ok = stream.WriteString("skin", skin.c_str()) && ok;
        ok = stream.WriteString("presetName", presetName.c_str()) && ok;
        // Both nested objects use the names v0 to v2; the object names midi and view tell them
        // apart.
        ok = stream.WriteObject("midi", midi) && ok;
        return stream.WriteObject("view", view) && ok;
    }

    bool DeSerialize(const IReadDataStream& stream) override {
        const CNames& names = Names();
        bool ok = true;
        for (int i = 0; i < kParameters; ++i)
            ok = stream.ReadDouble(names.parameters[i].c_str(), parameters[i]) && ok;
        for (int i = 0; i < kSettings; ++i)
            ok = stream.ReadInt(names.settings[i].c_str(), settings[i]) && ok;
        for (int i = 0; i < kFlags; ++i)
            ok = stream.ReadBool(names.flags[i].c_str(), flags[i]) && ok;
        ok = ReadText(stream, "skin", skin) && ok;
        ok = ReadText(stream, "presetName", presetName) && ok;
        ok = stream.ReadObject("midi", midi) && ok;
        return stream.ReadObject("view", view) && ok;
    }

    double parameters[kParameters];
    int settings[kSettings];
    bool flags[kFlags] = {true, false, true, false};
    std::string skin = "Default Skin/skin.xml";
    // The ampersand and the quotes cannot stand unescaped in a double-quoted XML attribute, so
    // this text brings entity handling into the measured work.
    std::string presetName = "Slow & \"Deep\" Sweep";
    CNested midi, view;

private:
    // ReadString hands over an array that the caller owns and frees with delete[]. The assignment
    // copies the characters first, so the array can go at once. When the read fails, text keeps
    // its earlier value and nothing is freed.
    static bool ReadText(const IReadDataStream& stream, const char* name, std::string& text) {
        char* value = nullptr;
        if (!stream.ReadString(name, value))
            return false;
        text = value;
        delete[] value;
        return true;
    }
};

// The input of both read benchmarks. Writing it through the data object once, before their timed
// loops, makes both parse identical text.
std::string StateText() {
    CXmlDataObject document("Preset", CXmlBaseDataObject::kAttributeMode);
    CState().Serialize(document);
    char* text = nullptr;
    document.ToString(text);
    std::string result(text);
    delete[] text;
    return result;
}

void BM_WriteState_XmlDataObject(benchmark::State& state) {
    const CState plugin;
    for (auto _ : state) {
        // A new document for each iteration: its construction and destruction are part of the
        // measured cost, and no attributes carry over from the previous pass.
        CXmlDataObject document("Preset", CXmlBaseDataObject::kAttributeMode);
        plugin.Serialize(document);
        char* text = nullptr;
        document.ToString(text);
        benchmark::DoNotOptimize(text);
        delete[] text;
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_WriteState_XmlDataObject);

// Reference: the same document built with tinyxml2 alone (its own number format, 17 digits).
void BM_WriteState_Tinyxml2Reference(benchmark::State& state) {
    const CState plugin;
    const CNames& names = Names();
    for (auto _ : state) {
        // The first argument turns entity processing on, so presetName is escaped when printed.
        // The document owns the elements it creates and frees them at the end of the iteration.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        document.InsertEndChild(document.NewDeclaration());
        tinyxml2::XMLElement* root = document.NewElement("Preset");
        document.InsertEndChild(root);
        for (int i = 0; i < kParameters; ++i)
            root->SetAttribute(names.parameters[i].c_str(), plugin.parameters[i]);
        for (int i = 0; i < kSettings; ++i)
            root->SetAttribute(names.settings[i].c_str(), plugin.settings[i]);
        // Passing an int selects the overload that writes 1 or 0; the bool overload would write
        // true or false by default. QueryBoolAttribute accepts either form.
        for (int i = 0; i < kFlags; ++i)
            root->SetAttribute(names.flags[i].c_str(), plugin.flags[i] ? 1 : 0);
        root->SetAttribute("skin", plugin.skin.c_str());
        root->SetAttribute("presetName", plugin.presetName.c_str());
        for (const CNested* nested : {&plugin.midi, &plugin.view}) {
            tinyxml2::XMLElement* child =
                document.NewElement(nested == &plugin.midi ? "midi" : "view");
            for (int i = 0; i < kNestedValues; ++i)
                child->SetAttribute(names.nested[i].c_str(), nested->values[i]);
            root->InsertEndChild(child);
        }
        // Without a file the printer collects the text in memory, in compact form. CStrSize counts
        // the terminating zero, so the copy is a complete C string; allocating and freeing it
        // matches the array that ToString returns in the other benchmark.
        tinyxml2::XMLPrinter printer(nullptr, true);
        document.Print(&printer);
        char* text = new char[static_cast<std::size_t>(printer.CStrSize())];
        std::memcpy(text, printer.CStr(), static_cast<std::size_t>(printer.CStrSize()));
        benchmark::DoNotOptimize(text);
        delete[] text;
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_WriteState_Tinyxml2Reference);

void BM_ReadState_XmlDataObject(benchmark::State& state) {
    const std::string text = StateText();
    // Kept across iterations, so each pass overwrites the same fields and the construction of the
    // state is not timed.
    CState plugin;
    for (auto _ : state) {
        CXmlDataObject document("Preset", CXmlBaseDataObject::kAttributeMode);
        document.Parse(text.c_str());
        benchmark::DoNotOptimize(plugin.DeSerialize(document));
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReadState_XmlDataObject);

// Reference: the same text parsed and queried with tinyxml2 alone.
void BM_ReadState_Tinyxml2Reference(benchmark::State& state) {
    const std::string text = StateText();
    const CNames& names = Names();
    CState plugin;
    for (auto _ : state) {
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        document.Parse(text.c_str());
        const tinyxml2::XMLElement* root = document.RootElement();
        // The query calls convert the attribute text to numbers here, so parsing the document
        // alone would not cover the cost of reading. A name that is absent leaves its field
        // unchanged.
        for (int i = 0; i < kParameters; ++i)
            root->QueryDoubleAttribute(names.parameters[i].c_str(), &plugin.parameters[i]);
        for (int i = 0; i < kSettings; ++i)
            root->QueryIntAttribute(names.settings[i].c_str(), &plugin.settings[i]);
        for (int i = 0; i < kFlags; ++i)
            root->QueryBoolAttribute(names.flags[i].c_str(), &plugin.flags[i]);
        plugin.skin = root->Attribute("skin");
        plugin.presetName = root->Attribute("presetName");
        // The address decides the element name: &plugin.midi selects "midi", the other pointer
        // "view". Each child is looked up once, then its three values are read from it.
        for (CNested* nested : {&plugin.midi, &plugin.view}) {
            const tinyxml2::XMLElement* child =
                root->FirstChildElement(nested == &plugin.midi ? "midi" : "view");
            for (int i = 0; i < kNestedValues; ++i)
                child->QueryDoubleAttribute(names.nested[i].c_str(), &nested->values[i]);
        }
        benchmark::DoNotOptimize(plugin.parameters[0]);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_ReadState_Tinyxml2Reference);

} // namespace
