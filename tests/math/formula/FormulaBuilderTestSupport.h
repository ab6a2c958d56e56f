#pragma once

// Fixtures shared by the formula builder tests: a message log that records what it is given,
// and a text that shows the class tree of a built function object, read from what the object
// stores of itself, e.g. "ConstantsCombination(Constant(2), Constant(3), Sum)".

#include "core/log/MessageLog.h"
#include "core/text/ConstValueIterator.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FunctionComposition.h"
#include "math/functions/FunctionProxy.h"
#include "math/functions/FunctionsAggregate.h"
#include "math/functions/FunctionsCombination.h"
#include "math/functions/IfFunction.h"
#include "math/functions/UnaryFunctions.h"
#include "serialization/DataStream.h"
#include "serialization/TypeSerializer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Tovik::Math::Testing {

class CRecordingLog : public Core::IMessageLog {
public:
    struct SMessage {
        int type;
        std::string text;
    };

    void LogMessage(int type, const char* text, unsigned) override {
        messages.push_back({type, text != nullptr ? text : ""});
    }

    std::vector<SMessage> messages;
};

// The short name of a class the builders emit; the GUID itself for any other class.
inline std::string ClassName(const char* guid) {
    using namespace FunctionsLibrary;
    const struct {
        const char* guid;
        const char* name;
    } names[] = {
        {CConstant::ClassGUID, "Constant"},
        {CConstantFunction::ClassGUID, "ConstantFunction"},
        {CConstantBinaryFunction::ClassGUID, "ConstantBinaryFunction"},
        {CConstantsCombination::ClassGUID, "ConstantsCombination"},
        {CFunctionsCombination::ClassGUID, "FunctionsCombination"},
        {CBinaryFunctionsCombination::ClassGUID, "BinaryFunctionsCombination"},
        {CConstantComposition::ClassGUID, "ConstantComposition"},
        {CFunctionsComposition::ClassGUID, "FunctionsComposition"},
        {CBinaryFunctionComposition::ClassGUID, "BinaryFunctionComposition"},
        {CConstantsIf::ClassGUID, "ConstantsIf"},
        {CFunctionsIf::ClassGUID, "FunctionsIf"},
        {CBinaryFunctionsIf::ClassGUID, "BinaryFunctionsIf"},
        {CFunctionProxy::ClassGUID, "FunctionProxy"},
        {CBinaryFunctionProxy::ClassGUID, "BinaryFunctionProxy"},
        {TFunction<&Identity>::ClassGUID, "Identity"},
        {TFunction<&Negate>::ClassGUID, "Negate"},
        {TFunction<&Not>::ClassGUID, "Not"},
        {TFunction<&Sin>::ClassGUID, "Sin"},
        {TFunction<&SquareRoot>::ClassGUID, "SquareRoot"},
        {TBinaryFunction<&Sum>::ClassGUID, "Sum"},
        {TBinaryFunction<&Difference>::ClassGUID, "Difference"},
        {TBinaryFunction<&Product>::ClassGUID, "Product"},
        {TBinaryFunction<&Power>::ClassGUID, "Power"},
        {TBinaryFunction<&Min>::ClassGUID, "Min"},
        {TBinaryFunction<&Average>::ClassGUID, "Average"},
        {TBinaryFunction<&LowerThan>::ClassGUID, "LowerThan"},
        {TBinaryFunction<&X>::ClassGUID, "X"},
        {TBinaryFunction<&Y>::ClassGUID, "Y"},
    };
    for (const auto& entry : names) {
        if (std::strcmp(entry.guid, guid) == 0) {
            return entry.name;
        }
    }
    return guid;
}

// Renders what an object writes: a typed pointer as its class name with its content's parts in
// parentheses, numbers as written, plain objects (contents, lists) as their parts.
class CTreeTextStream : public virtual Serialization::IWriteDataStream {
public:
    bool WriteObject(const char*, const Serialization::ISerialize& object) override {
        CTreeTextStream child;
        const bool ok = object.Serialize(child);
        const std::string text = child.GetText();
        if (!text.empty()) {
            m_parts.push_back(text);
        }
        return ok;
    }
    bool WriteData(const char*, const void*, std::size_t) override { return true; }
    bool WriteString(const char* name, const char* text) override {
        if (std::strcmp(name, "type") == 0) {
            m_class = ClassName(text);
        }
        return true;
    }
    bool WriteDouble(const char*, const double& value) override {
        std::ostringstream out;
        out << value;
        m_parts.push_back(out.str());
        return true;
    }
    bool WriteFloat(const char*, const float&) override { return true; }
    bool WriteInt64(const char*, const std::int64_t&) override { return true; }
    bool WriteInt(const char*, const int&) override { return true; }
    bool WriteBool(const char*, const bool&) override { return true; }
    const Containers::IConstNamedAttributes* GetMetadata() const override { return nullptr; }

    std::string GetText() const {
        std::string parts;
        for (const std::string& part : m_parts) {
            parts += (parts.empty() ? "" : ", ") + part;
        }
        if (m_class.empty()) {
            return parts;
        }
        return parts.empty() ? m_class : m_class + "(" + parts + ")";
    }

private:
    std::string m_class;
    std::vector<std::string> m_parts;
};

// The class tree of a built object, or "<null>".
inline std::string TreeText(const Serialization::ITypeSerializable* object) {
    if (object == nullptr) {
        return "<null>";
    }
    CTreeTextStream stream;
    Serialization::CTypeSerializer(object).Serialize(stream);
    return stream.GetText();
}

// The names an iterator walks, sorted; the iterator is deleted.
inline std::vector<std::string> Names(Containers::IConstValueIterator<const char*>* iterator) {
    std::unique_ptr<Containers::IConstValueIterator<const char*>> owned(iterator);
    std::vector<std::string> names;
    for (owned->First(); !owned->IsEnd(); owned->Next()) {
        names.emplace_back(owned->GetValue());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace Tovik::Math::Testing
