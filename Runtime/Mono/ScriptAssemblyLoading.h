#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>

// Reads an assembly file (relative paths against the engine's current
// directory) and loads it into the root domain under its path, with its
// debug symbols when a ".mdb" file lies beside it. An unreadable file gives
// null silently; a bad image or assembly prints a console line and gives null.
MonoImage* LoadScriptAssemblyImage(const std::string& path);
