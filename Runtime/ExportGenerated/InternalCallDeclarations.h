/*
 * Gives the functions that scripts reach through Mono internal calls their C++ signatures, grouped
 * by managed class. Mono binds such a call by name to a bare function pointer and does not compare
 * signatures, so parameter order, width and passing by value or reference must agree with the
 * managed declaration; a mismatch garbles arguments at run time instead of failing the build.
 * Instance methods receive their managed object first, usually as self, and static ones have no
 * such parameter. Struct results come back by value or through a non-const reference, and managed
 * references travel as Mono pointers owned by the garbage collector.
 */
#pragma once
// The native side of every internal call, declared once for the table.
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/DeviceServices.h"

// VexelEngine.Object
ScriptingBool Object_CUSTOM_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs);
// Takes no placement. Internal_InstantiateSingle, declared after the GameObject calls, takes the
// same data plus a position and a rotation.
MonoObject* Object_CUSTOM_Internal_CloneSingle(MonoObject* data);
// Default arguments do not exist at this level: the managed side has to pass t even when it wants
// no delay.
void Object_CUSTOM_Destroy(MonoObject* obj, float t);
void Object_CUSTOM_DestroyImmediate(MonoObject* obj, ScriptingBool allowDestroyingAssets);
void Object_CUSTOM_DontDestroyOnLoad(MonoObject* target);
// MonoReflectionType is the managed System.Type object, not Mono's own type description; native
// code gets from one to the other with mono_reflection_type_get_type.
MonoArray* Object_CUSTOM_FindObjectsOfType(MonoReflectionType* type);
// Simple properties follow this Get_Custom_Prop and Set_Custom_Prop pattern. The string is a
// garbage-collected object, so native code that wants to keep the text needs its own copy of the
// characters.
MonoString* Object_Get_Custom_PropName(MonoObject* self);
// A managed string is a reference, so value can be null as well as empty.
void Object_Set_Custom_PropName(MonoObject* self, MonoString* value);
MonoString* Object_CUSTOM_ToString(MonoObject* self);

// VexelEngine.ScriptableObject
void ScriptableObject_CUSTOM_ctor(MonoObject* self);

// VexelEngine.Quaternion (value types arrive by reference, results by value)
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf& rotation);
// Slerp and Lerp have identical signatures, so binding one in place of the other would compile and
// show up as different motion.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Slerp(const Quaternionf& from, const Quaternionf& to, float t);
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Lerp(const Quaternionf& from, const Quaternionf& to, float t);
// The angle comes before the axis here, whereas Transform's RotateAround and RotateAroundLocal
// take the axis first.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_AngleAxis(float angle, const Vector3f& axis);
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_FromToRotation(const Vector3f& from, const Vector3f& to);
// Both arguments are Vector3f, so swapping forward and upwards compiles without complaint.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_LookRotation(const Vector3f& forward, const Vector3f& upwards);
// Three angles go in and a quaternion comes out; the next call goes the other way. The two have to
// agree on unit and rotation order for a round trip to hold.
Quaternionf Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f& euler);
Vector3f Quaternion_CUSTOM_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf& rotation);

// VexelEngine.Matrix4x4
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Inverse(const Matrix4x4f& m);
// Same signature as Inverse. For a pure rotation the two give the same matrix, so a mix-up can
// stay hidden until scale or translation is involved.
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_Transpose(const Matrix4x4f& m);
// The rotation sits between two Vector3f arguments; exchanging pos and s is not caught by the
// compiler.
Matrix4x4f Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f& pos, const Quaternionf& q, const Vector3f& s);


// VexelEngine.DeviceUtils, VexelEngine.DeviceSettings
void DeviceUtils_CUSTOM_Vibrate();
// These calls have no self: they describe the device as a whole.
int DeviceSettings_Get_Custom_PropGeneration();
MonoString* DeviceSettings_Get_Custom_PropModel();
// Application declares an internet reachability getter of the same shape further down, so a change
// in the meaning of the number concerns both.
int DeviceSettings_Get_Custom_PropInternetReachability();
// Belongs to the managed class SystemInfo, although it stands with the DeviceSettings calls.
MonoString* SystemInfo_Get_Custom_PropDeviceUniqueIdentifier();

// VexelEngine.DeviceKeyboard. The constructor's argument record arrives by
// value, laid out as the managed one (two string references, five ints).
struct DeviceKeyboardConstructorArguments
{
    // The references come first, so the ints need no padding before them. With 4-byte pointers the
    // ints start at offset 8 and the record takes 28 bytes; with 8-byte pointers they start at 16
    // and end at 36, which alignment rounds up to 40.
    MonoString* text;
    MonoString* placeholder;
    int keyboardType;
    int autocorrection;
    // The on-off values are ints too. Turning them into ScriptingBool would no longer match the
    // managed record's five ints.
    int multiline;
    int secure;
    int alert;
};
// Four static switches, one for each orientation. They have no self, so they apply to the keyboard
// class and not to one keyboard object.
void DeviceKeyboard_Set_Custom_PropAutorotateToPortrait(ScriptingBool value);
void DeviceKeyboard_Set_Custom_PropAutorotateToPortraitUpsideDown(ScriptingBool value);
void DeviceKeyboard_Set_Custom_PropAutorotateToLandscapeLeft(ScriptingBool value);
void DeviceKeyboard_Set_Custom_PropAutorotateToLandscapeRight(ScriptingBool value);
// Passing the record by value makes its size part of the calling convention: a field added here
// has to be added to the managed record in the same position.
void DeviceKeyboard_CUSTOM_DeviceKeyboard_InternalConstructorHelper(MonoObject* self, DeviceKeyboardConstructorArguments arguments);
MonoString* DeviceKeyboard_Get_Custom_PropText(MonoObject* self);
void DeviceKeyboard_Set_Custom_PropText(MonoObject* self, MonoString* value);
// Done can be read but not set through these calls, while active can be set but not read.
ScriptingBool DeviceKeyboard_Get_Custom_PropDone(MonoObject* self);
void DeviceKeyboard_Set_Custom_PropActive(MonoObject* self, ScriptingBool value);
// Counterpart of InternalConstructorHelper; both take the managed keyboard object itself.
void DeviceKeyboard_CUSTOM_Destroy(MonoObject* self);

// VexelEngine.Gizmos
void Gizmos_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f& from, const Vector3f& to);
// The radius is a plain float passed by value, while the vectors go by reference.
void Gizmos_CUSTOM_INTERNAL_CALL_DrawSphere(const Vector3f& center, float radius);
void Gizmos_CUSTOM_INTERNAL_CALL_DrawWireCube(const Vector3f& center, const Vector3f& size);
// The draw calls above take no colour, so the colour is state that outlives this call and affects
// what is drawn after it.
void Gizmos_CUSTOM_INTERNAL_set_color(const ColorRGBAf& value);

// VexelEngine.VexelLogWriter
void VexelLogWriter_CUSTOM_WriteStringToVexelLog(MonoString* text);

