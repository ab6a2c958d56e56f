#pragma once

#include "math/functions/FlatProgram.h"
#include "math/functions/Function.h"

#include <memory>
#include <vector>

// The function objects that formulas build: a tree of function objects, kept whole for what
// callers see of it, evaluated through its flattened program (FlatProgram.h).
//
// What callers see is the tree's: the class GUID, the stored form (Serialize writes the tree's
// content) and a read (DeSerialize reads into the tree, after which the program is compiled
// again). Nothing stored changes, and a stored formula reads back as the plain tree. A clone
// owns a clone of the tree with its own program; its constants no longer belong to any
// parametrized function, so they fold at their current values.
//
// The live constants (the parameters that a parametrized function sets in place) and the
// proxies inside the tree are read at every evaluation: setting a parameter or binding a curve
// takes effect at once, with no new compile. A tree that the program cannot take (more
// registers than it has) is evaluated as a tree.
//
// Threads: as every function object: evaluation only reads, allocates nothing and may run on
// several threads at once; DeSerialize and the parameter setters must not overlap it.

namespace Tovik::Math {

template <class T>
class TFlattenedFunction : public virtual T {
public:
    // Takes over the tree (not null) and compiles it. live lists the addresses of its constants
    // whose values change in place after this.
    TFlattenedFunction(std::unique_ptr<T> tree, std::vector<const void*> live);
    // Clones the tree and compiles the clone.
    TFlattenedFunction(const TFlattenedFunction& other);
    TFlattenedFunction& operator=(const TFlattenedFunction&) = delete;
    ~TFlattenedFunction() override;

    // The tree's own class and content.
    const char* GetClassGUID() const override;
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads into the tree, then compiles it again.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The tree that is evaluated, for readers and for tests that compare with it.
    const T& GetTree() const { return *m_tree; }
    const CFlatProgram& GetProgram() const { return m_program; }

protected:
    void Compile();

    std::unique_ptr<T> m_tree;
    std::vector<const void*> m_live;
    CFlatProgram m_program;
};

extern template class TFlattenedFunction<IConstant>;
extern template class TFlattenedFunction<IFunction>;
extern template class TFlattenedFunction<IBinaryFunction>;

class CFlattenedConstant final : public TFlattenedFunction<IConstant> {
public:
    using TFlattenedFunction::TFlattenedFunction;

    double GetValue() const override {
        return m_program.IsCompiled() ? m_program.Run(0.0, 0.0) : m_tree->GetValue();
    }
    IConstant* Clone() const override { return new CFlattenedConstant(*this); }
};

class CFlattenedFunction final : public TFlattenedFunction<IFunction> {
public:
    using TFlattenedFunction::TFlattenedFunction;

    // The program runs inline here: one call for each evaluation.
    double Evaluate(double x) const override;
    void EvaluateBatch(const double* x, double* y, int count) const override;
    IFunction* Clone() const override { return new CFlattenedFunction(*this); }
};

class CFlattenedBinaryFunction final : public TFlattenedFunction<IBinaryFunction> {
public:
    using TFlattenedFunction::TFlattenedFunction;

    double Evaluate(double x, double y) const override {
        return m_program.IsCompiled() ? m_program.Run(x, y) : m_tree->Evaluate(x, y);
    }
    void EvaluateBatch(const double* x, const double* y, double* z, int count) const override;
    IBinaryFunction* Clone() const override { return new CFlattenedBinaryFunction(*this); }
};

// The tree (taken over) behind its flattened form; null for a null tree. live as for
// TFlattenedFunction.
std::unique_ptr<IConstant> Flatten(std::unique_ptr<IConstant> tree,
                                   std::vector<const void*> live = {});
std::unique_ptr<IFunction> Flatten(std::unique_ptr<IFunction> tree,
                                   std::vector<const void*> live = {});
std::unique_ptr<IBinaryFunction> Flatten(std::unique_ptr<IBinaryFunction> tree,
                                         std::vector<const void*> live = {});

} // namespace Tovik::Math
