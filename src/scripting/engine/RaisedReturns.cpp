#include "scripting/engine/RaisedReturns.h"

#include "scripting/engine/ASEngine.h"
#include "scripting/engine/CollectorGate.h"
#include "scripting/engine/ReferenceBounds.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/WeighedRequest.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>
#include <angelscript/scriptfilesystem.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

void* ReleaseIfRaised(void* object, const asITypeInfo* type) {
    asIScriptContext* context = asGetActiveContext();
    if (!object || !context || context->GetState() != asEXECUTION_EXCEPTION)
        return object;
    asIScriptEngine* engine = context->GetEngine();
    if (!type) {
        const asIScriptFunction* called = context->GetSystemFunction();
        type = called ? engine->GetTypeInfoById(called->GetReturnTypeId()) : nullptr;
    }
    // Without its type the object cannot be released: it stays, as the library would keep it.
    if (!type)
        return object;
    engine->ReleaseScriptObject(object, type);
    return nullptr;
}

namespace {

// Each array holds its type, counted by the library as a class's instances are.
CScriptArray* MakeEmptyArray(asITypeInfo* type) {
    if (RefusesMoreInstances(type, 1))
        return nullptr;
    return UnlessRaised(CScriptArray::Create(type));
}

CScriptArray* MakeSizedArray(asITypeInfo* type, asUINT length) {
    if (RefusesMoreInstances(type, 1))
        return nullptr;
    return UnlessRaised(CScriptArray::Create(type, length));
}

// A fill with a handle takes a reference to its target for every element.
CScriptArray* MakeFilledArray(asITypeInfo* type, asUINT length, void* value) {
    if (RefusesMoreInstances(type, 1))
        return nullptr;
    if (type && value && (type->GetSubTypeId() & asTYPEID_OBJHANDLE) &&
        RefusesMoreReferences(*static_cast<void**>(value), type->GetSubType(), length))
        return nullptr;
    return UnlessRaised(CScriptArray::Create(type, length, value));
}

CScriptArray* MakeListedArray(asITypeInfo* type, void* list) {
    if (RefusesMoreInstances(type, 1))
        return nullptr;
    return UnlessRaised(CScriptArray::Create(type, list));
}

// The add-on writes each key through the element of an array it may have been refused, so a
// full budget would have it write through null: the array is made first and filled only when it
// was.
// The copies of long keys are the script's strings: weighed with the array before either is
// made, and counted to the skin as they are made.
CScriptArray* DictionaryKeys(const CScriptDictionary* self) {
    asIScriptContext* context = asGetActiveContext();
    asITypeInfo* type =
        context ? context->GetEngine()->GetTypeInfoByDecl("array<string>") : nullptr;
    if (!type)
        return nullptr;
    std::size_t bytes = self->GetSize() * sizeof(std::string);
    for (auto each = self->begin(); each != self->end(); ++each)
        bytes += each.GetKey().size() + 1;
    if (!MayTakeScriptBytes(bytes))
        return nullptr;
    CScriptArray* keys = UnlessRaised(CScriptArray::Create(type, self->GetSize()));
    if (!keys)
        return nullptr;
    asUINT at = 0;
    for (auto each = self->begin(); each != self->end() && at < keys->GetSize(); ++each, ++at) {
        auto* key = static_cast<std::string*>(keys->At(at));
        *key = each.GetKey();
        CountScriptString(*key);
    }
    return keys;
}

// The exception that ended a comparison of a sort of the array add-on (a script function the
// sort ran in a nested state of the calling thread's context), for the innermost sort under way
// on the thread.
thread_local struct SNestedRaise* t_nestedRaise = nullptr;

struct SNestedRaise {
    explicit SNestedRaise(asIScriptContext* watched)
        : context(watched)
        , outer(t_nestedRaise) {
        asUINT level = 0;
        if (context)
            context->IsNested(&level);
        comparisonLevel = level + 1;
        t_nestedRaise = this;
    }
    ~SNestedRaise() { t_nestedRaise = outer; }
    SNestedRaise(const SNestedRaise&) = delete;
    SNestedRaise& operator=(const SNestedRaise&) = delete;

