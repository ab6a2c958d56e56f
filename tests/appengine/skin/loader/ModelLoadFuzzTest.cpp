/*
 * Feeds random model documents to the loader and checks that each load ends in time and that a
 * refusal is explained in the log. The generator builds a document from known tags and attributes
 * with odd values, and the test then mutates some of these texts. Each document is loaded into a
 * fresh fixture, so no state passes from one round to the next except the random sequence and the
 * failure count.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;
using Tovik::Testing::CFuzzBudget;
using Tovik::Testing::CMutator;

namespace {

// Generated model documents: the elements the loader builds, each with attributes drawn from
// valid, malformed and hostile values.
class CDocumentGenerator {
public:
    // The engine is held by reference, so its owner must outlive the generator. In the test the
    // mutator is declared first for this reason.
    explicit CDocumentGenerator(std::mt19937& random)
        : m_random(random) {}

    std::string Make() {
        std::string document =
            "<MODEL" +
            Attributes({"id", "refresh_time_ms", "script_jit_enabled", "p0_refresh_time"}) + ">";
        // The required ids match those Element can produce, p0, a0 and s0, including names below
        // them. A pre-parsed load thus has something to build instead of filtering every object
        // out.
        document += "<REQUIRED_OBJECTS object_ids='alive;p0.enum_values;p0.value_format;"
                    "p0.min;a0.enabled;a0.refresh_time_ms;s0'/>";
        const int count = Pick(12) + 1;
        for (int i = 0; i < count; ++i)
            document += Element(i);
        return document + "</MODEL>";
    }

private:
    // Gives 0 to count - 1. The count must be at least 1, since an empty range is not valid for
    // the distribution.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    // Two of the eight draws give oversized input and the other six take a table entry. The entry
    // with its own single quotes closes the attribute early, because Attributes wraps values in
    // the same quotes, so it also yields malformed XML.
    std::string Value() {
        static const std::vector<std::string> values = {
            "0",        "1",       "-1",     "10",        "true",     "false", "enumeration",
            "boolean",  "integer", ".2",     "5s",        ".1f%s%n",  "99999", "",
            "nan",      "inf",     "-inf",   "1/0",       "1e308*10", "((",    "p0",
            "s0",       "a;b;c",   "Off;On", "*.wav;*.*", "always",   "never", "{nope}",
            "'quoted'", "OpenUrl", "p*",     "*"};
        switch (Pick(8)) {
        case 0:
            // A single run of 20000 to 39999 characters, to strain fixed buffers and length
            // limits.
            return std::string(20000 + Pick(20000), 'x');
        case 1: {
            std::string list = "v";
            // Counts down, so a draw of 3 gives "v;v3;v2;v1", and a draw of 0 leaves the single
            // item "v".
            for (int i = Pick(3000); i > 0; --i)
                list += ";v" + std::to_string(i);
            return list;
        }
        default:
            return values[Pick(static_cast<int>(values.size()))];
        }
    }

    std::string Attributes(const std::vector<std::string>& names) {
        std::string text;
        // Each name is kept in two draws out of three, so attributes that belong together often
        // arrive incomplete.
        for (const std::string& name : names)
            if (Pick(3) != 0)
                text += " " + name + "='" + Value() + "'";
        return text;
    }

    // The attributes are not matched to the tag: any element may get any name from the two lists,
    // so handlers also meet attributes meant for others.
    std::string Element(int index) {
        static const std::vector<std::string> common = {"name",
                                                        "comment",
                                                        "locked",
                                                        "lock_context",
                                                        "persistence_context",
                                                        "min",
                                                        "max",
                                                        "default",
                                                        "type",
                                                        "enum_values",
                                                        "unit",
                                                        "persistent",
                                                        "exposed",
                                                        "value_format",
                                                        "significant_digits",
                                                        "enabled",
                                                        "clip_value",
                                                        "case_sensitive",
                                                        "load_file_types",
                                                        "wav_file_loader",
                                                        "enum_values.name",
                                                        "a.b.c.d.e.f.g.enabled.name",
                                                        "value_format.comment"};
        static const std::vector<std::string> tags = {"PARAM",
                                                      "STRING",
                                                      "PROPERTY",
                                                      "PARAM_ANIMATOR",
                                                      "PERSISTENT_PARAMS",
                                                      "PERSISTENT_OBJECTS",
                                                      "EXPOSED_OBJECTS",
                                                      "PARAM_LINK",
                                                      "GROUP",
                                                      "SCRIPT",
                                                      "SCRIPT_OBJECT_CLASS",
                                                      "TIMER",
                                                      "FUNCTION_INVOKE_ACTION",
                                                      "PARAM_SELECTOR",
                                                      "CONST_PARAM_SELECTOR",
                                                      "STRING_SELECTOR",
                                                      "CONST_PROPERTY_SELECTOR"};
        const std::string tag = tags[Pick(static_cast<int>(tags.size()))];
        std::string id;
        // One element in six has no id at all.
        if (Pick(6) != 0) {
            const char prefix = tag == "STRING" ? 's' : tag == "PARAM_ANIMATOR" ? 'a' : 'p';
            // The remainder makes ids collide on purpose: elements 0, 3, 6 and 9 all get number 0,
            // so two PARAM elements among them both claim p0. It also lets references such as p0
            // find a target.
            id = " id='" + std::string(1, prefix) + std::to_string(index % 3) + "'";
        }
        std::vector<std::string> names = common;
        names.insert(names.end(),
                     {"param_id", "duration_ms", "refresh_time_ms", "param_ids", "object_ids",
                      "from", "to", "string_ids", "object_aliases", "weak_link", "function",
                      "arg_url", "src", "script", "preprocess", "object_id", "class_name",
                      "selected_index.max", "is_target_valid.name"});
        return "<" + tag + id + Attributes(names) + "/>";
    }

    std::mt19937& m_random;
};

} // namespace

TEST(ModelLoadFuzz, GeneratedAndMutatedDocumentsLoadCleanly) {
    CMutator mutator;
    CDocumentGenerator generator(mutator.GetRandom());
    int failures = 0;
    for (CFuzzBudget budget(400); budget.Next();) {
        std::string document = generator.Make();
        // Every third document is damaged after generation, which can break the XML structure
        // itself and not only the values.
        if (budget.GetCount() % 3 == 0)
            document = mutator.MutateRepeatedly(document, 2);
        // The factory is declared after the fixture and so is destroyed before the log, reader and
        // model it points to.
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        const auto start = std::chrono::steady_clock::now();
        // Odd counts ask for the pre-parse pass and even ones build directly. Counts divisible by
        // three can be odd or even, so mutated documents can meet both ways.
        const bool loaded =
            factory.ParseModel(f.documents.Write("m.xml", document).c_str(), budget.GetCount() % 2);
        // The measured time includes writing the document to disk.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        if (!loaded) {
            ++failures;
            // Every refused document says why.
            EXPECT_FALSE(f.Messages(0).empty()) << document.substr(0, 2000);
        }
    }
    // Without a single refusal the check on error messages above would never have run, so the test
    // would pass without testing it.
    EXPECT_GT(failures, 0);
}
