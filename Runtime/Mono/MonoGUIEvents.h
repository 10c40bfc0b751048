#pragma once
#include "Runtime/Scripting/ScriptingTypes.h"

class GUIScriptCalls;
struct GUIInputEvent;

// The GUI event manager over script components: their OnGUI, their layout
// flag, and the managed GUI's windows and keyboard-control entry points
// (skipped while the engine assembly has none).
GUIScriptCalls& GetMonoGUIScriptCalls();

// Engine start-up makes the manager and shutdown deletes it; script
// components with OnGUI join its list; the player loop dispatches the queued
// events and sends the repaint.
void InstallGUIEventManager();

// The managed control-ID list of the in-game windows over the GUI state's
// list: made after every assembly load and on first use; null while the
// engine assembly has no IDList class.
void CreateGUIStateIDList();
MonoObject* GetInGameWindowsIDListObject();

// A managed Event filled from the engine's record; the managed copy never
// holds the record's command text (the engine owns and frees it).
MonoObject* CreateManagedEvent(MonoClass* eventClass, const GUIInputEvent& event);
