/*
 * Walks the internal-call table once and hands each pair to Mono, using the raw registration for
 * direct entries and the ordinary one for the rest.
 */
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
    {
        if (table[i].direct)
            mono_dangerous_add_raw_internal_call(table[i].name, table[i].function);
        else
            RuntimeAddInternalCall(table[i].name, table[i].function);
    }
}
