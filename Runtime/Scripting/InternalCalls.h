#pragma once
#include <cstddef>

// One name-to-function pair of the managed runtime's internal-call table;
// names have the form "VexelEngine.Class::member".
struct InternalCallEntry
{
    const char* name;
    const void* function;
};

// Adds one pair to the runtime's table (the runtime copies the name).
void RuntimeAddInternalCall(const char* name, const void* function);

// The single table every internal call is registered from
// (Runtime/ExportGenerated/InternalCallTable.cpp).
const InternalCallEntry* GetInternalCallTable(size_t& count);

// Registers the whole table; run once after the root domain exists and
// before any managed code runs.
void RegisterInternalCallList();
