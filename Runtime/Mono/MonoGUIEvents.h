#pragma once
class GUIScriptCalls;

// The GUI event manager over script components: their OnGUI, their layout
// flag, and the managed GUI's windows and keyboard-control entry points
// (skipped while the engine assembly has none).
GUIScriptCalls& GetMonoGUIScriptCalls();

// Engine start-up makes the manager and shutdown deletes it; script
// components with OnGUI join its list; the player loop dispatches the queued
// events and sends the repaint.
void InstallGUIEventManager();
