#pragma once

#include "serialization/Serialize.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/Mutation.h"

#include <functional>
#include <string>

namespace Tovik::Testing {

// Stores the object as an XML record, then hands each damaged copy that still parses (up to
// `mutations` mutations in a row each, within the budget) to the reader, with its text for the
// failure message.
inline void ForEachMutatedRecord(
    const Serialization::ISerialize& original, const char* root, int mutations, CFuzzBudget budget,
    const std::function<void(const Serialization::IReadDataStream&, const std::string&)>& read) {
    Serialization::CXmlDataObject document(root, Serialization::CXmlBaseDataObject::kAttributeMode);
    original.Serialize(document);
    char* text = nullptr;
    document.ToString(text);
    const std::string stored = text ? text : "";
    delete[] text;

    CMutator mutator;
    while (budget.Next()) {
        const std::string damaged = mutator.MutateRepeatedly(stored, mutations);
        Serialization::CXmlDataObject record(root,
                                             Serialization::CXmlBaseDataObject::kAttributeMode);
        if (record.Parse(damaged.c_str()))
            read(record, damaged);
    }
}

} // namespace Tovik::Testing