    asIScriptContext* context;
    SNestedRaise* outer;
    // The sort runs its comparisons itself and sees how each one ended: an exception raised in
    // one is the sort's only if it ended the comparison, which the sort learns as it returns.
    bool ownComparisons = false;
    // The nesting of the context's states in which the sort's comparisons run: an exception
    // raised deeper (an exec() inside a comparison) ends that run, not the comparison.
    asUINT comparisonLevel = 0;
    std::string message;
};

// The add-on runs a sort's comparisons (the script's callback, or opCmp of script objects) in a
// nested state of the context and drops the exception that ends one, so the sort ended early
// and the run went on as if it had succeeded: the exception becomes the sort's own.
template <auto Sort, class... TArgs>
void SortRaising(CScriptArray* self, TArgs... args) {
    asIScriptContext* context = asGetActiveContext();
    std::string message;
    {
        SNestedRaise watch(context);
        (self->*Sort)(args...);
        message = std::move(watch.message);
    }
    // Raised once the watch is gone: a sort inside a comparison of another fails that
    // comparison, which the outer sort's watch takes.
    if (context && !message.empty() && context->GetState() == asEXECUTION_ACTIVE)
        context->SetException(message.c_str());
}

// The add-on sorts by insertion, one native call of quadratic work with no point at which the
// run's deadline could stop it: 40,000 numbers take seconds. Numbers and strings, whose
// comparison is native too, are sorted here in n log n with the add-on's order: stable, a
// descending sort the ascending comparison turned around, and a NaN staying where it is while
// the values on either side of it are sorted apart (the insertion never moves a value past one).
template <class T, class TLess>
void StableSortAround(T* first, T* last, TLess less) {
    if constexpr (std::is_floating_point_v<T>) {
        T* start = first;
        for (T* at = first; at != last; ++at) {
            if (std::isnan(*at)) {
                std::stable_sort(start, at, less);
                start = at + 1;
            }
        }
        std::stable_sort(start, last, less);
    } else {
        std::stable_sort(first, last, less);
    }
}

template <class T>
void SortValues(void* buffer, asUINT start, asUINT end, bool ascending) {
    T* first = static_cast<T*>(buffer) + start;
    T* last = static_cast<T*>(buffer) + end;
    if (ascending)
        StableSortAround(first, last, [](const T& a, const T& b) { return a < b; });
    else
        StableSortAround(first, last, [](const T& a, const T& b) { return b < a; });
}

// The range [from, to) that sortAsc/sortDesc sort, with the add-on's bounds: the range's end as
// it computes it, and never a start past the end. False when there is nothing to sort; a range
// outside the array raises "Index out of bounds" too.
bool AddOnSortRange(const CScriptArray& array, asUINT startAt, asUINT count, asUINT& from,
                    asUINT& to) {
    if (count < 2)
        return false;
    const auto size = static_cast<long long>(array.GetSize());
    const long long start = static_cast<int>(startAt);
    const long long end = static_cast<int>(startAt + count);
    if (start < 0 || start >= size || end > size) {
        if (asIScriptContext* context = asGetActiveContext())
            context->SetException("Index out of bounds");
        return false;
    }
    if (end <= start + 1)
        return false;
    from = static_cast<asUINT>(start);
    to = static_cast<asUINT>(end);
    return true;
}

// Sorts the range of a number or string array as the add-on would, answering false for an
// array of another element type, which the add-on sorts.
bool SortNatively(CScriptArray& array, asUINT startAt, asUINT count, bool ascending) {
    const int type = array.GetElementTypeId();
    asIScriptEngine* engine = array.GetArrayObjectType()->GetEngine();
    // The string add-on's strings, held by value: their opCmp is the standard library's order.
    const bool text = (type & asTYPEID_MASK_OBJECT) && type == engine->GetTypeIdByDecl("string");
    if (!text && (type & ~asTYPEID_MASK_SEQNBR))
        return false;
    asUINT from = 0;
    asUINT to = 0;
    if (!AddOnSortRange(array, startAt, count, from, to))
        return true;
    void* buffer = array.GetBuffer();
    // An array of numbers or strings is nothing the collector reads: its collections go on.
    const CCollectorGate::CStepOut sorting;
    if (text) {
        // The array holds its strings by pointer: they change places, not contents.
        const auto less = [ascending](const void* a, const void* b) {
            const auto& left = *static_cast<const std::string*>(ascending ? a : b);
            const auto& right = *static_cast<const std::string*>(ascending ? b : a);
            return left < right;
        };
        std::stable_sort(static_cast<void**>(buffer) + from, static_cast<void**>(buffer) + to,
                         less);
        return true;
    }
    switch (type) {
    case asTYPEID_BOOL:
        SortValues<bool>(buffer, from, to, ascending);
        break;
    case asTYPEID_INT8:
        SortValues<asINT8>(buffer, from, to, ascending);
        break;
    case asTYPEID_INT16:
        SortValues<asINT16>(buffer, from, to, ascending);
        break;
    case asTYPEID_INT64:
        SortValues<asINT64>(buffer, from, to, ascending);
        break;
    case asTYPEID_UINT8:
        SortValues<asBYTE>(buffer, from, to, ascending);
        break;
    case asTYPEID_UINT16:
        SortValues<asWORD>(buffer, from, to, ascending);
        break;
    case asTYPEID_UINT32:
        SortValues<asDWORD>(buffer, from, to, ascending);
        break;
    case asTYPEID_UINT64:
        SortValues<asQWORD>(buffer, from, to, ascending);
        break;
    case asTYPEID_FLOAT:
        SortValues<float>(buffer, from, to, ascending);
        break;
    case asTYPEID_DOUBLE:
        SortValues<double>(buffer, from, to, ascending);
        break;
    default:
        // int, and every enumeration: the add-on compares them as int.
        SortValues<int>(buffer, from, to, ascending);
        break;
    }
    return true;
}

using CSortBy = void (CScriptArray::*)(asIScriptFunction*, asUINT, asUINT);

// A sort whose comparisons are script functions (a callback, or the elements' opCmp) runs them
// here, each in a nested state of the calling context, so that it sees how each one ended: only an
// exception that ended a comparison fails the sort, not one the comparison caught itself (the
// library's exception callback cannot tell them apart: it counts try blocks outside the nested
// state too). The sort is a stable merge sort in the add-on's order, n log n comparisons whatever
// the comparison answers; once a comparison failed, or the array changed size under its
// comparisons, the array is left as it was.
class CScriptComparisons {
public:
    // A comparison of the elements at two indexes (before the sort moved any): whether the first
    // goes before the second.
    using CLess = bool (*)(CScriptComparisons&, asUINT, asUINT);