// VexelEngine.Transform
void Transform_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector3f& value);
// Struct properties use an INTERNAL_get and INTERNAL_set pair: the getter writes into storage the
// caller supplies, and the setter reads through a const reference.
void Transform_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector3f& value);
void Transform_CUSTOM_INTERNAL_get_localPosition(MonoObject* self, Vector3f& value);
// World and local versions have the same types, so a wrong binding here compiles and goes
// unnoticed on an object whose parent is not moved, turned or scaled.
void Transform_CUSTOM_INTERNAL_set_localPosition(MonoObject* self, const Vector3f& value);
void Transform_CUSTOM_INTERNAL_get_rotation(MonoObject* self, Quaternionf& value);
void Transform_CUSTOM_INTERNAL_set_rotation(MonoObject* self, const Quaternionf& value);
void Transform_CUSTOM_INTERNAL_get_localRotation(MonoObject* self, Quaternionf& value);
void Transform_CUSTOM_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf& value);
// The angles cross as a Vector3f, so the signature looks like that of a position or a scale.
void Transform_CUSTOM_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f& value);
void Transform_CUSTOM_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f& value);
void Transform_CUSTOM_INTERNAL_get_localScale(MonoObject* self, Vector3f& value);
void Transform_CUSTOM_INTERNAL_set_localScale(MonoObject* self, const Vector3f& value);
// This value and the two matrices below have getters alone. Scripts influence them through
// position, rotation, local scale or the parent.
void Transform_CUSTOM_INTERNAL_get_lossyScale(MonoObject* self, Vector3f& value);
void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f& value);
void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f& value);
// The result is returned by value, unlike the property getters above. The four direction and point
// conversions share one signature, so their names are all that tells them apart.
Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f& direction);
Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f& direction);
Vector3f Transform_CUSTOM_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f& position);
Vector3f Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f& position);
void Transform_CUSTOM_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f& axis, float angle);
void Transform_CUSTOM_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f& axis, float angle);
// The first vector is the place to look at and the second the up direction.
void Transform_CUSTOM_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f& worldPosition, const Vector3f& worldUp);
// The angles are const, so the answer is a plain yes or no and cannot hand back adjusted angles.
ScriptingBool Transform_CUSTOM_INTERNAL_CALL_AdmitAngles(MonoObject* self, const Vector3f& angles, int purpose);
MonoObject* Transform_Get_Custom_PropParent(MonoObject* self);
// The parent is a managed reference, so null can arrive here.
void Transform_Set_Custom_PropParent(MonoObject* self, MonoObject* parent);
MonoObject* Transform_Get_Custom_PropRoot(MonoObject* self);
// The property and the GetChildCount method below are separate entries with the same signature; a
// change in what counts as a child concerns both.
int Transform_Get_Custom_PropChildCount(MonoObject* self);
int Transform_CUSTOM_GetChildCount(MonoObject* self);
// The index is signed and comes from script, so negative and too large values can arrive. Valid
// ones run from 0 to the child count minus 1.
MonoObject* Transform_CUSTOM_GetChild(MonoObject* self, int index);
void Transform_CUSTOM_DetachChildren(MonoObject* self);
ScriptingBool Transform_CUSTOM_IsChildOf(MonoObject* self, MonoObject* parent);
MonoObject* Transform_CUSTOM_Find(MonoObject* self, MonoString* name);

