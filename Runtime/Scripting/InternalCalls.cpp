#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Mono/MonoIncludes.h"

void RuntimeAddInternalCall(const char* name, const void* function)
{
    mono_add_internal_call(name, function);
}

void RegisterInternalCallList()
{
    size_t count = 0;
    const InternalCallEntry* table = GetInternalCallTable(count);
    for (size_t i = 0; i < count; i++)
        RuntimeAddInternalCall(table[i].name, table[i].function);
}
