#pragma once

#include "serialization/Serialize.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tovik::Core {
class IMessageLog;
}
namespace Tovik::Containers {
class IConstNamedAttributes;
class INamedAttributes;
class CNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::AppEngine {

// The element definitions of one reader context: a defined tag stands for its "base_type" tag
// with default attributes. The parser creates, replaces, removes and resolves definitions, copies
// them into another context and stores them as a record ("itemsCount", then "item0"... each a
// "name" and the attribute set as "value").
//
// Base types never form a cycle: a definition that would close one (A as B while B is defined
// as A, or longer chains) is refused with an error naming its tag, so following base types from
// any tag always ends. A definition whose base types lead through more definitions than the
// reader's chain limit is refused the same way. Messages go to the log given at construction (not
// owned, may be null). One thread at a time (the reader's).
class CDefineParser : public virtual Serialization::ISerializable {
public:
    explicit CDefineParser(Core::IMessageLog* log);
    ~CDefineParser() override;

    CDefineParser(const CDefineParser&) = delete;
    CDefineParser& operator=(const CDefineParser&) = delete;

    // Creates the definition of tag, or replaces an existing one (with a warning, also when the
    // new definition is refused and the tag ends up undefined).
    virtual void Define(const char* tag, const Containers::IConstNamedAttributes& attributes);
    // The creation step of Define: stores the definition when its base type is valid.
    virtual void DoDefine(const char* tag, const Containers::IConstNamedAttributes& attributes);

    // False when tag was not defined.
    bool Undefine(const char* tag);
    void Clear();

    // The definition's "base_type", or null when tag is not defined. Valid until the definition
    // changes.
    const char* GetBaseType(const char* tag) const;
    // For a defined tag: sets on the element every attribute of the definition that the element
    // lacks and returns the base type; null (the attributes untouched) otherwise.
    const char* ResolveDefinedElement(const char* tag,
                                      Containers::INamedAttributes& elementAttributes) const;
    // Adds a copy of every definition of source whose tag is not defined here.
    void CopyDefinitions(const CDefineParser& source);

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Adds the stored definitions to those present (a tag defined here keeps its definition).
    // False when "itemsCount" is missing or negative, or an item cannot be read or holds no valid
    // definition: reading stops there and what was read before stays. Memory is never reserved by
    // the announced count.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    enum class Check { kValid, kNoBaseType, kEmptyBaseType, kSelf, kCycle, kTooLong };
    Check CheckDefinition(const char* tag, const char* baseType) const;
    void Report(int type, const char* tag, const char* text) const;

    Core::IMessageLog* m_log;
    struct CDefinition;
    // Looked up by the tags of the elements read, without a copy of each.
    struct CTagHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view tag) const noexcept {
            return std::hash<std::string_view>()(tag);
        }
    };
    std::unordered_map<std::string, std::unique_ptr<CDefinition>, CTagHash, std::equal_to<>>
        m_definitions;
};

} // namespace Tovik::AppEngine
