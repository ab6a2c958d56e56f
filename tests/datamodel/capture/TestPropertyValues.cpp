/*
 * Explicitly instantiates the factory template for the number-pair property value in this
 * translation unit.
 */
#include "datamodel/capture/TestPropertyValues.h"

#include "core/runtime/ObjectsFactory.h"

template class Tovik::Runtime::TStaticFactory<Tovik::Testing::CPairProperty,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
