/*
 * Finds out from a skin's XML which switches must be on or off for a parameter's control not to be
 * dimmed, and puts that into words. ReadFile and ReadElement call each other to walk the skin and
 * its includes, gathering three maps in SSkinFacts. ReadModeConditions joins the maps, from
 * control to linked formula parameter to formula, only once the walk is over, so a link may come
 * before its formula. ConditionsText then words one list of conditions.
 */
#include "tovik-host/ModeConditions.h"

#include "tovik-host/ParameterView.h"

#include <tinyxml2.h>

#include <filesystem>
#include <regex>
#include <set>

namespace Tovik::Host {

namespace {

namespace fs = std::filesystem;

// What the skin's files say, gathered over every file it includes.
struct SSkinFacts {
    std::map<std::string, int> controls;              // control name -> parameter number
    std::map<std::string, std::string> formulas;      // formula parameter -> formula
    std::map<std::string, std::string> linkedFormula; // control name -> formula parameter
};

// "dsp.input17" -> 17; -1 for anything else.
int ParameterNumber(const char* paramId) {
    static const std::regex kInput("dsp\\.input([0-9]+)");
    std::cmatch match;
    if (!paramId || !std::regex_match(paramId, match, kInput))
        return -1;
    return std::stoi(match[1].str());
}

void ReadElement(const tinyxml2::XMLElement& element, const fs::path& folder, SSkinFacts& facts,
                 std::set<fs::path>& seen);

void ReadFile(const fs::path& file, SSkinFacts& facts, std::set<fs::path>& seen) {
    std::error_code error;
    // The canonical path makes two spellings of a file count as one. It is marked as seen before
    // parsing, so files that include each other end here instead of recursing forever.
    const fs::path canonical = fs::weakly_canonical(file, error);
    if (error || !seen.insert(canonical).second)
        return;
    tinyxml2::XMLDocument document;
    // A file that cannot be read or parsed adds nothing, and the walk goes on with the rest.
    if (document.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS || !document.RootElement())
        return;
    ReadElement(*document.RootElement(), file.parent_path(), facts, seen);
}

void ReadElement(const tinyxml2::XMLElement& element, const fs::path& folder, SSkinFacts& facts,
                 std::set<fs::path>& seen) {
    const std::string_view tag = element.Name();
    if (tag == "INCLUDE") {
        if (const char* file = element.Attribute("file"))
            ReadFile(folder / file, facts, seen);
    } else if (tag == "FORMULA_PARAM") {
        const char* id = element.Attribute("id");
        const char* formula = element.Attribute("formula");
        // A later formula with the same id replaces the earlier one, while controls and links keep
        // the first.
        if (id && formula)
            facts.formulas[id] = formula;
    } else if (tag == "PARAM_LINK" || tag == "PARAM_MULTI_LINK") {
        const char* from = element.Attribute("from");
        const std::string to = element.Attribute("to") ? element.Attribute("to") : "";
        // Splits at semicolons: "a.opacity;b.enabled" has at = 0, end = 9, then at = 10, end = 19,
        // and at = 20 ends the loop. Without a semicolon, end is the length.
        for (std::size_t at = 0; from && at <= to.size();) {
            const std::size_t end = std::min(to.find(';', at), to.size());
            const std::string target = to.substr(at, end - at);
            // The last dot counts, so "page.knob.opacity" belongs to the control "page.knob".
            const std::size_t dot = target.rfind('.');
            if (dot != std::string::npos) {
                const std::string property = target.substr(dot + 1);
                if (property == "opacity" || property == "enabled")
                    facts.linkedFormula.emplace(target.substr(0, dot), from);
            }
            at = end + 1;
        }
    }
    const int parameter = ParameterNumber(element.Attribute("param_id"));
    if (parameter >= 0) {
        for (const char* name : {element.Attribute("ctl"), element.Attribute("id")}) {
            if (name)
                facts.controls.emplace(name, parameter);
        }
    }
    for (const tinyxml2::XMLElement* child = element.FirstChildElement(); child;
         child = child->NextSiblingElement())
        ReadElement(*child, folder, facts, seen);
}

// The switches a dimming formula multiplies, in its order: "(1-(dsp.inputN>0.5))" wants N off,
// "(dsp.inputN>0.5)" wants it on.
std::vector<SModeCondition> ConditionsOf(const std::string& formula) {
    // The longer form takes in its inner parentheses, so that switch is not found a second time as
    // on: "(1-(dsp.input3>0.5))*(dsp.input7>0.5)" gives 3 off and 7 on.
    static const std::regex kSwitch(
        "\\(1-\\(dsp\\.input([0-9]+)>0\\.5\\)\\)|\\(dsp\\.input([0-9]+)>0\\.5\\)");
    std::vector<SModeCondition> conditions;
    for (auto it = std::sregex_iterator(formula.begin(), formula.end(), kSwitch);
         it != std::sregex_iterator(); ++it) {
        const bool off = (*it)[1].matched;
        conditions.push_back({std::stoi((*it)[off ? 1 : 2].str()), !off});
    }
    return conditions;
}

} // namespace

std::map<int, std::vector<SModeCondition>> ReadModeConditions(const std::string& skinFile) {
    SSkinFacts facts;
    std::set<fs::path> seen;
    ReadFile(skinFile, facts, seen);
    std::map<int, std::vector<SModeCondition>> conditions;
    for (const auto& [control, parameter] : facts.controls) {
        const auto link = facts.linkedFormula.find(control);
        // Controls come in name order; the first with usable conditions decides for its parameter,
        // and later ones are skipped.
        if (link == facts.linkedFormula.end() || conditions.count(parameter))
            continue;
        const auto formula = facts.formulas.find(link->second);
        if (formula == facts.formulas.end())
            continue;
        std::vector<SModeCondition> found = ConditionsOf(formula->second);
        if (!found.empty())
            conditions[parameter] = std::move(found);
    }
    return conditions;
}

std::string ConditionsText(const std::vector<SModeCondition>& conditions,
                           const std::vector<SParameterView>& views) {
    std::vector<std::string> parts;
    for (const SModeCondition& condition : conditions) {
        if (condition.parameter < 0 || condition.parameter >= static_cast<int>(views.size()))
            continue;
        const SParameterView& view = views[condition.parameter];
        std::string state = condition.on ? "above 0.5" : "at most 0.5";
        // A parameter with two named entries is worded by them, the first for off and the second
        // for on; others keep the 0.5 threshold.
        if (!view.isNumber && view.entries.size() == 2)
            state = view.entries[condition.on ? 1 : 0].text;
        parts.push_back(view.name + " is " + state);
    }
    std::string text;
    // Three parts join as "A, B and C", two as "A and B"; no parts give an empty text.
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

} // namespace Tovik::Host
