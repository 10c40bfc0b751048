// Internal calls of VexelEngine.GUI, VexelEngine.GUIUtility and
// VexelEngine.GUIStyle over the GUI event manager's shared state. Without a
// manager (before start-up, after shutdown) reads answer zero and writes do
// nothing.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Input/GUIEventManager.h"

int GUI_Get_Custom_PropDepth()
{
    GUIEventManager* gui = GetGUIEventManager();
    return gui ? gui->GetGUIDepth() : 0;
}

void GUI_Set_Custom_PropDepth(int depth)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetGUIDepth(depth);
}

ScriptingBool GUIUtility_CUSTOM_GetMouseUsed()
{
    GUIEventManager* gui = GetGUIEventManager();
    return gui && gui->GetMouseUsed() ? 1 : 0;
}

void GUIUtility_CUSTOM_SetMouseUsed(ScriptingBool used)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetMouseUsed(used != 0);
}

void GUIUtility_CUSTOM_SetHasKeyboardControl(ScriptingBool value)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetHasKeyboardControl(value != 0);
}

void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(ScriptingBool value)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetDidGUIWindowsEatLastEvent(value != 0);
}

void GUIUtility_CUSTOM_SetKeyboardScriptInstanceID(int instanceID)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetKeyboardScriptInstanceID(instanceID);
}

ScriptingBool GUIUtility_CUSTOM_CurrentScriptHasKeyboardFocus()
{
    GUIEventManager* gui = GetGUIEventManager();
    return gui && gui->CurrentScriptHasKeyboardFocus() ? 1 : 0;
}

int GUIUtility_CUSTOM_GetKeyboardDirection()
{
    GUIEventManager* gui = GetGUIEventManager();
    return gui ? gui->GetKeyboardDirection() : 0;
}

void GUIUtility_CUSTOM_SetKeyboardDirection(int direction)
{
    if (GUIEventManager* gui = GetGUIEventManager())
        gui->SetKeyboardDirection(direction);
}

float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset()
{
    GUIEventManager* gui = GetGUIEventManager();
    return gui ? gui->GetLastInputTime() : 0.0f;
}
