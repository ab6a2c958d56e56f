#include "scripting/engine/BoundedStdString.h"

#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/LinearStringSearch.h"
#include "scripting/engine/ReplacingRegistrar.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/WeighedRequest.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptstdstring.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// Whether the calling script may have a string operation hold this many bytes more at once.
bool MayTake(std::size_t bytes) {
    return MayTakeScriptBytes(bytes);
}

// What growing a string in place to `size` asks of the allocator: nothing within its capacity,
// else at least twice the capacity (the standard library's growth).
std::size_t GrowthRequest(const std::string& text, std::size_t size) {
    return size <= text.capacity() ? 0 : std::max(size, 2 * text.capacity());
}

// The most that a number's text adds (a double written in full has over 300 digits).
constexpr std::size_t kNumberTextBytes = 512;
std::size_t TextBytes(const std::string& text) {
    return text.size();
}
template <typename Number>
std::size_t TextBytes(Number) {
    return kNumberTextBytes;
}

// A new string that the add-on builds passes through a buffer and is copied out of it: it holds
// about twice its size at once. formatFloat's text passes through formatting buffers as well:
// about six times its size at once.
constexpr std::size_t kBuiltCopies = 2;
constexpr std::size_t kFormattedFloatCopies = 6;

// The add-on's function of a weighed operation, called once the request was allowed: one per
// operation and signature, the same for every engine of the process (each Init stores it again).
template <typename Operation, typename Function>
std::atomic<Function> g_addOnFunction{nullptr};

template <typename Operation, typename Function>
Function AddOn() {
    return g_addOnFunction<Operation, Function>.load(std::memory_order_acquire);
}

template <typename Operation, typename Function>
void KeepAddOn(asFUNCTION_t function) {
    g_addOnFunction<Operation, Function>.store(reinterpret_cast<Function>(function),
                                               std::memory_order_release);
}

struct SCopy;
struct SAddAssign;
struct SAdd;
struct SAddReversed;
struct SResize;
struct SInsert;
struct SSubstr;
struct SFormat;
struct SJoin;

// The weighed forms, each with the native signature of the add-on's function it stands for.

void CopyConstruct(const std::string& other, std::string* self) {
    if (!MayTake(other.size())) {
        new (self) std::string();
        return;
    }
    AddOn<SCopy, void (*)(const std::string&, std::string*)>()(other, self);
    CountScriptString(*self);
}

// Every script string goes here (its buffer counted to the skin goes back with it).
void Destruct(std::string* self) {
    ForgetScriptString(*self);
    self->~basic_string();
}

// The add-on registers the standard library's copy assignment itself.
std::string& Assign(const std::string& other, std::string& self) {
    if (MayTake(GrowthRequest(self, other.size()))) {
        self = other;
        CountScriptString(self);
    }
    return self;
}

template <typename Value>
std::string& AddAssign(Value value, std::string& self) {
    if (!MayTake(GrowthRequest(self, self.size() + TextBytes(value))))
        return self;
    AddOn<SAddAssign, std::string& (*)(Value, std::string&)>()(value, self);
    CountScriptString(self);
    return self;
}

template <typename Value>
std::string Add(const std::string& self, Value value) {
    if (!MayTake(kBuiltCopies * (self.size() + TextBytes(value))))
        return {};
    return AddOn<SAdd, std::string (*)(const std::string&, Value)>()(self, value);
}

template <typename Number>
std::string AddReversed(Number value, const std::string& self) {
    if (!MayTake(kBuiltCopies * (self.size() + TextBytes(value))))
        return {};
    return AddOn<SAddReversed, std::string (*)(Number, const std::string&)>()(value, self);
}

void Resize(asUINT size, std::string& self) {
    if (MayTake(GrowthRequest(self, size))) {
        AddOn<SResize, void (*)(asUINT, std::string&)>()(size, self);
        CountScriptString(self);
    }
}

void Insert(asUINT position, const std::string& other, std::string& self) {
    if (MayTake(GrowthRequest(self, self.size() + other.size()))) {
        AddOn<SInsert, void (*)(asUINT, const std::string&, std::string&)>()(position, other, self);
        CountScriptString(self);
    }
}

