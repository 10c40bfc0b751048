#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

// The managed class (and its vtable in the root domain) that wraps each
// engine class ID: the class of the nearest ancestor, the ID itself first,
// that has a managed counterpart in namespace VexelEngine of the engine
// assembly deriving from the managed Object. Built by the MonoManager.

// Sizes the table to the largest registered class ID + 1; with an engine
// image the entries are filled, without one they stay null.
void RebuildScriptingClassTable(MonoImage* engineImage);
// Empties the table and unpublishes it.
void ClearScriptingClassTable();

ScriptingClassPtr GetScriptingClassForClassID(int classID);
MonoVTable* GetScriptingVTableForClassID(int classID);
// The vtable of a one-dimensional array of that class: arrays made from it
// need no class lookup (the runtime locks its array-class cache for one).
MonoVTable* GetScriptingArrayVTableForClassID(int classID);
int GetScriptingClassTableSize();
