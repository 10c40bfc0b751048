#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>

// Reads an assembly file (relative paths against the engine's current
// directory) and loads it into the root domain under its path, with its
// debug symbols when a ".mdb" file lies beside it. An unreadable file gives
// null silently; a bad image or assembly prints a console line and gives null.
MonoImage* LoadScriptAssemblyImage(const std::string& path);

// Where a data folder keeps a record of what its build wrote, an assembly or
// symbol file that does not match it is refused. The data builder, which
// reads the assemblies it is about to record (the compiler may have made
// them anew since the last record), turns that off.
void SetScriptAssemblyRecordChecked(bool checked);
// The assembly was refused (damaged, not the recorded one, or needing one
// that is missing or refused) with a line that named it and the cause.
bool WasScriptAssemblyRefusalSaid(const std::string& path);
