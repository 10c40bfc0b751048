// Internal calls of VexelEngine.Input and VexelEngine.Behaviour.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/DeviceServices.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <cstdint>

namespace
{
    // Mouse buttons are keys from 323 on; a button whose key would fall
    // outside the key codes is never pressed.
    int MouseButtonKey(int button)
    {
        // Button 0 gives 323 and button 2 gives 325. The sum is made in 64 bits because a button
        // near the largest int would overflow before the range test.
        const int64_t code = 323 + (int64_t)button;
        return code >= 0 && code < kKeyCount ? (int)code : -1;
    }
}

void Behaviour_Set_Custom_PropEnabled(MonoObject* self, ScriptingBool value)
{
    Behaviour* behaviour = ScriptingObjectToNative<Behaviour>(self);
    if (behaviour == nullptr)
        RaiseNullException();
    // Runs for enabling and disabling alike, and ahead of SetEnabled, so the entry is already
    // dropped when the state changes.
    ForgetStoppedBehaviour(behaviour->GetInstanceID());
    behaviour->SetEnabled(value != 0);
}

Vector3f Input_Get_Custom_PropMousePosition()
{
    const float* position = GetInputManager().GetMousePosition();
    // The mouse has two coordinates, so z is a fixed 0.
    return Vector3f(position[0], position[1], 0.0F);
}

ScriptingBool Input_CUSTOM_GetMouseButton(int button)
{
    const int key = MouseButtonKey(button);
    // The range test comes first, so the -1 of an invalid button never reaches the input manager.
    return key >= 0 && GetInputManager().GetKey(key) ? 1 : 0;
}

ScriptingBool Input_CUSTOM_GetMouseButtonDown(int button)
{
    const int key = MouseButtonKey(button);
    return key >= 0 && GetInputManager().GetKeyDown(key) ? 1 : 0;
}

ScriptingBool Input_CUSTOM_GetMouseButtonUp(int button)
{
    const int key = MouseButtonKey(button);
    return key >= 0 && GetInputManager().GetKeyUp(key) ? 1 : 0;
}

ScriptingBool Input_CUSTOM_GetButton(MonoString* buttonName)
{
    return GetInputManager().GetButton(MonoStringToStdString(buttonName)) ? 1 : 0;
}

ScriptingBool Input_CUSTOM_GetButtonDown(MonoString* buttonName)
{
    return GetInputManager().GetButtonDown(MonoStringToStdString(buttonName)) ? 1 : 0;
}

float Input_CUSTOM_GetAxis(MonoString* axisName)
{
    return GetInputManager().GetAxis(MonoStringToStdString(axisName));
}

MonoString* Input_Get_Custom_PropInputString()
{
    return CreateScriptingStringFromStdString(GetInputManager().GetInputString());
}

Vector3f Input_Get_Custom_PropAcceleration()
{
    return GetDeviceServices().GetAcceleration();
}

int Input_Get_Custom_PropTouchCount()
{
    return GetDeviceServices().GetActiveTouchCount();
}

TouchRecord Input_CUSTOM_GetTouch(int index)
{
    DeviceServices& services = GetDeviceServices();
    // With two active touches, indexes 0 and 1 pass and 2 raises; with none, each index raises.
    if (index < 0 || index >= services.GetActiveTouchCount())
        RaiseVexelException("Index out of bounds.");
    // Zeroed first, so a field the service leaves alone reads as 0 and not as leftover memory.
    TouchRecord touch = {};
    // The service can still refuse an index that passed the range test; that raises instead of
    // returning the zeroed record as a touch.
    if (!services.GetActiveTouch(index, touch))
        RaiseVexelException("Internal error.");
    return touch;
}
