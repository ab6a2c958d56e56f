/*
 * Explicitly instantiates one TStaticFactory for each class and interface pair that the tests
 * create by GUID. CTestSquare appears twice because it is registered under two interfaces. A new
 * test class needs its own instantiation here.
 */
#include "RegisteredTestClasses.h"

#include "core/runtime/ObjectsFactory.h"

template class Tovik::Runtime::TStaticFactory<Tovik::Runtime::Testing::CTestSquare,
                                              Tovik::Runtime::Testing::ITestShape>;
template class Tovik::Runtime::TStaticFactory<Tovik::Runtime::Testing::CTestSquare,
                                              Tovik::Runtime::Testing::ITestNamed>;
template class Tovik::Runtime::TStaticFactory<Tovik::Runtime::Testing::CTestTriangle,
                                              Tovik::Runtime::Testing::ITestShape>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::Runtime::Testing::CTestLoader, Tovik::DataModel::Objects::IDynamicPropertyValueLoader>;