    CScriptComparisons(CScriptArray& array, asIScriptContext& context)
        : m_array(array)
        , m_context(context)
        , m_size(array.GetSize()) {}

    asIScriptContext& Context() { return m_context; }
    CScriptArray& Array() { return m_array; }
    bool Failed() const { return m_failed; }

    // Runs the prepared comparison; its answer, or false once it (or one before it) failed, or
    // the run is past its deadline: a native opCmp has no suspension point at which the run's
    // guard could stop the sort.
    bool Run() {
        if (++m_comparisons % kComparisonsBetweenLooks == 0 && Overdue()) {
            m_failed = true;
            m_overdue = true;
            return false;
        }
        const int result = m_context.Execute();
        if (result == asEXECUTION_FINISHED)
            return true;
        m_failed = true;
        if (result == asEXECUTION_EXCEPTION) {
            const char* message = m_context.GetExceptionString();
            m_message = message && *message ? message : "exception in a sort's comparison";
        }
        return false;
    }

    // The element at an index, or null (the sort failed) once the array changed size.
    void* At(asUINT index) {
        if (m_array.GetSize() != m_size) {
            m_failed = true;
            m_message = "array resized during its sort";
            return nullptr;
        }
        return m_array.At(index);
    }

    // Sorts [start, end), each comparison in a nested state of the context; false when the
    // context could not nest one (the add-on's sort is left to it).
    bool Sort(asUINT start, asUINT end, CLess less) {
        if (m_context.GetEngine() != m_array.GetArrayObjectType()->GetEngine() ||
            m_context.PushState() < 0)
            return false;
        m_array.AddRef();
        std::vector<asUINT> order(end - start);
        for (asUINT at = start; at < end; ++at)
            order[at - start] = at;
        std::vector<asUINT> merged(order.size());
        MergeSort(order.data(), merged.data(), order.size(), less);
        const asEContextState state = m_context.GetState();
        m_context.PopState();
        if (state == asEXECUTION_ABORTED)
            m_context.Abort();
        else if (m_overdue)
            CASEngine::FromScriptEngine(m_context.GetEngine())->StopOverdueRun(m_context);
        else if (m_failed && !m_message.empty() && m_context.GetState() == asEXECUTION_ACTIVE)
            m_context.SetException(m_message.c_str());
        if (!m_failed && m_array.GetSize() == m_size)
            Permute(start, order);
        m_array.Release();
        return true;
    }

private:
    static constexpr unsigned kComparisonsBetweenLooks = 256;

