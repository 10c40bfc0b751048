#include "Runtime/BaseClasses/ThinClasses.h"
#include "Runtime/Graphics/Texture.h"

// Classes whose real implementation lives elsewhere and has not arrived yet.
// They carry no fields; each is registered with its real ID, name, base and
// abstract flag, so the registry does not change when the real class lands.
// The class that lands defines RegisterClass_<Name> itself and its line here
// goes away.
// THIN_CLASS(Name, C++ base, registry base ID, abstract)

