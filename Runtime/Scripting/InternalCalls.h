#pragma once
#include <cstddef>

// One name-to-function pair of the managed runtime's internal-call table;
// names have the form "VexelEngine.Class::member". A direct call is entered
// without the runtime's thread-state change around it (two thread-local
// look-ups a call): only for short calls that never block or wait.
struct InternalCallEntry
{
    const char* name;
    const void* function;
    bool direct = false;
};

// Adds one pair to the runtime's table (the runtime copies the name).
void RuntimeAddInternalCall(const char* name, const void* function);

// The single table every internal call is registered from
// (Runtime/ExportGenerated/InternalCallTable.cpp).
const InternalCallEntry* GetInternalCallTable(size_t& count);

// Registers the whole table; run once after the root domain exists and
// before any managed code runs.
void RegisterInternalCallList();