    // Past the run's deadline, or, on a script thread (no deadline), at the engine's stop.
    bool Overdue() const {
        const CASEngine* wrapper = CASEngine::FromScriptEngine(m_context.GetEngine());
        if (!wrapper)
            return false;
        const long long left = wrapper->GetRunTimeLeftMs();
        return left == 0 || (left < 0 && wrapper->StoppingThreads());
    }

    void MergeSort(asUINT* items, asUINT* spare, std::size_t count, CLess less) {
        if (count < 2 || m_failed)
            return;
        const std::size_t half = count / 2;
        MergeSort(items, spare, half, less);
        MergeSort(items + half, spare + half, count - half, less);
        std::size_t left = 0;
        std::size_t right = half;
        std::size_t out = 0;
        while (left < half && right < count && !m_failed) {
            // The later element goes first only when it is less: equal ones keep their order.
            if (less(*this, items[right], items[left]))
                spare[out++] = items[right++];
            else
                spare[out++] = items[left++];
        }
        if (m_failed)
            return;
        while (left < half)
            spare[out++] = items[left++];
        while (right < count)
            spare[out++] = items[right++];
        std::copy(spare, spare + count, items);
    }

    // Moves the elements' slots (values, or the pointers the array holds its objects by) into
    // the sorted order: no element is copied, made or released.
    void Permute(asUINT start, const std::vector<asUINT>& order) {
        const int type = m_array.GetElementTypeId();
        const std::size_t size =
            (type & asTYPEID_MASK_OBJECT)
                ? sizeof(void*)
                : static_cast<std::size_t>(static_cast<const char*>(m_array.At(1)) -
                                           static_cast<const char*>(m_array.At(0)));
        auto* slots = static_cast<char*>(m_array.GetBuffer());
        std::vector<char> kept(slots + std::size_t{start} * size,
                               slots + (std::size_t{start} + order.size()) * size);
        for (std::size_t at = 0; at < order.size(); ++at)
            std::memcpy(slots + (start + at) * size, kept.data() + (order[at] - start) * size,
                        size);
    }

