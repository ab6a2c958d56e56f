#include "core/runtime/ObjectsFactory.h"

// Stored typed values of the scalar types are created through the registry like objects: each
// scalar is registered under one GUID that serves as its class and its interface GUID, and a new
// one starts at zero.
template class Tovik::Runtime::TStaticFactory<char, char>;
template class Tovik::Runtime::TStaticFactory<float, float>;
template class Tovik::Runtime::TStaticFactory<double, double>;