std::string Substr(asUINT start, int count, const std::string& self) {
    const std::size_t rest = start < self.size() ? self.size() - start : 0;
    const std::size_t size = count < 0 ? rest : std::min(rest, static_cast<std::size_t>(count));
    if (!MayTake(kBuiltCopies * size))
        return {};
    return AddOn<SSubstr, std::string (*)(asUINT, int, const std::string&)>()(start, count, self);
}

template <typename Integer>
std::string FormatInteger(Integer value, const std::string& options, asUINT width) {
    if (!MayTake(kBuiltCopies * (std::size_t{width} + kNumberTextBytes)))
        return {};
    return AddOn<SFormat, std::string (*)(Integer, const std::string&, asUINT)>()(value, options,
                                                                                  width);
}

std::string FormatFloat(double value, const std::string& options, asUINT width, asUINT precision) {
    const std::size_t text = std::size_t{width} + precision + kNumberTextBytes;
    if (!MayTake(kFormattedFloatCopies * text))
        return {};
    return AddOn<SFormat, std::string (*)(double, const std::string&, asUINT, asUINT)>()(
        value, options, width, precision);
}

std::string Join(const CScriptArray& parts, const std::string& delimiter) {
    std::size_t size = 0;
    for (asUINT i = 0; i < parts.GetSize(); ++i)
        size += static_cast<const std::string*>(parts.At(i))->size() + delimiter.size();
    if (!MayTake(kBuiltCopies * size))
        return {};
    return AddOn<SJoin, std::string (*)(const CScriptArray&, const std::string&)>()(parts,
                                                                                    delimiter);
}

bool MayKeepSearchTable(std::size_t bytes) {
    return MayTake(bytes);
}

// The parts of the text between the delimiters, in one pass: the add-on's split grows its array
// by one element per part, each time copying all before it, so that a text of separators keeps
// its thread in one native call for minutes. Every part keeps its bytes (a NUL too); an empty
// delimiter, which the add-on's search would find at the same place for ever, splits nothing.
// The delimiter is found by the linear search, as every search of a script's is.
CScriptArray* Split(const std::string& delimiter, const std::string& self) {
    return Contained("split", static_cast<CScriptArray*>(nullptr), [&]() -> CScriptArray* {
        asIScriptContext* context = asGetActiveContext();
        asITypeInfo* type =
            context ? context->GetEngine()->GetTypeInfoByDecl("array<string>") : nullptr;
        if (!type)
            return nullptr;
        std::size_t parts = 1;
        if (!delimiter.empty()) {
            for (std::size_t at = LinearFind(self, delimiter, 0, MayKeepSearchTable);
                 at != std::string::npos;
                 at = LinearFind(self, delimiter, at + delimiter.size(), MayKeepSearchTable))
                ++parts;
        }
        if (parts > std::numeric_limits<asUINT>::max()) {
            RaiseScriptOutOfMemory();
            return nullptr;
        }
        if (!MayTake(self.size() + parts * sizeof(std::string)))
            return nullptr;
        // The array's block comes through the library's memory functions: a refused one leaves
        // the array short, the exception raised.
        CScriptArray* array = CScriptArray::Create(type, static_cast<asUINT>(parts));
        if (!array)
            return nullptr;
        const auto release = [](CScriptArray* made) {
            made->Release();
        };
        std::unique_ptr<CScriptArray, decltype(release)> made(array, release);
        if (array->GetSize() != parts)
            return nullptr;
        std::size_t start = 0;
        for (asUINT part = 0; part < parts; ++part) {
            const std::size_t end = part + 1 < parts
                                        ? LinearFind(self, delimiter, start, MayKeepSearchTable)
                                        : std::string::npos;
            auto* text = static_cast<std::string*>(array->At(part));
            text->assign(self, start, end == std::string::npos ? std::string::npos : end - start);
            CountScriptString(*text);
            start = end == std::string::npos ? self.size() : end + delimiter.size();
        }
        return made.release();
    });
}