// VexelEngine.Component, VexelEngine.GameObject, VexelEngine.Object at a position
MonoObject* Component_Get_Custom_PropGameObject(MonoObject* self);
// These shortcuts return a bare MonoObject*, and Mono does not check a returned object's class
// against the declared managed type. An object of the wrong kind would cause trouble later, away
// from this call.
MonoObject* Component_Get_Custom_PropTransform(MonoObject* self);
MonoObject* Component_Get_Custom_PropRigidbody(MonoObject* self);
MonoObject* Component_Get_Custom_PropLight(MonoObject* self);
MonoObject* Component_Get_Custom_PropRenderer(MonoObject* self);
MonoObject* Component_Get_Custom_PropAudio(MonoObject* self);
MonoObject* Component_Get_Custom_PropGuiText(MonoObject* self);
MonoObject* Component_Get_Custom_PropGuiTexture(MonoObject* self);
MonoObject* Component_Get_Custom_PropCollider(MonoObject* self);
// The general form: the wanted type is an argument instead of being fixed in the function's name,
// and GetComponents returns an array.
MonoObject* Component_CUSTOM_GetComponent(MonoObject* self, MonoReflectionType* type);
MonoArray* Component_CUSTOM_GetComponents(MonoObject* self, MonoReflectionType* type);
// The value is a managed object, so an int or a struct arrives boxed and a message without an
// argument can bring null. The last parameter has no name but must keep its place, since the
// managed caller passes it.
ScriptingBool Component_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/);
ScriptingBool Component_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/);
// Returns nothing because the managed object already exists and is passed in as mono. The creation
// calls of Mesh, Texture2D and Material have the same form.
void GameObject_CUSTOM_Internal_CreateGameObject(MonoObject* mono, MonoString* name);
// Here the object is the return value, in contrast to Internal_CreateGameObject.
MonoObject* GameObject_CUSTOM_CreatePrimitive(int type);
MonoObject* GameObject_CUSTOM_Find(MonoString* name);
// One object comes back from this call and an array from the plural one below; the names differ by
// a single letter.
MonoObject* GameObject_CUSTOM_FindGameObjectWithTag(MonoString* tag);
MonoArray* GameObject_CUSTOM_FindGameObjectsWithTag(MonoString* tag);
MonoString* GameObject_Get_Custom_PropTag(MonoObject* self);
void GameObject_Set_Custom_PropTag(MonoObject* self, MonoString* tag);
// Compares inside the engine, so the script does not need to fetch the tag as a managed string
// first.
ScriptingBool GameObject_CUSTOM_CompareTag(MonoObject* self, MonoString* tag);
int GameObject_Get_Custom_PropLayer(MonoObject* self);
void GameObject_Set_Custom_PropLayer(MonoObject* self, int layer);
ScriptingBool GameObject_Get_Custom_PropActive(MonoObject* self);
void GameObject_Set_Custom_PropActive(MonoObject* self, ScriptingBool value);
ScriptingBool GameObject_Get_Custom_PropIsStatic(MonoObject* self);
// The second parameter is unnamed, which a declaration allows; its type is what fixes the
// signature.
void GameObject_Set_Custom_PropIsStatic(MonoObject* self, ScriptingBool);
// GameObject has its own shortcut functions beside Component's, so a shortcut wanted on both
// classes needs an entry in each group.
MonoObject* GameObject_Get_Custom_PropTransform(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropRigidbody(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropCamera(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropLight(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropAnimation(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropConstantForce(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropRenderer(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropAudio(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropGuiText(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropNetworkView(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropGuiElement(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropGuiTexture(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropCollider(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropHingeJoint(MonoObject* self);
MonoObject* GameObject_Get_Custom_PropParticleEmitter(MonoObject* self);
MonoObject* GameObject_CUSTOM_GetComponent(MonoObject* self, MonoReflectionType* type);
// Finds the component by a type name in a string. A misspelt name is therefore found out at run
// time and not by a compiler.
MonoObject* GameObject_CUSTOM_GetComponentByName(MonoObject* self, MonoString* type);
MonoArray* GameObject_CUSTOM_GetComponents(MonoObject* self, MonoReflectionType* type);
// Same parameters as GetComponents. A managed array carries its element type: a Component[] filled
// with colliders still cannot be cast to Collider[], so the two calls are not interchangeable.
MonoArray* GameObject_CUSTOM_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type);
// Takes a type object, while AddComponent below takes a class name that has to be resolved first.
MonoObject* GameObject_CUSTOM_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* componentType);
MonoObject* GameObject_CUSTOM_AddComponent(MonoObject* self, MonoString* className);
ScriptingBool GameObject_CUSTOM_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/);
// A raw address instead of a managed object: the collector ignores it, and the type behind it does
// not show in the signature. Both sides must agree on that type, and the memory has to remain
// valid while scripts hold the address.
void* GameObject_CUSTOM_INTERNAL_ScriptReceiverChanges();
MonoArray* GameObject_CUSTOM_INTERNAL_DirectMessageReceivers(MonoObject* self, MonoString* methodName);
// The receiver is named by its instance ID, a plain int that does not keep the object alive, so it
// may be gone by the time the call arrives.
void GameObject_CUSTOM_INTERNAL_SendMessageToComponent(int instanceID, MonoString* methodName, MonoObject* value);
void GameObject_CUSTOM_INTERNAL_LogMessageException(MonoObject* exception, int instanceID);
ScriptingBool GameObject_CUSTOM_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/);
ScriptingBool GameObject_CUSTOM_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/);
void GameObject_CUSTOM_PlayAnimation(MonoObject* /*self*/, MonoObject* /*animation*/);
void GameObject_CUSTOM_StopAnimation(MonoObject* /*self*/);
MonoObject* Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f& pos, const Quaternionf& rot);

// VexelEngine.Time
float Time_Get_Custom_PropTime();
// Time's values are static, hence no self. Of the properties in this group, timeScale is the one
// with a setter.
float Time_Get_Custom_PropDeltaTime();
float Time_Get_Custom_PropSmoothDeltaTime();
float Time_Get_Custom_PropTimeScale();
void Time_Set_Custom_PropTimeScale(float value);
float Time_Get_Custom_PropRealtimeSinceStartup();
// Success is the return value and the seconds go out through a pointer. The result is a C++ bool
// where most calls use ScriptingBool, so the managed side has to expect that width.
bool LocalClock_CUSTOM_Internal_GetInstalledClockSeconds(double* seconds);

// VexelEngine.Random
float Random_Get_Custom_PropValue();
// The float and int ranges have separate names. Binding one as the other would misread the
// arguments, since many platforms pass floats and ints in different registers.
float Random_CUSTOM_Range(float min, float max);
int Random_CUSTOM_RandomRangeInt(int min, int max);
Vector3f Random_Get_Custom_PropInsideUnitSphere();

// VexelEngine.GUI, GUIClip, GUISettings, GUIStyle, GUIUtility, IDList: the
// managed immediate-mode GUI over the engine's GUI state, clip stack and
// styles. Records and styles arrive as pointers read in place.
int GUI_Get_Custom_PropDepth();
// GUI calls have no self: they change state shared by the controls drawn afterwards, so code that
// alters it for one control has to put it back.
void GUI_Set_Custom_PropDepth(int depth);
void GUI_CUSTOM_Internal_SetEnabled(ScriptingBool enabled);
// Three colours of the same type in a fixed order: overall, background, content. One call carries
// them together.
void GUI_CUSTOM_INTERNAL_CALL_Internal_UpdateColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor);
MonoObject* GUI_Get_Custom_PropBlitMaterial();
MonoObject* GUI_Get_Custom_PropBlendMaterial();
void GUI_CUSTOM_InitializeGUIClipTexture();
ScriptingBool GUI_Get_Custom_PropUsePageScrollbars();
void GUI_CUSTOM_InternalRepaintEditorWindow();
// Begin and End bracket the use of the clips. The event type is passed beside the event, so native
// code need not read it out of the managed object.
void GUIClip_CUSTOM_Begin(MonoObject* event, int eventType);
void GUIClip_CUSTOM_End(int eventType);
// Takes no event type, unlike End.
void GUIClip_CUSTOM_EndThroughException();
// A Push needs its matching Pop, or the extra clip stays on the stack for whatever follows. The
// two offsets are both Vector2f, scroll first and render second, so swapping them compiles.
void GUIClip_CUSTOM_INTERNAL_CALL_Push(MonoObject* event, int eventType, const Rectf& screenRect, const Vector2f& scrollOffset,
                                       const Vector2f& renderOffset, ScriptingBool resetOffset);
void GUIClip_CUSTOM_Pop(MonoObject* event, int eventType);
ScriptingBool GUIClip_Get_Custom_PropEnabled();
// The reference is not const: the argument is input and result in one, and the caller's original
// coordinates are overwritten. The same holds for the Rect form and for Clip.
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2(Vector2f& position);
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Rect(Rectf& rect);
void GUIClip_CUSTOM_INTERNAL_CALL_Clip_Vector2(Vector2f& absolutePosition);
Matrix4x4f GUIClip_CUSTOM_GetMatrix();
// Setting the matrix needs the event and its type, while GetMatrix takes no arguments.
void GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix(MonoObject* event, int eventType, const Matrix4x4f& matrix);
void GUIClip_CUSTOM_INTERNAL_GetAbsoluteMousePosition(Vector2f& result);
float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed();
// Init and Cleanup frame the life of the native data behind a managed style and take the object
// itself. The drawing and measuring calls below take a pointer instead.
void GUIStyle_CUSTOM_Init(MonoObject* self);
void GUIStyle_CUSTOM_Cleanup(MonoObject* self);
void GUIStyle_CUSTOM_Internal_ApplyToCache(MonoObject* self);
// The record is read in place through void*, so the compiler cannot check its layout;
// ManagedGUILayoutMatches in GUIBindings.h covers the draw records. The four flags have one type
// and a fixed order: hover, active, on, keyboard focus.
void GUIStyle_CUSTOM_Internal_Draw(void* arguments, ScriptingBool isHover, ScriptingBool isActive, ScriptingBool on, ScriptingBool hasKeyboardFocus);
// The flags of Internal_Draw in the same order, with one more at the end.
void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(void* arguments, ScriptingBool isHover, ScriptingBool isActive, ScriptingBool on,
                                                    ScriptingBool hasKeyboardFocus, ScriptingBool drawSelectionAsComposition);
// The style is a native pointer, not the managed GUIStyle. Any object pointer converts silently to
// void*, so passing a MonoObject* here would compile and be read as the wrong data.
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor(void* style, const Rectf& position, MonoString* text, MonoObject* image, int pos,
                                                       const ColorRGBAf& cursorColor);
void GUIStyle_CUSTOM_Internal_CalcSize(void* style, MonoString* text, MonoObject* image, Vector2f& size);
// The height depends on a width supplied by the caller, whereas CalcSize takes none and yields
// both dimensions.
float GUIStyle_CUSTOM_Internal_CalcHeight(void* style, MonoString* text, MonoObject* image, float width);
void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(void* style, MonoString* text, MonoObject* image, float& minWidth, float& maxWidth);
float GUIStyle_CUSTOM_Internal_GetLineHeight(void* style);
// This call turns a character index into a pixel position, and the next one does the reverse. A
// round trip needs the same style, rectangle, text and image in both.
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf& position, MonoString* text, MonoObject* image,
                                                                   int cursorStringIndex, Vector2f& result);
int GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const Rectf& position, MonoString* text, MonoObject* image,
                                                                const Vector2f& cursorPixelPosition);
float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset();
void GUIStyle_CUSTOM_SetDefaultFont(MonoObject* font);
// SetBuiltinGUISkin in GUIBindings.h can put a loaded skin into the first slot, which then takes
// the place of the resource lookup.
MonoObject* GUIUtility_CUSTOM_Internal_LoadSkin(int skinIndex, MonoReflectionType* type);
// The list comes back as a managed object, but the IDList calls below take it as a raw pointer.
MonoObject* GUIUtility_CUSTOM_GetInGameWindowsIDList();
void GUIUtility_CUSTOM_Internal_ExitGUI();
MonoString* GUIUtility_Get_Custom_PropSystemCopyBuffer();
// The getter and setter exchange text as managed strings, so the engine has to convert between
// those and the platform's own clipboard format.
void GUIUtility_Set_Custom_PropSystemCopyBuffer(MonoString* value);
ScriptingBool GUIUtility_Get_Custom_PropTextFieldInput();
void GUIUtility_Set_Custom_PropTextFieldInput(ScriptingBool value);
MonoString* GUIUtility_Get_Custom_PropCompositionString();
// A Vector2f property, so it uses the reference form while its neighbours return their values
// directly.
void GUIUtility_CUSTOM_INTERNAL_get_textFieldCursorPos(Vector2f& value);
void GUIUtility_CUSTOM_INTERNAL_set_textFieldCursorPos(const Vector2f& value);
ScriptingBool GUIUtility_CUSTOM_GetMouseUsed();
void GUIUtility_CUSTOM_SetMouseUsed(ScriptingBool used);
void GUIUtility_CUSTOM_SetHasKeyboardControl(ScriptingBool value);
void GUIUtility_CUSTOM_SetDidGUIWindowsEatLastEvent(ScriptingBool value);
// Stores an int, which does not keep the script alive as a reference would; the ID can outlast the
// script it names.
void GUIUtility_CUSTOM_SetKeyboardScriptInstanceID(int instanceID);
ScriptingBool GUIUtility_CUSTOM_CurrentScriptHasKeyboardFocus();
int GUIUtility_CUSTOM_GetKeyboardDirection();
void GUIUtility_CUSTOM_SetKeyboardDirection(int direction);
void IDList_CUSTOM_ResetIdx(void* list);
// Takes a hint and returns an ID, both plain ints, so confusing the two is not a type error.
int IDList_CUSTOM_CalculateNextFromHintList(void* list, int hint);
void IDList_CUSTOM_Internal_SkipToControlID(void* list, int id);

// VexelEngine.Behaviour, VexelEngine.Input
void Behaviour_Set_Custom_PropEnabled(MonoObject* self, ScriptingBool value);
// Input has no self: scripts read one shared input state.
Vector3f Input_Get_Custom_PropMousePosition();
// The three mouse calls share a signature, and the button number comes unchecked from script.
ScriptingBool Input_CUSTOM_GetMouseButton(int button);
ScriptingBool Input_CUSTOM_GetMouseButtonDown(int button);
ScriptingBool Input_CUSTOM_GetMouseButtonUp(int button);
// Buttons and axes are named by string, unlike the numbered mouse buttons above, so an unknown
// name can arrive here.
ScriptingBool Input_CUSTOM_GetButton(MonoString* buttonName);
ScriptingBool Input_CUSTOM_GetButtonDown(MonoString* buttonName);
float Input_CUSTOM_GetAxis(MonoString* axisName);
MonoString* Input_Get_Custom_PropInputString();
Vector3f Input_Get_Custom_PropAcceleration();
int Input_Get_Custom_PropTouchCount();
// The record is returned by value, so the managed struct needs the same size and field order as
// TouchRecord. Valid indices run from 0 to the touch count minus 1.
TouchRecord Input_CUSTOM_GetTouch(int index);

// VexelEngine.Debug
void Debug_CUSTOM_Internal_Log(int level, MonoString* msg, MonoObject* obj);

// VexelEngine.Application
void Application_CUSTOM_Quit();
// Neither Quit nor CancelQuit returns anything, so a script cannot learn from the call itself
// whether a quit was under way.
void Application_CUSTOM_CancelQuit();
int Application_Get_Custom_PropLoadedLevel();
MonoString* Application_Get_Custom_PropLoadedLevelName();
ScriptingBool Application_Get_Custom_PropIsLoadingLevel();
int Application_Get_Custom_PropLevelCount();
// Levels are addressed by index here and by name in the ByName form below; the stream progress
// calls come in the same two forms.
ScriptingBool Application_CUSTOM_CanStreamedLevelBeLoaded(int levelIndex);
ScriptingBool Application_CUSTOM_CanStreamedLevelBeLoadedByName(MonoString* levelName);
float Application_CUSTOM_GetStreamProgressForLevel(int levelIndex);
float Application_CUSTOM_GetStreamProgressForLevelByName(MonoString*);
int Application_Get_Custom_PropStreamedBytes();
void Application_CUSTOM_DontDestroyOnLoad(MonoObject* mono);
ScriptingBool Application_Get_Custom_PropIsPlaying();
ScriptingBool Application_Get_Custom_PropIsEditor();
ScriptingBool Application_Get_Custom_PropIsWebPlayer();
ScriptingBool Application_Get_Custom_PropWebSecurityEnabled();
int Application_Get_Custom_PropPlatform();
ScriptingBool Application_Get_Custom_PropRunInBackground();
// Run in background, target frame rate and background loading priority can be set; the platform,
// level and path values around them can only be read.
void Application_Set_Custom_PropRunInBackground(ScriptingBool value);
int Application_Get_Custom_PropTargetFrameRate();
void Application_Set_Custom_PropTargetFrameRate(int value);
int Application_Get_Custom_PropBackgroundLoadingPriority();
void Application_Set_Custom_PropBackgroundLoadingPriority(int value);
// The paths and addresses below must be returned as managed strings. Native text has to be
// converted first, for instance with mono_string_new, which expects UTF-8.
MonoString* Application_Get_Custom_PropDataPath();
MonoString* Application_Get_Custom_PropPersistentDataPath();
MonoString* Application_Get_Custom_PropTemporaryCachePath();
MonoString* Application_Get_Custom_PropAbsoluteURL();
MonoString* Application_Get_Custom_PropSrcValue();
MonoString* Application_Get_Custom_PropWebSecurityHostUrl();
MonoString* Application_Get_Custom_PropVexelVersion();
int Application_CUSTOM_GetBuildVexelVersion();
// Turns version text into a number. Compared as text, "10" sorts before "9"; as numbers the order
// is right.
int Application_CUSTOM_GetNumericVexelVersion(MonoString* version);
int Application_Get_Custom_PropInternetReachability();
int Application_Get_Custom_PropSystemLanguage();
void Application_CUSTOM_OpenURL(MonoString* url);
// Returns nothing, so the script gets no word from this call on whether or when the image was
// written.
void Application_CUSTOM_CaptureScreenshot(MonoString* filename);
void Application_CUSTOM_Internal_ExternalCall(MonoString* script);
// Just two flags cross over and no delegate: the engine is told that a callback exists, not which
// one.
void Application_CUSTOM_SetLogCallbackDefined(ScriptingBool defined, ScriptingBool threaded);
void Application_CUSTOM_CommitSuicide(int mode);

// VexelEngine.MonoBehaviour
void MonoBehaviour_CUSTOM_ctor(MonoObject* self);
// The method is named by a string, so renaming a script method breaks such a call at run time
// without a build error.
void MonoBehaviour_CUSTOM_Invoke(MonoObject* self, MonoString* methodName, float time);
// Two floats in a row: the first delay, then the repeat rate. Swapped, they still compile.
void MonoBehaviour_CUSTOM_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate);
void MonoBehaviour_CUSTOM_CancelInvoke(MonoObject* self, MonoString* methodName);
MonoObject* MonoBehaviour_CUSTOM_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value);
// Starts from a routine object, where the call above starts from a method name and a value.
// StopCoroutine takes a name, matching that first form.
MonoObject* MonoBehaviour_CUSTOM_StartCoroutine_Auto(MonoObject* self, MonoObject* routine);
void MonoBehaviour_CUSTOM_StopCoroutine(MonoObject* self, MonoString* methodName);

// VexelEngine.Coroutine and VexelEngine.AsyncOperation
void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self);
// Like ReleaseCoroutine, this takes the managed wrapper itself and not the native object it stands
// for.
void AsyncOperation_CUSTOM_InternalDestroy(MonoObject* self);

// VexelEngine.WWW
void WWW_CUSTOM_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers);
// Native downloads have separate Cancel and Release operations; the flag tells whether the
// transfer is to be cancelled as well. CreateWWW takes raw bytes with a length and a string map,
// so the arrays given to InitWWW need converting.
void WWW_CUSTOM_DestroyWWW(MonoObject* self, ScriptingBool cancel);
// WWW::GetError returns null when there is no error, so that case has to be handled before a
// managed string is made.
MonoString* WWW_Get_Custom_PropError(MonoObject* self);
MonoObject* WWW_Get_Custom_PropTexture(MonoObject* self);

