/*
 * Binds the free names of a built formula to values, curves and surfaces after the build. Three
 * name maps list the tree's objects under the name each stands for; the builder fills them through
 * the Add methods and hands the finished tree over with SetFunction. A setter looks its name up
 * once and then writes into each listed object in place, so the next evaluation of the tree sees
 * the change without a rebuild. The maps borrow those objects and the parametrized function owns
 * the tree, so a listed pointer is good only while the tree that holds it lives.
 */
#include "math/functions/ParametrizedFunction.h"

#include "core/text/CharHash.h"
#include "core/text/ConstValueIterator.h"
#include "core/text/StringUtils.h"
#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FunctionProxy.h"

#include <boost/unordered_map.hpp>

#include <vector>

namespace Tovik::Math {

namespace {

// Name -> the list of the tree's objects that stand for the name. The map owns copies of its
// keys and the lists, never the objects in them.
template <class X>
class TNameMap {
public:
    using CMap = boost::unordered_map<const char*, std::vector<X*>, CoreUtilities::CCharHash,
                                      CoreUtilities::CCharEquals>;

    TNameMap()
        : m_map(16) {
        m_map.max_load_factor(1.0f);
    }
    ~TNameMap() {
        // The key type is a plain pointer, so the map's own destructor would not free the copied
        // characters.
        for (auto& entry : m_map)
            delete[] entry.first;
    }
    // A copy would share the key pointers, and both destructors would free them.
    TNameMap(const TNameMap&) = delete;
    TNameMap& operator=(const TNameMap&) = delete;

    bool Add(const char* name, X* object) {
        if (Core::StringUtils::IsEmpty(name) || !object)
            return false;
        // The key is copied only for a new name; a further occurrence joins the existing list.
        // Nothing checks whether the object is already listed, so each one should be registered
        // once.
        auto found = m_map.find(name);
        if (found == m_map.end()) {
            char* key = Core::StringUtils::Duplicate(name);
            // Until emplace succeeds the map does not own the key, so a throw has to free it here.
            try {
                found = m_map.emplace(key, std::vector<X*>()).first;
            } catch (...) {
                delete[] key;
                throw;
            }
        }
        found->second.push_back(object);
        return true;
    }

    // The list of the name; null for a null or unknown name.
    const std::vector<X*>* Find(const char* name) const {
        if (!name)
            return nullptr;
        const auto found = m_map.find(name);
        return found == m_map.end() ? nullptr : &found->second;
    }

    const CMap& GetMap() const { return m_map; }

private:
    CMap m_map;
};

// Walks the names of one map in its own order.
template <class Map>
class TNamesIterator : public Containers::IConstValueIterator<const char*> {
public:
    explicit TNamesIterator(const Map& map)
        : m_map(map)
        , m_position(map.begin()) {}

    bool IsEnd() const override { return m_position == m_map.end(); }
    void GoToEnd() override { m_position = m_map.end(); }
    void First() override { m_position = m_map.begin(); }
    void Next() override {
        if (m_position != m_map.end())
            ++m_position;
    }
    // The pointer is the map's own key: it must not be freed and is valid as long as the map. At
    // the end the result is null.
    const char* GetValue() const override {
        return m_position == m_map.end() ? nullptr : m_position->first;
    }

private:
    const Map& m_map;
    // Adding a name may rehash the map, which invalidates this position, so names must not be
    // added during a walk.
    typename Map::const_iterator m_position;
};

template <class X>
Containers::IConstValueIterator<const char*>* CreateNamesIterator(const TNameMap<X>& names) {
    return new TNamesIterator<typename TNameMap<X>::CMap>(names.GetMap());
}

// Binds a clone of the function to every proxy of the list: the first proxy owns it, the others
// borrow it. Each proxy deletes the function it owned before.
template <class Proxy, class F>
bool BindClone(const std::vector<Proxy*>* proxies, const F& function) {
    // Returning before the clone is made leaves nothing to free for an unknown name.
    if (!proxies || proxies->empty())
        return false;
    // Cloned before any holder changes, so the function passed in may be the very one bound now,
    // which the loop deletes.
    const F* clone = function.Clone();
    bool first = true;
    // One clone serves every occurrence. With three proxies the calls are Set(clone, true),
    // Set(clone, false), Set(clone, false), so exactly one holder is told to delete it.
    for (Proxy* proxy : *proxies) {
        proxy->GetValueHolder().Set(clone, first);
        first = false;
    }
    return true;
}

} // namespace

// The maps are separate, so a formula may use one name both as a value and as a call, and each
// setter reaches only its own kind. The type is complete only in this source, which is why the
// constructor and destructor are defined here: unique_ptr needs the full type to delete it.
template <class T>
struct TParametrizedFunction<T>::CMaps {
    TNameMap<CParameter> parameters;
    TNameMap<CFunctionProxy> curves;
    TNameMap<CBinaryFunctionProxy> surfaces;
};

template <class T>
TParametrizedFunction<T>::TParametrizedFunction()
    : m_maps(std::make_unique<CMaps>()) {}

template <class T>
TParametrizedFunction<T>::~TParametrizedFunction() {
    // The lists only point into the tree; nothing reads them once the tree is gone.
    delete m_function;
    m_function = nullptr;
}

template <class T>
void TParametrizedFunction<T>::SetFunction(T* function) {
    // Without this test, setting the current function again would delete it and keep the dangling
    // pointer.
    if (function == m_function)
        return;
    delete m_function;
    m_function = function;
}

template <class T>
bool TParametrizedFunction<T>::AddParameter(const char* name, CParameter* constant) {
    return m_maps->parameters.Add(name, constant);
}

template <class T>
bool TParametrizedFunction<T>::AddCurve(const char* name, CFunctionProxy* proxy) {
    return m_maps->curves.Add(name, proxy);
}

template <class T>
bool TParametrizedFunction<T>::AddSurface(const char* name, CBinaryFunctionProxy* proxy) {
    return m_maps->surfaces.Add(name, proxy);
}

template <class T>
bool TParametrizedFunction<T>::SetParamValue(const char* name, double value) {
    const auto* constants = m_maps->parameters.Find(name);
    if (!constants)
        return false;
    // In a formula such as a * x + a the name has two constants, and both must change together.
    for (CParameter* constant : *constants)
        constant->SetValue(value);
    // A list can be empty when push_back threw in Add for a new name; that counts as not found.
    return !constants->empty();
}

template <class T>
bool TParametrizedFunction<T>::SetCurve(const char* name, const IFunction& curve) {
    return BindClone(m_maps->curves.Find(name), curve);
}

template <class T>
bool TParametrizedFunction<T>::SetSurface(const char* name, const IBinaryFunction& surface) {
    return BindClone(m_maps->surfaces.Find(name), surface);
}

template <class T>
Containers::IConstValueIterator<const char*>*
TParametrizedFunction<T>::CreateParamNamesIterator() const {
    return CreateNamesIterator(m_maps->parameters);
}

template <class T>
Containers::IConstValueIterator<const char*>*
TParametrizedFunction<T>::CreateCurveNamesIterator() const {
    return CreateNamesIterator(m_maps->curves);
}

template <class T>
Containers::IConstValueIterator<const char*>*
TParametrizedFunction<T>::CreateSurfaceNamesIterator() const {
    return CreateNamesIterator(m_maps->surfaces);
}

// The header declares these instantiations extern, so another T needs a line here, one there and
// its own TParameterConstant.
template class TParametrizedFunction<IConstant>;
template class TParametrizedFunction<IFunction>;
template class TParametrizedFunction<IBinaryFunction>;

} // namespace Tovik::Math