// The add-on's searches, with its answers (a position, -1 for none) in linear time: its own, the
// standard library's, compare the whole pattern at every place (LinearStringSearch.h).
std::size_t FromStart(int start) {
    return start < 0 ? std::string::npos : static_cast<std::size_t>(start);
}
int FindFirst(const std::string& pattern, asUINT start, const std::string& self) {
    return static_cast<int>(LinearFind(self, pattern, start, MayKeepSearchTable));
}
int FindLast(const std::string& pattern, int start, const std::string& self) {
    return static_cast<int>(LinearFindLast(self, pattern, FromStart(start), MayKeepSearchTable));
}
int FindFirstOf(const std::string& set, asUINT start, const std::string& self) {
    return static_cast<int>(LinearFindFirstOf(self, set, start));
}
int FindFirstNotOf(const std::string& set, asUINT start, const std::string& self) {
    return static_cast<int>(LinearFindFirstNotOf(self, set, start));
}
int FindLastOf(const std::string& set, int start, const std::string& self) {
    return static_cast<int>(LinearFindLastOf(self, set, FromStart(start)));
}
int FindLastNotOf(const std::string& set, int start, const std::string& self) {
    return static_cast<int>(LinearFindLastNotOf(self, set, FromStart(start)));
}

using EKind = CReplacingRegistrar::EKind;

// One registration of the add-ons that is replaced by its weighed form.
struct SWeighedOperation {
    EKind kind;
    std::string declaration; // as the add-on writes it
    asDWORD addOnConvention;
    CReplacingRegistrar::SReplacement replacement;
    // Stores the add-on's function for the weighed form; null when the form does the work.
    void (*keep)(asFUNCTION_t);
};

template <typename Number>
void AddNumberOperations(std::vector<SWeighedOperation>& all, const std::string& type) {
    all.push_back({EKind::Method,
                   "string &opAddAssign(" + type + ")",
                   asCALL_CDECL_OBJLAST,
                   {asFUNCTION(AddAssign<Number>), asCALL_CDECL_OBJLAST},
                   KeepAddOn<SAddAssign, std::string& (*)(Number, std::string&)>});
    all.push_back({EKind::Method,
                   "string opAdd(" + type + ") const",
                   asCALL_CDECL_OBJFIRST,
                   {asFUNCTION(Add<Number>), asCALL_CDECL_OBJFIRST},
                   KeepAddOn<SAdd, std::string (*)(const std::string&, Number)>});
    all.push_back({EKind::Method,
                   "string opAdd_r(" + type + ") const",
                   asCALL_CDECL_OBJLAST,
                   {asFUNCTION(AddReversed<Number>), asCALL_CDECL_OBJLAST},
                   KeepAddOn<SAddReversed, std::string (*)(Number, const std::string&)>});
}