// VexelEngine.TextAsset
MonoString* TextAsset_Get_Custom_PropText(MonoObject* self);
// The same asset as raw bytes; a managed array carries its own length, so no size is passed.
MonoArray* TextAsset_Get_Custom_PropBytes(MonoObject* self);

// VexelEngine.Application level loading
MonoObject* Application_CUSTOM_LoadLevelAsync(MonoString* levelName, int index, ScriptingBool additive, ScriptingBool mustCompleteNextFrame);

// VexelEngine.Camera. The managed Ray: origin, then unit direction.
struct ScriptingRay
{
    // Crosses to scripts by value, so the order of the two vectors is fixed by the managed Ray. It
    // is a different type from the class Ray that Internal_Raycast takes further down.
    Vector3f origin;
    Vector3f direction;
};
// Static, so it has no self, unlike the camera calls that follow.
MonoObject* Camera_Get_Custom_PropMain();
float Camera_Get_Custom_PropFarClipPlane(MonoObject* self);
void Camera_Set_Custom_PropFieldOfView(MonoObject* self, float value);
void Camera_CUSTOM_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf& value);
// The pixel sizes are floats, while Screen's width and height further down are ints.
float Camera_Get_Custom_PropPixelWidth(MonoObject* self);
float Camera_Get_Custom_PropPixelHeight(MonoObject* self);
// A pixel alone fixes a line through the scene and not a point, so the third component of position
// matters here. ScreenPointToRay returns the whole line instead.
Vector3f Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, const Vector3f& position);
Vector3f Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f& position);
ScriptingRay Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f& position);

