#include "scripting/engine/CountedDictionary.h"

#include "scripting/engine/ReplacingRegistrar.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/WeighedRequest.h"

#include <angelscript.h>
#include <angelscript/scriptdictionary.h>

#include <cstring>
#include <iterator>
#include <string>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// What one entry holds on the heap: the tree's node with its key and value, and a key's text too
// long to stay inside its string.
constexpr long long kEntryBytes = 96;
long long EntryBytes(const std::string& key) {
    return kEntryBytes + (key.size() > 15 ? static_cast<long long>(key.size()) + 1 : 0);
}

// Runs an operation on the entry of the key, counting the entry it added or dropped.
template <typename Operation>
auto CountedEntry(CScriptDictionary& self, const std::string& key, Operation operation) {
    const auto before = static_cast<long long>(self.GetSize());
    struct SCount {
        CScriptDictionary& self;
        const std::string& key;
        long long before;
        ~SCount() {
            const auto after = static_cast<long long>(self.GetSize());
            if (after != before)
                CountScriptBlockObject(&self, CountedScriptBlockObject(&self) +
                                                  (after - before) * EntryBytes(key));
        }
    } count{self, key, before};
    return operation();
}

void SetValue(const std::string& key, void* value, int typeId, CScriptDictionary* self) {
    CountedEntry(*self, key, [&] { self->Set(key, value, typeId); });
}
void SetInteger(const std::string& key, const asINT64& value, CScriptDictionary* self) {
    CountedEntry(*self, key, [&] { self->Set(key, value); });
}
void SetDouble(const std::string& key, const double& value, CScriptDictionary* self) {
    CountedEntry(*self, key, [&] { self->Set(key, value); });
}
CScriptDictValue* Entry(const std::string& key, CScriptDictionary* self) {
    return CountedEntry(*self, key, [&] { return (*self)[key]; });
}
bool Delete(const std::string& key, CScriptDictionary* self) {
    return CountedEntry(*self, key, [&] { return self->Delete(key); });
}
void DeleteAll(CScriptDictionary* self) {
    self->DeleteAll();
    ForgetScriptBlockObject(self);
}

// Every entry of the other made at once: weighed first, then counted whole.
CScriptDictionary& AssignDictionary(const CScriptDictionary& other, CScriptDictionary* self) {
    long long bytes = 0;
    for (auto it = other.begin(); it != other.end(); it++)
        bytes += EntryBytes(it.GetKey());
    if (!MayTakeScriptBytes(static_cast<std::size_t>(bytes)))
        return *self;
    *self = other;
    if (self != &other)
        CountScriptBlockObject(self, bytes);
    return *self;
}

// The last reference gives back what the dictionary held; no other can come once it is the last.
void ReleaseDictionary(const CScriptDictionary* self) {
    if (const_cast<CScriptDictionary*>(self)->GetRefCount() == 1)
        ForgetScriptBlockObject(self);
    self->Release();
}

using EKind = CReplacingRegistrar::EKind;

struct SCountedOperation {
    EKind kind;
    const char* declaration; // as the add-on writes it
    CReplacingRegistrar::SReplacement replacement;
};

const SCountedOperation kCountedOperations[] = {
    {EKind::Release, "void f()", {asFUNCTION(ReleaseDictionary), asCALL_CDECL_OBJLAST}},
    {EKind::Method,
     "dictionary &opAssign(const dictionary &in)",
     {asFUNCTION(AssignDictionary), asCALL_CDECL_OBJLAST}},
    {EKind::Method,
     "void set(const string &in, const ?&in)",
     {asFUNCTION(SetValue), asCALL_CDECL_OBJLAST}},
    {EKind::Method,
     "void set(const string &in, const int64&in)",
     {asFUNCTION(SetInteger), asCALL_CDECL_OBJLAST}},
    {EKind::Method,
     "void set(const string &in, const double&in)",
     {asFUNCTION(SetDouble), asCALL_CDECL_OBJLAST}},
    {EKind::Method, "bool delete(const string &in)", {asFUNCTION(Delete), asCALL_CDECL_OBJLAST}},
    {EKind::Method, "void deleteAll()", {asFUNCTION(DeleteAll), asCALL_CDECL_OBJLAST}},
    {EKind::Method,
     "dictionaryValue &opIndex(const string &in)",
     {asFUNCTION(Entry), asCALL_CDECL_OBJLAST}},
};

class CCountingRegistrar final : public CReplacingRegistrar {
public:
    using CReplacingRegistrar::CReplacingRegistrar;

private:
    const SReplacement* Replace(EKind kind, const char* object, const char* declaration,
                                const asSFuncPtr&, asDWORD convention) override {
        // Only the add-on's methods called natively: the forms above call them so.
        if (!object || std::strcmp(object, "dictionary") != 0 || convention != asCALL_THISCALL)
            return nullptr;
        for (const SCountedOperation& counted : kCountedOperations) {
            if (counted.kind == kind && std::strcmp(counted.declaration, declaration) == 0)
                return &counted.replacement;
        }
        return nullptr;
    }
};

} // namespace

bool RegisterCountedDictionary(asIScriptEngine& engine) {
    CCountingRegistrar registrar(engine);
    RegisterScriptDictionary(&registrar);
    return registrar.Replaced() == std::size(kCountedOperations);
}

} // namespace Tovik::AngelScriptEngine