const std::vector<SWeighedOperation>& WeighedOperations() {
    static const std::vector<SWeighedOperation> all = [] {
        using Text = const std::string&;
        std::vector<SWeighedOperation> made = {
            {EKind::Constructor,
             "void f(const string &in)",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(CopyConstruct), asCALL_CDECL_OBJLAST},
             KeepAddOn<SCopy, void (*)(Text, std::string*)>},
            {EKind::Destructor,
             "void f()",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(Destruct), asCALL_CDECL_OBJLAST},
             nullptr},
            {EKind::Method,
             "string &opAssign(const string &in)",
             asCALL_THISCALL,
             {asFUNCTION(Assign), asCALL_CDECL_OBJLAST},
             nullptr},
            {EKind::Method,
             "string &opAddAssign(const string &in)",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(AddAssign<Text>), asCALL_CDECL_OBJLAST},
             KeepAddOn<SAddAssign, std::string& (*)(Text, std::string&)>},
            {EKind::Method,
             "string opAdd(const string &in) const",
             asCALL_CDECL_OBJFIRST,
             {asFUNCTION(Add<Text>), asCALL_CDECL_OBJFIRST},
             KeepAddOn<SAdd, std::string (*)(Text, Text)>},
            {EKind::Method,
             "void resize(uint)",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(Resize), asCALL_CDECL_OBJLAST},
             KeepAddOn<SResize, void (*)(asUINT, std::string&)>},
            {EKind::Method,
             "string substr(uint start = 0, int count = -1) const",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(Substr), asCALL_CDECL_OBJLAST},
             KeepAddOn<SSubstr, std::string (*)(asUINT, int, Text)>},
            {EKind::Method,
             "void insert(uint pos, const string &in other)",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(Insert), asCALL_CDECL_OBJLAST},
             KeepAddOn<SInsert, void (*)(asUINT, Text, std::string&)>},
            {EKind::Global,
             "string formatInt(int64 val, const string &in options = \"\", uint width = 0)",
             asCALL_CDECL,
             {asFUNCTION(FormatInteger<asINT64>), asCALL_CDECL},
             KeepAddOn<SFormat, std::string (*)(asINT64, Text, asUINT)>},
            {EKind::Global,
             "string formatUInt(uint64 val, const string &in options = \"\", uint width = 0)",
             asCALL_CDECL,
             {asFUNCTION(FormatInteger<asQWORD>), asCALL_CDECL},
             KeepAddOn<SFormat, std::string (*)(asQWORD, Text, asUINT)>},
            {EKind::Global,
             "string formatFloat(double val, const string &in options = \"\", uint width = 0, uint "
             "precision = 0)",
             asCALL_CDECL,
             {asFUNCTION(FormatFloat), asCALL_CDECL},
             KeepAddOn<SFormat, std::string (*)(double, Text, asUINT, asUINT)>},
            {EKind::Global,
             "string join(const array<string> &in, const string &in)",
             asCALL_CDECL,
             {asFUNCTION(Join), asCALL_CDECL},
             KeepAddOn<SJoin, std::string (*)(const CScriptArray&, Text)>},
            {EKind::Method,
             "array<string>@ split(const string &in) const",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(Split), asCALL_CDECL_OBJLAST},
             nullptr},
            {EKind::Method,
             "int findFirst(const string &in, uint start = 0) const",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(FindFirst), asCALL_CDECL_OBJLAST},
             nullptr},
            {EKind::Method,
             "int findLast(const string &in, int start = -1) const",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(FindLast), asCALL_CDECL_OBJLAST},
             nullptr},
            {EKind::Method,
             "int findFirstOf(const string &in, uint start = 0) const",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(FindFirstOf), asCALL_CDECL_OBJLAST},
             nullptr},
            {EKind::Method,
             "int findFirstNotOf(const string &in, uint start = 0) const",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(FindFirstNotOf), asCALL_CDECL_OBJLAST},
             nullptr},
            {EKind::Method,
             "int findLastOf(const string &in, int start = -1) const",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(FindLastOf), asCALL_CDECL_OBJLAST},
             nullptr},
            {EKind::Method,
             "int findLastNotOf(const string &in, int start = -1) const",
             asCALL_CDECL_OBJLAST,
             {asFUNCTION(FindLastNotOf), asCALL_CDECL_OBJLAST},
             nullptr},
        };
        AddNumberOperations<double>(made, "double");
        AddNumberOperations<float>(made, "float");
        AddNumberOperations<asINT64>(made, "int64");
        AddNumberOperations<asQWORD>(made, "uint64");
        AddNumberOperations<bool>(made, "bool");
        return made;
    }();
    return all;
}

// Registers the weighed form in place of each of the add-on's string operations that it stands
// for, keeping the add-on's function where the weighed form calls it.
class CWeighingRegistrar final : public CReplacingRegistrar {
public:
    using CReplacingRegistrar::CReplacingRegistrar;

private:
    const SReplacement* Replace(EKind kind, const char* object, const char* declaration,
                                const asSFuncPtr& function, asDWORD convention) override {
        if (kind != EKind::Global && std::strcmp(object, "string") != 0)
            return nullptr;
        for (const SWeighedOperation& weighed : WeighedOperations()) {
            if (weighed.kind != kind || weighed.declaration != declaration)
                continue;
            if (weighed.keep) {
                // A plain function's pointer (flag 2) of the expected convention: only such a one
                // can be called back here.
                if (convention != weighed.addOnConvention || function.flag != 2)
                    return nullptr;
                weighed.keep(function.ptr.f.func);
            }
            return &weighed.replacement;
        }
        return nullptr;
    }
};

} // namespace

bool RegisterBoundedStdString(asIScriptEngine& engine) {
    CWeighingRegistrar registrar(engine);
    RegisterStdString(&registrar);
    // The string utilities need the array type; its memory is bounded by the library's functions.
    RegisterScriptArray(&registrar, true);
    RegisterStdStringUtils(&registrar);
    return registrar.Replaced() == WeighedOperations().size() &&
           registrar.Guarded() == kGuardedArrayForms;
}

} // namespace Tovik::AngelScriptEngine
