#pragma once
// The registration list of the native plug-in functions: every function the
// scripts' bindings call by name, with its address. Referencing them here
// keeps them linked into the player, whose exported symbols the managed
// runtime resolves the scripts' native calls from.

struct NativePluginFunction
{
    const char* name;
    void* address;
};

// The 104 entries, in registration order.
const NativePluginFunction* GetNativePluginFunctions(int& count);

// Checks that each function is found under its name among the program's
// exported symbols, as the scripts' calls will look for it; a missing one is
// logged as an error. Returns how many were found.
int RegisterNativePluginFunctions();