// VexelEngine.Light, RenderSettings, SkinnedMeshRenderer
void Light_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf& value);
void Light_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value);
void RenderSettings_Set_Custom_PropFog(ScriptingBool value);
void RenderSettings_Set_Custom_PropFogMode(int value);
void RenderSettings_CUSTOM_INTERNAL_set_fogColor(const ColorRGBAf& value);
float RenderSettings_Get_Custom_PropFogStartDistance();
// Start and end are set one at a time. Moving a range from 10..50 to 60..100 with the start first
// passes through 60..50, so code reading the pair can meet a start beyond the end.
void RenderSettings_Set_Custom_PropFogStartDistance(float value);
float RenderSettings_Get_Custom_PropFogEndDistance();
void RenderSettings_Set_Custom_PropFogEndDistance(float value);
void RenderSettings_CUSTOM_INTERNAL_set_ambientLight(const ColorRGBAf& value);
MonoObject* SkinnedMeshRenderer_Get_Custom_PropSharedMesh(MonoObject* self);
void SkinnedMeshRenderer_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value);
// In skinning, vertex weights refer to bones by index, so the order of this array matters and goes
// together with the mesh's boneWeights and bindposes.
void SkinnedMeshRenderer_Set_Custom_PropBones(MonoObject* self, MonoArray* value);

// VexelEngine.ParticleEmitter
void ParticleEmitter_Set_Custom_PropEmit(MonoObject* self, ScriptingBool value);
// The time step comes from the caller, so emission can be advanced independently of the frame
// time.
void ParticleEmitter_CUSTOM_Simulate(MonoObject* self, float seconds);
void ParticleEmitter_CUSTOM_INTERNAL_get_localVelocity(MonoObject* self, Vector3f& value);
void ParticleEmitter_CUSTOM_INTERNAL_set_localVelocity(MonoObject* self, const Vector3f& value);
float ParticleEmitter_Get_Custom_PropMinSize(MonoObject* self);
// Minimum and maximum are separate calls for size and for emission, so the minimum may exceed the
// maximum between two of them.
void ParticleEmitter_Set_Custom_PropMinSize(MonoObject* self, float value);
void ParticleEmitter_Set_Custom_PropMaxSize(MonoObject* self, float value);
void ParticleEmitter_Set_Custom_PropMinEmission(MonoObject* self, float value);
void ParticleEmitter_Set_Custom_PropMaxEmission(MonoObject* self, float value);

