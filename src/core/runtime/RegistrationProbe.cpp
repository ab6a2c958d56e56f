#include "core/runtime/ObjectsFactory.h"

namespace Tovik::Runtime {

// Registered like every factory-creatable class, but no code refers to this file. The test suite
// looks its registration up by GUID: if the library ever stopped keeping the static initialisers
// of translation units that nothing calls into, this registration would be the first to go.
class CRegistrationProbe {
public:
    static constexpr const char* ClassGUID = "{6B0F3E52-9C1A-4D27-8E45-3A9D1C7B2F60}";
    static constexpr const char* InterfaceGUID = ClassGUID;
};

} // namespace Tovik::Runtime

template class Tovik::Runtime::TStaticFactory<Tovik::Runtime::CRegistrationProbe,
                                              Tovik::Runtime::CRegistrationProbe>;