    CScriptArray& m_array;
    asIScriptContext& m_context;
    asUINT m_size;
    unsigned m_comparisons = 0;
    bool m_failed = false;
    bool m_overdue = false;
    std::string m_message;
};

// Runs a sort of ours under a watch that keeps the exceptions of its comparisons from being
// reported as the run's (the sort raises the one that ended a comparison as its own).
bool SortWithComparisons(CScriptArray& array, asIScriptContext& context, asUINT start, asUINT end,
                         CScriptComparisons::CLess less) {
    SNestedRaise watch(&context);
    watch.ownComparisons = true;
    CScriptComparisons comparisons(array, context);
    return comparisons.Sort(start, end, less);
}

thread_local asIScriptFunction* t_comparison = nullptr;

// The script's callback: less(a, b).
bool CallbackLess(CScriptComparisons& sort, asUINT first, asUINT second) {
    asIScriptContext& context = sort.Context();
    void* a = sort.At(first);
    void* b = sort.At(second);
    if (!a || !b || context.Prepare(t_comparison) < 0)
        return false;
    context.SetArgAddress(0, a);
    context.SetArgAddress(1, b);
    if (!sort.Run())
        return false;
    return *static_cast<const bool*>(context.GetAddressOfReturnValue());
}

template <bool Ascending>
bool OpCmpLess(CScriptComparisons& sort, asUINT first, asUINT second) {
    asIScriptContext& context = sort.Context();
    void* a = sort.At(Ascending ? first : second);
    void* b = sort.At(Ascending ? second : first);
    if (!a || !b)
        return false;
    if (sort.Array().GetElementTypeId() & asTYPEID_OBJHANDLE) {
        // As the add-on: a null handle goes first.
        a = *static_cast<void**>(a);
        b = *static_cast<void**>(b);
        if (!a)
            return true;
        if (!b)
            return false;
    }
    if (context.Prepare(t_comparison) < 0)
        return false;
    context.SetObject(a);
    context.SetArgObject(0, b);
    if (!sort.Run())
        return false;
    return static_cast<int>(context.GetReturnDWord()) < 0;
}

// The comparison and its function for one sort, restored as the sort ends (a comparison may
// sort another array).
struct SComparisonInUse {
    explicit SComparisonInUse(asIScriptFunction* function)
        : outer(t_comparison) {
        t_comparison = function;
    }
    ~SComparisonInUse() { t_comparison = outer; }
    SComparisonInUse(const SComparisonInUse&) = delete;
    SComparisonInUse& operator=(const SComparisonInUse&) = delete;
    asIScriptFunction* outer;
};

// The elements' opCmp as the add-on finds it: one method "int opCmp" of one parameter, the
// element by reference or by handle (const when the elements are handles to const); null when
// there is none or more than one (the add-on raises its own message).
asIScriptFunction* FindOpCmp(const CScriptArray& array) {
    const int type = array.GetElementTypeId();
    asITypeInfo* element = array.GetArrayObjectType()->GetEngine()->GetTypeInfoById(type);
    if (!element)
        return nullptr;
    const bool mustBeConst = (type & asTYPEID_HANDLETOCONST) != 0;
    const int bare = type & ~(asTYPEID_OBJHANDLE | asTYPEID_HANDLETOCONST);
    asIScriptFunction* found = nullptr;
    for (asUINT at = 0; at < element->GetMethodCount(); ++at) {
        asIScriptFunction* method = element->GetMethodByIndex(at);
        if (method->GetParamCount() != 1 || (mustBeConst && !method->IsReadOnly()) ||
            std::strcmp(method->GetName(), "opCmp") != 0)
            continue;
        asDWORD flags = 0;
        if (method->GetReturnTypeId(&flags) != asTYPEID_INT32 || flags != asTM_NONE)
            continue;
        int parameter = 0;
        method->GetParam(0, &parameter, &flags);
        if ((parameter & ~(asTYPEID_OBJHANDLE | asTYPEID_HANDLETOCONST)) != bare)
            continue;
        if (flags & asTM_INREF) {
            if ((parameter & asTYPEID_OBJHANDLE) || (mustBeConst && !(flags & asTM_CONST)))
                continue;
        } else if (parameter & asTYPEID_OBJHANDLE) {
            if (mustBeConst && !(parameter & asTYPEID_HANDLETOCONST))
                continue;
        } else {
            continue;
        }
        if (found)
            return nullptr;
        found = method;
    }
    return found;
}

// sort(less, startAt, count) with the add-on's bounds: the range cut at the array's end.
void SortByCallback(CScriptArray* self, asIScriptFunction* less, asUINT startAt, asUINT count) {
    asIScriptContext* context = asGetActiveContext();
    const asUINT size = self->GetSize();
    if (context && less && count >= 2 && startAt < size) {
        const asUINT end =
            static_cast<asUINT>(std::min<unsigned long long>(std::size_t{startAt} + count, size));
        const SComparisonInUse inUse(less);
        if (end - startAt < 2 || SortWithComparisons(*self, *context, startAt, end, &CallbackLess))
            return;
    }
    SortRaising<static_cast<CSortBy>(&CScriptArray::Sort), asIScriptFunction*, asUINT, asUINT>(
        self, less, startAt, count);
}

// sortAsc/sortDesc of elements compared by their opCmp; false to leave the sort to the add-on
// (no single opCmp, which it reports, or no context to nest the comparisons in).
template <bool Ascending>
bool SortByOpCmp(CScriptArray& array, asUINT startAt, asUINT count) {
    asIScriptContext* context = asGetActiveContext();
    asIScriptFunction* opCmp = context ? FindOpCmp(array) : nullptr;
    if (!opCmp)
        return false;
    asUINT from = 0;
    asUINT to = 0;
    if (!AddOnSortRange(array, startAt, count, from, to))
        return true;
    const SComparisonInUse inUse(opCmp);
    return SortWithComparisons(array, *context, from, to, &OpCmpLess<Ascending>);
}

template <bool Ascending>
void SortRange(CScriptArray* self, asUINT startAt, asUINT count) {
    if (!SortNatively(*self, startAt, count, Ascending) &&
        !SortByOpCmp<Ascending>(*self, startAt, count))
        SortRaising<static_cast<void (CScriptArray::*)(asUINT, asUINT, bool)>(&CScriptArray::Sort),
                    asUINT, asUINT, bool>(self, startAt, count, Ascending);
}

template <bool Ascending>
void SortAll(CScriptArray* self) {
    SortRange<Ascending>(self, 0, self->GetSize());
}

// One native registration of an add-on in the form of ours.
struct SNativeForm {
    ERegistrationKind kind;
    const char* object;
    const char* declaration; // as the add-on writes it
    asDWORD addOnConvention;
    asSFuncPtr function;
    asDWORD convention;
};

const SNativeForm* FindNativeForm(ERegistrationKind kind, const char* object,
                                  const char* declaration, asDWORD convention) {
    using K = ERegistrationKind;
    static const SNativeForm forms[] = {
        {K::Factory, "array<T>", "array<T>@ f(int&in)", asCALL_CDECL, asFUNCTION(MakeEmptyArray),
         asCALL_CDECL},
        {K::Factory, "array<T>", "array<T>@ f(int&in, uint length) explicit", asCALL_CDECL,
         asFUNCTION(MakeSizedArray), asCALL_CDECL},
        {K::Factory, "array<T>", "array<T>@ f(int&in, uint length, const T &in value)",
         asCALL_CDECL, asFUNCTION(MakeFilledArray), asCALL_CDECL},
        {K::Factory, "array<T>", "array<T>@ f(int&in type, int&in list) {repeat T}", asCALL_CDECL,
         asFUNCTION(MakeListedArray), asCALL_CDECL},
        {K::Method, "dictionary", "array<string> @getKeys() const", asCALL_THISCALL,
         asFUNCTION(DictionaryKeys), asCALL_CDECL_OBJFIRST},
        {K::Method, "filesystem", "array<string> @getFiles() const", asCALL_THISCALL,
         asFUNCTION(SUnlessRaised<&CScriptFileSystem::GetFiles>::Call), asCALL_CDECL_OBJFIRST},
        {K::Method, "filesystem", "array<string> @getDirs() const", asCALL_THISCALL,
         asFUNCTION(SUnlessRaised<&CScriptFileSystem::GetDirs>::Call), asCALL_CDECL_OBJFIRST},
        {K::Method, "array<T>",
         "void sort(const less &in, uint startAt = 0, uint count = uint(-1))", asCALL_THISCALL,
         asFUNCTION(SortByCallback), asCALL_CDECL_OBJFIRST},
        {K::Method, "array<T>", "void sortAsc()", asCALL_THISCALL, asFUNCTION(SortAll<true>),
         asCALL_CDECL_OBJFIRST},
        {K::Method, "array<T>", "void sortAsc(uint startAt, uint count)", asCALL_THISCALL,
         asFUNCTION(SortRange<true>), asCALL_CDECL_OBJFIRST},
        {K::Method, "array<T>", "void sortDesc()", asCALL_THISCALL, asFUNCTION(SortAll<false>),
         asCALL_CDECL_OBJFIRST},
        {K::Method, "array<T>", "void sortDesc(uint startAt, uint count)", asCALL_THISCALL,
         asFUNCTION(SortRange<false>), asCALL_CDECL_OBJFIRST},
    };
    for (const SNativeForm& form : forms) {
        if (form.kind == kind && form.addOnConvention == convention &&
            std::strcmp(form.object, object ? object : "") == 0 &&
            std::strcmp(form.declaration, declaration) == 0)
            return &form;
    }
    return nullptr;
}

// A generic call handed on to the original generic function with the original's auxiliary
// pointer; everything else is the call's own.
class CAuxiliaryGeneric final : public asIScriptGeneric {
public:
    CAuxiliaryGeneric(asIScriptGeneric& call, void* auxiliary)
        : m_call(call)
        , m_auxiliary(auxiliary) {}
    ~CAuxiliaryGeneric() override = default;
    CAuxiliaryGeneric(const CAuxiliaryGeneric&) = delete;
    CAuxiliaryGeneric& operator=(const CAuxiliaryGeneric&) = delete;