// VexelEngine.Graphics (the argument record by reference)
void Graphics_CUSTOM_DrawTexture(void* arguments);

// VexelEngine.GUIText, VexelEngine.GUITexture
#include "Runtime/Math/Rect.h"
MonoObject* GUIText_Get_Custom_PropMaterial(MonoObject* self);
void GUITexture_Set_Custom_PropTexture(MonoObject* self, MonoObject* value);
void GUITexture_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf& value);
void GUITexture_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value);
// A Rectf property, so it is passed by reference like the colours above.
void GUITexture_CUSTOM_INTERNAL_set_pixelInset(MonoObject* self, const Rectf& value);

// VexelEngine.Mesh, VexelEngine.MeshFilter
#include "Runtime/Geometry/AABB.h"
// The managed Mesh already exists and is passed as mono, hence the void return.
void Mesh_CUSTOM_Internal_Create(MonoObject* mono);
void Mesh_CUSTOM_INTERNAL_CALL_Clear(MonoObject* self);
int Mesh_Get_Custom_PropVertexCount(MonoObject* self);
int Mesh_Get_Custom_PropSubMeshCount(MonoObject* self);
// The submesh count can be set directly. The vertex count has a getter alone.
void Mesh_Set_Custom_PropSubMeshCount(MonoObject* self, int value);
// AABB holds a centre and half-sizes, as SphereCollider::GetBounds shows, so a managed struct of
// minimum and maximum corners would not fit this reference.
void Mesh_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB& value);
void Mesh_CUSTOM_INTERNAL_set_bounds(MonoObject* self, const AABB& value);
void Mesh_CUSTOM_INTERNAL_CALL_RecalculateBounds(MonoObject* self);
void Mesh_CUSTOM_INTERNAL_CALL_RecalculateNormals(MonoObject* self);
void Mesh_CUSTOM_INTERNAL_CALL_Optimize(MonoObject* self);
// Vertex data crosses as whole arrays; no call here changes a single vertex. MonoArray* does not
// reveal the element type, so the vertex, normal, tangent, uv and colour calls look alike and each
// handler must know its own.
MonoArray* Mesh_Get_Custom_PropVertices(MonoObject* self);
void Mesh_Set_Custom_PropVertices(MonoObject* self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropNormals(MonoObject* self);
void Mesh_Set_Custom_PropNormals(MonoObject* self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropTangents(MonoObject* self);
void Mesh_Set_Custom_PropTangents(MonoObject* self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropUv(MonoObject* self);
void Mesh_Set_Custom_PropUv(MonoObject* self, MonoArray* value);
// The second texture coordinate set has the same signature as uv, so the names alone keep them
// apart.
MonoArray* Mesh_Get_Custom_PropUv2(MonoObject* self);
void Mesh_Set_Custom_PropUv2(MonoObject* self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropColors(MonoObject* self);
void Mesh_Set_Custom_PropColors(MonoObject* self, MonoArray* value);
MonoArray* Mesh_Get_Custom_PropBoneWeights(MonoObject* self);
void Mesh_Set_Custom_PropBoneWeights(MonoObject* self, MonoArray* value);
// Bind poses belong to bones and not to vertices, so their number goes with the skinned renderer's
// bones and not with the vertex count.
MonoArray* Mesh_Get_Custom_PropBindposes(MonoObject* self);
void Mesh_Set_Custom_PropBindposes(MonoObject* self, MonoArray* value);
// No submesh argument here; GetTriangles below names the one it wants.
MonoArray* Mesh_Get_Custom_PropTriangles(MonoObject* self);
void Mesh_Set_Custom_PropTriangles(MonoObject* self, MonoArray* value);
MonoArray* Mesh_CUSTOM_GetTriangles(MonoObject* self, int submesh);
// Same signature as GetTriangles but a different reading of the indices. A list needs three for
// each triangle and a strip reuses the last two: two triangles sharing an edge take six indices as
// a list and four as a strip.
MonoArray* Mesh_CUSTOM_GetTriangleStrip(MonoObject* self, int submesh);
void Mesh_CUSTOM_SetTriangles(MonoObject* self, MonoArray* triangles, int submesh);
void Mesh_CUSTOM_SetTriangleStrip(MonoObject* self, MonoArray* triangles, int submesh);
// The strip flag says how the indices are to be read, so this one call covers both layouts that
// the two setters above keep apart.
void Mesh_CUSTOM_SetTrianglesDontRebuildCollisionTriangles(MonoObject* self, MonoArray* triangles, ScriptingBool strip, int submesh);
// Two flags of the same type in a row, merging first and matrices second; swapping them compiles.
void Mesh_CUSTOM_CombineMeshes(MonoObject* self, MonoArray* combine, ScriptingBool mergeSubMeshes, ScriptingBool useMatrices);
MonoObject* MeshFilter_Get_Custom_PropSharedMesh(MonoObject* self);
void MeshFilter_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value);
// Takes the same arguments as the sharedMesh setter, so binding the wrong one of the two raises no
// type error.
void MeshFilter_Set_Custom_PropMesh(MonoObject* self, MonoObject* value);

// VexelEngine.Texture, VexelEngine.Texture2D
int Texture_CUSTOM_Internal_GetWidth(MonoObject* mono);
// The RenderTexture calls stand between the two Texture ones and share their signature, so a
// mistaken entry compiles.
int RenderTexture_CUSTOM_Internal_GetWidth(MonoObject* mono);
int RenderTexture_CUSTOM_Internal_GetHeight(MonoObject* mono);
int Texture_CUSTOM_Internal_GetHeight(MonoObject* mono);
// The format is a plain int, so native code gets whatever number the script passes.
void Texture2D_CUSTOM_Internal_Create(MonoObject* mono, int width, int height, int format, ScriptingBool mipmap);
// The colours are one flat array for a whole block: 4 by 2 pixels need eight. Each mip level
// halves the size, so level 2 of a 64-pixel texture is 16 pixels wide and the block has to fit
// within that.
void Texture2D_CUSTOM_SetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors, int mipLevel);
// Two flags of the same type: mipmap update first, giving up readability second.
void Texture2D_CUSTOM_Apply(MonoObject* self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable);

// VexelEngine.Material, Renderer, Screen, QualitySettings
#include "Runtime/Math/Vector2.h"
// Needs the shader as a second managed object beside the material being created.
void Material_CUSTOM_Internal_CreateWithShader(MonoObject* mono, MonoObject* shader);
// Material properties are addressed by a name string, and the value type is chosen by the function
// called, so a float call can meet the name of a colour or a texture.
void Material_CUSTOM_SetFloat(MonoObject* self, MonoString* name, float value);
float Material_CUSTOM_GetFloat(MonoObject* self, MonoString* name);
void Material_CUSTOM_INTERNAL_CALL_SetColor(MonoObject* self, MonoString* name, const ColorRGBAf& color);
// Returned by value, whereas SetColor takes its colour by reference.
ColorRGBAf Material_CUSTOM_GetColor(MonoObject* self, MonoString* name);
void Material_CUSTOM_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture);
MonoObject* Material_CUSTOM_GetTexture(MonoObject* self, MonoString* name);
// Scale and offset have the same types. The getter below reads the scale and writes it through a
// reference.
void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(MonoObject* self, MonoString* name, const Vector2f& scale);
void Material_CUSTOM_INTERNAL_CALL_SetTextureOffset(MonoObject* self, MonoString* name, const Vector2f& offset);
void Material_CUSTOM_Internal_GetTextureScale(MonoObject* self, MonoString* name, Vector2f& value);
void Material_Set_Custom_PropRenderQueue(MonoObject* self, int value);
ScriptingBool Renderer_Get_Custom_PropEnabled(MonoObject* self);
void Renderer_Set_Custom_PropEnabled(MonoObject* self, ScriptingBool value);
// sharedMaterial and material have identical signatures for reading and writing, so exchanging
// their bindings would compile and change which material a script edits.
MonoObject* Renderer_Get_Custom_PropSharedMaterial(MonoObject* self);
void Renderer_Set_Custom_PropSharedMaterial(MonoObject* self, MonoObject* value);
MonoObject* Renderer_Get_Custom_PropMaterial(MonoObject* self);
void Renderer_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value);
// Fills an array supplied by the caller instead of returning a new one. The array's length, which
// native code reads from the MonoArray, limits how many entries fit.
int Renderer_CUSTOM_Internal_FillMaterials(MonoObject* self, MonoArray* list, ScriptingBool own);
// Bounds come back by value here but through a reference in Mesh's getter.
AABB Renderer_Get_Custom_PropBounds(MonoObject* self);
int Screen_Get_Custom_PropWidth();
int Screen_Get_Custom_PropHeight();
int Screen_Get_Custom_PropOrientation();
void Screen_Set_Custom_PropSleepTimeout(int value);
int QualitySettings_Get_Custom_PropCurrentLevel();
void QualitySettings_Set_Custom_PropCurrentLevel(int value);
// The level can be stepped up or down as well as set outright; the step calls return nothing, so
// the new level has to be read separately.
void QualitySettings_CUSTOM_IncreaseLevel();
void QualitySettings_CUSTOM_DecreaseLevel();

