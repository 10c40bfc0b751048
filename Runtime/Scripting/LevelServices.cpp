/*
 * Holds the current level services in a pointer that is never null: passing null selects the
 * default object.
 */
#include "Runtime/Scripting/LevelServices.h"

namespace
{
    LevelServices gDefaultLevelServices;
    LevelServices* gLevelServices = &gDefaultLevelServices;
}

LevelServices& GetLevelServices()
{
    return *gLevelServices;
}

void SetLevelServices(LevelServices* services)
{
    gLevelServices = services ? services : &gDefaultLevelServices;
}