    asIScriptEngine* GetEngine() const override { return m_call.GetEngine(); }
    asIScriptFunction* GetFunction() const override { return m_call.GetFunction(); }
    void* GetAuxiliary() const override { return m_auxiliary; }
    void* GetObject() override { return m_call.GetObject(); }
    int GetObjectTypeId() const override { return m_call.GetObjectTypeId(); }
    int GetArgCount() const override { return m_call.GetArgCount(); }
    int GetArgTypeId(asUINT arg, asDWORD* flags) const override {
        return m_call.GetArgTypeId(arg, flags);
    }
    asBYTE GetArgByte(asUINT arg) override { return m_call.GetArgByte(arg); }
    asWORD GetArgWord(asUINT arg) override { return m_call.GetArgWord(arg); }
    asDWORD GetArgDWord(asUINT arg) override { return m_call.GetArgDWord(arg); }
    asQWORD GetArgQWord(asUINT arg) override { return m_call.GetArgQWord(arg); }
    float GetArgFloat(asUINT arg) override { return m_call.GetArgFloat(arg); }
    double GetArgDouble(asUINT arg) override { return m_call.GetArgDouble(arg); }
    void* GetArgAddress(asUINT arg) override { return m_call.GetArgAddress(arg); }
    void* GetArgObject(asUINT arg) override { return m_call.GetArgObject(arg); }
    void* GetAddressOfArg(asUINT arg) override { return m_call.GetAddressOfArg(arg); }
    int GetReturnTypeId(asDWORD* flags) const override { return m_call.GetReturnTypeId(flags); }
    int SetReturnByte(asBYTE value) override { return m_call.SetReturnByte(value); }
    int SetReturnWord(asWORD value) override { return m_call.SetReturnWord(value); }
    int SetReturnDWord(asDWORD value) override { return m_call.SetReturnDWord(value); }
    int SetReturnQWord(asQWORD value) override { return m_call.SetReturnQWord(value); }
    int SetReturnFloat(float value) override { return m_call.SetReturnFloat(value); }
    int SetReturnDouble(double value) override { return m_call.SetReturnDouble(value); }
    int SetReturnAddress(void* address) override { return m_call.SetReturnAddress(address); }
    int SetReturnObject(void* object) override { return m_call.SetReturnObject(object); }
    void* GetAddressOfReturnLocation() override { return m_call.GetAddressOfReturnLocation(); }

private:
    asIScriptGeneric& m_call;
    void* m_auxiliary;
};

// The original of a generic registration in its guarded form.
struct SGenericOriginal {
    asGENFUNC_t function;
    void* auxiliary;
};

void CallGuardedGeneric(asIScriptGeneric* generic) {
    const auto* original = static_cast<const SGenericOriginal*>(generic->GetAuxiliary());
    CAuxiliaryGeneric call(*generic, original->auxiliary);
    original->function(&call);
    if (auto* returned = static_cast<void**>(generic->GetAddressOfReturnLocation()))
        *returned = ReleaseIfRaised(*returned);
}

// The originals of one engine's guarded generic registrations, which live as long as it does.
constexpr asPWORD kGenericOriginalsData = 0x54765247;

struct SGenericOriginals {
    std::mutex mutex;
    std::deque<SGenericOriginal> originals;
};

void DeleteGenericOriginals(asIScriptEngine* engine) {
    delete static_cast<SGenericOriginals*>(engine->GetUserData(kGenericOriginalsData));
}

const SGenericOriginal* KeepGenericOriginal(asIScriptEngine& engine, asGENFUNC_t function,
                                            void* auxiliary) {
    auto* kept = static_cast<SGenericOriginals*>(engine.GetUserData(kGenericOriginalsData));
    if (!kept) {
        kept = new SGenericOriginals;
        engine.SetUserData(kept, kGenericOriginalsData);
        engine.SetEngineUserDataCleanupCallback(DeleteGenericOriginals, kGenericOriginalsData);
    }
    const std::lock_guard lock(kept->mutex);
    for (const SGenericOriginal& original : kept->originals) {
        if (original.function == function && original.auxiliary == auxiliary)
            return &original;
    }
    return &kept->originals.emplace_back(SGenericOriginal{function, auxiliary});
}

} // namespace