// VexelEngine.BitStream
struct NetworkViewID;
// NetworkViewID is only declared above, not defined, which is enough because it is passed by
// reference.
ScriptingBool BitStream_Get_Custom_PropIsReading(MonoObject* self);
ScriptingBool BitStream_Get_Custom_PropIsWriting(MonoObject* self);
// The Serialize calls take non-const references, so one function can both send a value and fill it
// in, depending on the stream's direction. No argument names the field, so the reader must ask for
// values in the order the writer sent them.
void BitStream_CUSTOM_Serializeb(MonoObject* self, ScriptingBool& value);
void BitStream_CUSTOM_Serializec(MonoObject* self, uint8_t& value);
// The array carries its own length, so no size is passed.
void BitStream_CUSTOM_SerializeBlock(MonoObject* self, MonoArray* value);
void BitStream_CUSTOM_Serializei(MonoObject* self, int& value);
// The float, vector and quaternion forms take a tolerance, maxDelta; the bool, int and view ID
// forms do not.
void BitStream_CUSTOM_Serializef(MonoObject* self, float& value, float maxDelta);
void BitStream_CUSTOM_Serializev(MonoObject* self, Vector3f& value, float maxDelta);
void BitStream_CUSTOM_Serializeq(MonoObject* self, Quaternionf& value, float maxDelta);
void BitStream_CUSTOM_Serializen(MonoObject* self, NetworkViewID& value);

// VexelEngine.AudioSource, VexelEngine.AudioClip
float AudioSource_Get_Custom_PropVolume(MonoObject* self);
void AudioSource_Set_Custom_PropVolume(MonoObject* self, float value);
float AudioSource_Get_Custom_PropPitch(MonoObject* self);
void AudioSource_Set_Custom_PropPitch(MonoObject* self, float value);
float AudioSource_Get_Custom_PropTime(MonoObject* self);
void AudioSource_Set_Custom_PropTime(MonoObject* self, float value);
MonoObject* AudioSource_Get_Custom_PropClip(MonoObject* self);
void AudioSource_Set_Custom_PropClip(MonoObject* self, MonoObject* value);
// The clip is an argument here and does not come from the source's clip property.
void AudioSource_CUSTOM_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale);
void AudioSource_Set_Custom_PropLoop(MonoObject* self, ScriptingBool value);
void AudioSource_Set_Custom_PropPlayOnAwake(MonoObject* self, ScriptingBool value);
void AudioSource_Set_Custom_PropMute(MonoObject* self, ScriptingBool value);
float AudioClip_Get_Custom_PropLength(MonoObject* self);

// VexelEngine.Physics, VexelEngine.Rigidbody
struct RaycastHit;
// RaycastHit is only forward-declared, which a reference allows. The hit goes out through it, so
// the return value is what tells whether there is one to read.
ScriptingBool Physics_CUSTOM_INTERNAL_CALL_Internal_Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, float distance, int layerMask);
// The same query without a hit record, for callers that need just the yes or no.
ScriptingBool Physics_CUSTOM_INTERNAL_CALL_Internal_RaycastTest(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask);
void Physics_CUSTOM_INTERNAL_get_gravity(Vector3f& value);
float Rigidbody_Get_Custom_PropMass(MonoObject* self);
ScriptingBool Rigidbody_Get_Custom_PropIsKinematic(MonoObject* self);
void Rigidbody_Set_Custom_PropIsKinematic(MonoObject* self, ScriptingBool value);
// The mode is an int beside the force, so the same vector can mean different things depending on
// it.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddForce(MonoObject* self, const Vector3f& force, int mode);
// Three floats and a vector in a fixed order: force, position, radius, upwards modifier. The
// floats can be exchanged without a type error.
void Rigidbody_CUSTOM_INTERNAL_CALL_AddExplosionForce(MonoObject* self, float explosionForce, const Vector3f& explosionPosition, float explosionRadius, float upwardsModifier, int mode);
// Takes a position to move to, whereas CharacterController's Move takes a motion.
void Rigidbody_CUSTOM_INTERNAL_CALL_MovePosition(MonoObject* self, const Vector3f& position);
void Rigidbody_CUSTOM_INTERNAL_CALL_MoveRotation(MonoObject* self, const Quaternionf& rotation);

