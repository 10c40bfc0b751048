#pragma once
// Class registry, message table and manager context, once per process, as
// engine start-up builds them.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"

inline void StartEngineCoreOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RegisterAllClasses();
    Object::InitializeAllClasses();
    GetManagerContext().InitializeClassIDs();
    MessageHandler::InitializeMessageIDs();
    Object::PostInitializeAllClasses();
    MessageHandler::BuildClassForwarders();
}
