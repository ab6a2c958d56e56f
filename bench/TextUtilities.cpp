// Attribute lookup and number text conversion: the framework's helpers against plain standard
// library references measured in the same run.

#include "core/CharString.h"
#include "core/text/NamedAttributes.h"
#include "core/text/StringUtils.h"
#include "system/ScopedCLocale.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Times named attribute lookup, text to number parsing and number formatting through the
// framework, with standard library counterparts for lookup, double parsing and double formatting.
// Each function builds its data before the state loop, so setup stays out of the measured time,
// and then passes results to DoNotOptimize so the compiler cannot drop the work. Item counts are
// set after the loop, which turns the totals into a rate per lookup or per number. The functions
// share only constant tables, so they can run in any order.
constexpr int kAttributes = 50;

// Yields "attribute_name_0" to "attribute_name_49". The names share a 15-character prefix and
// differ only in their last one or two characters, so comparing two of them has to read nearly to
// the end.
std::vector<std::string> AttributeNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kAttributes; ++i)
        names.push_back("attribute_name_" + std::to_string(i));
    return names;
}

// One lookup of every attribute of a 50-attribute bag per iteration.
void BM_GetAttribute_NamedAttributes(benchmark::State& state) {
    const std::vector<std::string> names = AttributeNames();
    Tovik::Containers::CNamedAttributes bag;
    for (const std::string& name : names)
        bag.SetAttribute(name.c_str(), "value");
    for (auto _ : state) {
        for (const std::string& name : names)
            benchmark::DoNotOptimize(bag.GetAttribute(name.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * kAttributes);
}
BENCHMARK(BM_GetAttribute_NamedAttributes);

// Reference: std::unordered_map with std::hash, looked up by a C string without a copy.
void BM_GetAttribute_StdUnorderedMapReference(benchmark::State& state) {
    struct Hash {
        using is_transparent = void;
        // Together with is_transparent and equal_to<>, this lets find take a string_view; without
        // them a std::string would have to be built for each lookup.
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    const std::vector<std::string> names = AttributeNames();
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> map;
    for (const std::string& name : names)
        map.emplace(name, "value");
    for (auto _ : state) {
        // Every name was inserted above, so find never returns end() and its result can be
        // dereferenced unchecked. Building the view from c_str() makes each lookup measure the
        // string's length again.
        for (const std::string& name : names)
            benchmark::DoNotOptimize(map.find(std::string_view(name.c_str()))->second.c_str());
    }
    state.SetItemsProcessed(state.iterations() * kAttributes);
}
BENCHMARK(BM_GetAttribute_StdUnorderedMapReference);

// Both double parsing benchmarks read this table and take their item count from its size, so they
// stay comparable when a text is added.
const char* const kNumbers[] = {"1.5", "-12.25", "440", "0.000123", "1.5e3", "3.14159265358979"};

void BM_ParseDouble_ToDouble(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* text : kNumbers) {
            double value;
            benchmark::DoNotOptimize(Tovik::Core::StringUtils::ToDouble(text, value));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kNumbers));
}
BENCHMARK(BM_ParseDouble_ToDouble);

// Reference: strtod in whatever locale the thread has (no switch).
void BM_ParseDouble_StrtodReference(benchmark::State& state) {
    for (auto _ : state) {
        // Under a locale with a decimal comma, strtod would stop at the point and read "1.5" as 1.
        for (const char* text : kNumbers)
            benchmark::DoNotOptimize(std::strtod(text, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * std::size(kNumbers));
}
BENCHMARK(BM_ParseDouble_StrtodReference);

void BM_ParseInt_ToInt(benchmark::State& state) {
    // The last text is the largest 32-bit int; one more would overflow.
    const char* const ints[] = {"7", "-120", "44100", "2147483647"};
    for (auto _ : state) {
        for (const char* text : ints) {
            int value;
            benchmark::DoNotOptimize(Tovik::Core::StringUtils::ToInt(text, value, 10));
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(ints));
}
BENCHMARK(BM_ParseInt_ToInt);

void BM_GetDoubleAttribute(benchmark::State& state) {
    Tovik::Containers::CNamedAttributes bag;
    for (const std::string& name : AttributeNames())
        bag.SetAttribute(name.c_str(), "0.75");
    for (auto _ : state)
        benchmark::DoNotOptimize(bag.GetDoubleAttribute("attribute_name_17", 0.0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetDoubleAttribute);

const double kValues[] = {1.5, -12.25, 440.0, 0.000123, 1500.0, 3.14159265358979};

// How stored formats write numbers: "%g"-style formatting into a framework string inside the
// scoped "C" locale.
void BM_FormatDouble_ScopedCLocaleFormat(benchmark::State& state) {
    Tovik::Core::CCharString text;
    text.Reserve(50);
    for (auto _ : state) {
        for (double value : kValues) {
            // Constructed and destroyed once per number, so the locale switch is part of each
            // measured conversion; moving it out of the loop would time the formatting alone.
            Tovik::System::CScopedCLocale cLocale;
            text.Format("%.17g", value);
            benchmark::DoNotOptimize(static_cast<const char*>(text));
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kValues));
}
BENCHMARK(BM_FormatDouble_ScopedCLocaleFormat);

// Reference: snprintf into a stack buffer in whatever locale the thread has.
void BM_FormatDouble_SnprintfReference(benchmark::State& state) {
    // The longest "%.17g" text of a finite double is 24 characters, as in
    // -1.2345678901234567e-308, so 64 bytes leave room for the terminator.
    char buffer[64];
    for (auto _ : state) {
        for (double value : kValues) {
            std::snprintf(buffer, sizeof buffer, "%.17g", value);
            benchmark::DoNotOptimize(buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::size(kValues));
}
BENCHMARK(BM_FormatDouble_SnprintfReference);

} // namespace