// VexelEngine.Collider and the primitive colliders
class Ray;
// Ray is only forward-declared above, which suffices for passing it by reference.
ScriptingBool Collider_Get_Custom_PropIsTrigger(MonoObject* self);
void Collider_Set_Custom_PropIsTrigger(MonoObject* self, ScriptingBool value);
MonoObject* Collider_Get_Custom_PropAttachedRigidbody(MonoObject* self);
// Tests one collider, given as self, so there is no layer mask. The ray arrives as one object and
// not as separate origin and direction.
ScriptingBool Collider_CUSTOM_INTERNAL_CALL_Internal_Raycast(MonoObject* self, const Ray& ray, RaycastHit& hit, float distance);
void BoxCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f& value);
void BoxCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value);
void BoxCollider_CUSTOM_INTERNAL_get_size(MonoObject* self, Vector3f& value);
void BoxCollider_CUSTOM_INTERNAL_set_size(MonoObject* self, const Vector3f& value);
void SphereCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f& value);
// SphereCollider::SetCenter returns early for an unchanged centre and otherwise reports a
// transform change.
void SphereCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value);
float SphereCollider_Get_Custom_PropRadius(MonoObject* self);
// SphereCollider keeps the stored radius apart from the world one: 0.5 with a largest scale axis
// of 4 gives 0.5 from GetRadius and 2 from GetScaledRadius.
void SphereCollider_Set_Custom_PropRadius(MonoObject* self, float value);
MonoObject* MeshCollider_Get_Custom_PropSharedMesh(MonoObject* self);
void MeshCollider_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value);
// The MeshCollider flags use C++ bool where the trigger flag above uses ScriptingBool; keep the
// two apart when copying a declaration.
bool MeshCollider_Get_Custom_PropConvex(MonoObject* self);
void MeshCollider_Set_Custom_PropConvex(MonoObject* self, bool value);
bool MeshCollider_Get_Custom_PropSmoothSphereCollisions(MonoObject* self);
void MeshCollider_Set_Custom_PropSmoothSphereCollisions(MonoObject* self, bool value);
void CapsuleCollider_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f& value);
void CapsuleCollider_CUSTOM_INTERNAL_set_center(MonoObject* self, const Vector3f& value);
float CapsuleCollider_Get_Custom_PropRadius(MonoObject* self);
void CapsuleCollider_Set_Custom_PropRadius(MonoObject* self, float value);
float CapsuleCollider_Get_Custom_PropHeight(MonoObject* self);
void CapsuleCollider_Set_Custom_PropHeight(MonoObject* self, float value);
// The direction is an int and not a vector, so it can arrive with a number that stands for no
// direction.
int CapsuleCollider_Get_Custom_PropDirection(MonoObject* self);
void CapsuleCollider_Set_Custom_PropDirection(MonoObject* self, int value);
float CharacterController_Get_Custom_PropRadius(MonoObject* self);
void CharacterController_CUSTOM_INTERNAL_get_center(MonoObject* self, Vector3f& value);
// A Rigidbody call between two CharacterController ones; the two velocity getters differ in class
// name alone.
void Rigidbody_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f& value);
void CharacterController_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f& value);
int CharacterController_CUSTOM_INTERNAL_CALL_Move(MonoObject* self, const Vector3f& motion);

// VexelEngine.Animation, AnimationCurve, AnimationEvent; GameObject.SampleAnimation
ScriptingBool Animation_CUSTOM_IsPlaying(MonoObject* self, MonoString* name);
// The name selects the animation and the mode is a plain int; the return value reports back to the
// script.
ScriptingBool Animation_CUSTOM_Play(MonoObject* self, MonoString* name, int mode);
void Animation_CUSTOM_Blend(MonoObject* self, MonoString* name, float targetWeight, float fadeLength);
int Animation_CUSTOM_GetStateCount(MonoObject* self);
// Used with GetStateCount: indices run from 0 to the count minus 1, and a count read earlier may
// be out of date once states change.
MonoObject* Animation_CUSTOM_GetStateAtIndex(MonoObject* self, int index);
// Init and Cleanup frame the life of the native curve behind the managed object. SetKeys replaces
// the keys of a curve that already exists.
void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys);
void AnimationCurve_CUSTOM_Cleanup(MonoObject* self);
void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys);
MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self);
int AnimationCurve_Get_Custom_PropLength(MonoObject* self);
// Keyframe is returned by value here and is the element of the key arrays, so its managed layout
// has to match the native struct.
Keyframe AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, int index);
int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value);
int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe& key);
// In a curve sorted by time, a key can change place: with keys at 0, 1 and 2, moving the first to
// 1.5 puts it at index 1. Indices a script kept from before may then point to other keys.
int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Keyframe& key);
// Removing index 1 of three turns the old index 2 into 1, so a loop that removes several keys has
// to run from the end.
void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index);
void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight);
float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time);
// Separate modes for the time before the first key and after the last one, both carried as ints.
int AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self);
void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, int mode);
int AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self);
void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, int mode);
void AnimationEvent_CUSTOM_Destroy(MonoObject* self);
// A GameObject method grouped with the animation calls; clip and time are given directly, without
// going through an Animation component.
void GameObject_CUSTOM_SampleAnimation(MonoObject* self, MonoObject* clip, float time);
int LayerMask_CUSTOM_NameToLayer(MonoString* layerName);

// VexelEngine.PlayerPrefs
ScriptingBool PlayerPrefs_CUSTOM_TrySetInt(MonoString* key, int value);
// The TrySet calls answer with a flag, so a refused write is noticed only if the managed side
// looks at the result.
ScriptingBool PlayerPrefs_CUSTOM_TrySetFloat(MonoString* key, float value);
ScriptingBool PlayerPrefs_CUSTOM_TrySetSetString(MonoString* key, MonoString* value);
// The caller supplies the fallback. A result of 0 with a default of 0 can mean a stored 0 or no
// entry; HasKey tells the two apart.
int PlayerPrefs_CUSTOM_GetInt(MonoString* key, int defaultValue);
float PlayerPrefs_CUSTOM_GetFloat(MonoString* key, float defaultValue);
MonoString* PlayerPrefs_CUSTOM_GetString(MonoString* key, MonoString* defaultValue);
ScriptingBool PlayerPrefs_CUSTOM_HasKey(MonoString* key);
// Takes no key, so it affects the whole store and not one entry.
void PlayerPrefs_CUSTOM_DeleteAll();
void PlayerPrefs_CUSTOM_Save();

// VexelEngine.Resources, VexelEngine.AssetBundleCreateRequest
MonoObject* Resources_CUSTOM_Load(MonoString* path, MonoReflectionType* type);
// An instance getter on the request object, unlike the static Resources load above, which takes a
// path and a type.
MonoObject* AssetBundleCreateRequest_Get_Custom_PropAssetBundle(MonoObject* self);
