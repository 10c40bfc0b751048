#pragma once
// The object side of engine start-up that binding tests need once per
// program: the test environment has registered the classes and started the
// managed runtime; this builds the manager slots and message tables and lets
// scripts clone and destroy engine objects.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GameObjectUtilityScripting.h"

inline bool StartScriptedEngineObjectsOnce()
{
    static bool started = false;
    if (started)
        return false;
    started = true;
    GetManagerContext().InitializeClassIDs();
    MessageHandler::InitializeMessageIDs();
    Object::PostInitializeAllClasses();
    MessageHandler::BuildClassForwarders();
    InstallObjectOperationsForScripting();
    return true;
}
