/*
 * Puts a compiled program in front of a tree of function objects: the evaluators run the program,
 * while class GUID and storage pass straight to the tree. Construction, copying and reading all
 * end in Compile, which leaves m_program either compiled or cleared. The evaluators test
 * IsCompiled on each call and fall back to the tree, so both states give a usable object. Flatten
 * chooses the wrapper class for each interface.
 */
#include "math/functions/FlattenedFunction.h"

#include "math/functions/FlatProgramExecute.h"

#include "serialization/DataStream.h"

#include <utility>

namespace Tovik::Math {

template <class T>
TFlattenedFunction<T>::TFlattenedFunction(std::unique_ptr<T> tree, std::vector<const void*> live)
    : m_tree(std::move(tree))
    , m_live(std::move(live)) {
    Compile();
}

// m_live stays empty here: the other object's addresses name constants in its own tree, not in the
// clone.
template <class T>
TFlattenedFunction<T>::TFlattenedFunction(const TFlattenedFunction& other)
    : m_tree(other.m_tree->Clone()) {
    Compile();
}

template <class T>
TFlattenedFunction<T>::~TFlattenedFunction() = default;

template <class T>
const char* TFlattenedFunction<T>::GetClassGUID() const {
    return m_tree->GetClassGUID();
}

template <class T>
bool TFlattenedFunction<T>::Serialize(Serialization::IWriteDataStream& stream) const {
    return m_tree->Serialize(stream);
}

template <class T>
bool TFlattenedFunction<T>::DeSerialize(const Serialization::IReadDataStream& stream) {
    // The read may replace any object of the tree: the program must not outlive it.
    m_program.Clear();
    const bool result = m_tree->DeSerialize(stream);
    // Runs after a failed read too, since the tree may have changed in part and the program was
    // cleared above.
    Compile();
    return result;
}

template <class T>
void TFlattenedFunction<T>::Compile() {
    try {
        m_program.Compile(*m_tree, m_live);
    } catch (...) {
        // Without a program the tree evaluates itself.
        m_program.Clear();
    }
}

template class TFlattenedFunction<IConstant>;
template class TFlattenedFunction<IFunction>;
template class TFlattenedFunction<IBinaryFunction>;

namespace {

// The null test must come first, because the constructor compiles *m_tree at once.
template <class C, class T>
std::unique_ptr<T> MakeFlattened(std::unique_ptr<T> tree, std::vector<const void*> live) {
    if (!tree)
        return nullptr;
    return std::make_unique<C>(std::move(tree), std::move(live));
}

} // namespace

std::unique_ptr<IConstant> Flatten(std::unique_ptr<IConstant> tree, std::vector<const void*> live) {
    return MakeFlattened<CFlattenedConstant>(std::move(tree), std::move(live));
}

std::unique_ptr<IFunction> Flatten(std::unique_ptr<IFunction> tree, std::vector<const void*> live) {
    return MakeFlattened<CFlattenedFunction>(std::move(tree), std::move(live));
}

std::unique_ptr<IBinaryFunction> Flatten(std::unique_ptr<IBinaryFunction> tree,
                                         std::vector<const void*> live) {
    return MakeFlattened<CFlattenedBinaryFunction>(std::move(tree), std::move(live));
}

double CFlattenedFunction::Evaluate(double x) const {
    return m_program.IsCompiled() ? m_program.RunCompiled(x, 0.0) : m_tree->Evaluate(x);
}

void CFlattenedFunction::EvaluateBatch(const double* x, double* y, int count) const {
    if (!m_program.IsCompiled()) {
        m_tree->EvaluateBatch(x, y, count);
        return;
    }
    // A curve has no second argument array, hence nullptr; the choice between program and tree is
    // made once for the whole batch.
    m_program.RunBatch(x, nullptr, y, count);
}

void CFlattenedBinaryFunction::EvaluateBatch(const double* x, const double* y, double* z,
                                             int count) const {
    if (!m_program.IsCompiled()) {
        m_tree->EvaluateBatch(x, y, z, count);
        return;
    }
    m_program.RunBatch(x, y, z, count);
}

} // namespace Tovik::Math