bool TakeNestedException(asIScriptContext& context) {
    SNestedRaise* watch = t_nestedRaise;
    asUINT level = 0;
    if (!watch || watch->context != &context || !context.IsNested(&level) ||
        level != watch->comparisonLevel)
        return false;
    if (watch->ownComparisons)
        return true;
    // The add-on goes on comparing after a comparison raised: the first exception is the sort's.
    if (watch->message.empty()) {
        const char* message = context.GetExceptionString();
        watch->message = message && *message ? message : "exception in a sort's comparison";
    }
    return true;
}

bool ReturnsHandle(ERegistrationKind kind, const char* declaration) {
    if (kind == ERegistrationKind::Factory)
        return true;
    if (kind == ERegistrationKind::Constructor || !declaration)
        return false;
    const char* parameters = std::strchr(declaration, '(');
    const char* handle = std::strchr(declaration, '@');
    return handle && (!parameters || handle < parameters);
}

bool FindGuardedForm(asIScriptEngine& engine, ERegistrationKind kind, const char* object,
                     const char* declaration, const asSFuncPtr& function, asDWORD convention,
                     void* auxiliary, SGuardedForm* form) {
    if (!declaration || !form)
        return false;
    // A method pointer (flag 3) is what the add-ons register for their methods; their
    // factories are plain functions (flag 2).
    if (const SNativeForm* native = FindNativeForm(kind, object, declaration, convention);
        native && function.flag >= 2) {
        *form = {native->function, native->convention, nullptr};
        return true;
    }
    if (!ReturnsHandle(kind, declaration))
        return false;
    if (convention == asCALL_GENERIC) {
        const auto called = reinterpret_cast<asGENFUNC_t>(function.ptr.f.func);
        if (!called || called == &CallGuardedGeneric)
            return false;
        *form = {asFUNCTION(CallGuardedGeneric), asCALL_GENERIC,
                 const_cast<SGenericOriginal*>(KeepGenericOriginal(engine, called, auxiliary))};
        return true;
    }
    return false;
}

} // namespace Tovik::AngelScriptEngine
