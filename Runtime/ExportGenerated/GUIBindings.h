#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

#include <string>

struct GUIInputEvent;

// Whether the loaded engine assembly lays out Event, GUIStyle, IDList and
// the style draw records as the engine reads them (checked once per
// assembly, reported when not).
bool ManagedGUILayoutMatches();

// What an engine assembly lacks of the GUI classes' fields the engine reads
// by name (one renamed), empty when nothing: such an assembly is not the
// engine's, and is refused as it loads, naming its file, not met as an
// error at every GUI call.
std::string ManagedGUIFieldsMissing(MonoImage* engineImage);

// After every assembly load: the in-game windows' control-ID list is made
// and the layouts above are checked.
void InstallGUIStateIDListHook();

// Fills a managed Event from the engine's record; the managed copy never
// holds the record's command text.
void CopyGUIEventToManaged(MonoObject* managed, const GUIInputEvent& event);

// Fills the first built-in skin slot with a loaded skin (a test's own); the
// resource is then not looked up while that object lives.
void SetBuiltinGUISkin(int instanceID);
