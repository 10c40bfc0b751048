// Internal calls of VexelEngine.Animation, AnimationCurve and
// AnimationEvent, GameObject.SampleAnimation, and LayerMask.NameToLayer.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>
#include <string>

namespace
{
    // Turns the managed wrapper into the native component, or raises a null exception when there
    // is none. The dereference relies on the raise not returning.
    Animation& SelfAnimation(MonoObject* self)
    {
        Animation* animation = ScriptingObjectToNative<Animation>(self);
        if (animation == nullptr)
            RaiseNullException();
        return *animation;
    }

    // The first field of the curve, the event and tracked references: the
    // native pointer.
    template<class T>
    T*& NativeField(MonoObject* object)
    {
        // Returns a reference to the word right after the object header, so callers can both read
        // and replace the pointer. Neither the object nor T is checked: the object must not be
        // null, and T must be the type its class stores there.
        return *reinterpret_cast<T**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize);
    }

    // Raises for a null object and also for a curve already freed by
    // AnimationCurve_CUSTOM_Cleanup. The object is tested first because reading its field needs a
    // valid object.
    AnimationCurve& SelfCurve(MonoObject* self)
    {
        if (self == nullptr || NativeField<AnimationCurve>(self) == nullptr)
            RaiseNullException();
        return *NativeField<AnimationCurve>(self);
    }

    // With three keys the indexes 0 to 2 pass and 3 raises; on an empty curve every index raises.
    void CheckKeyIndex(AnimationCurve& curve, int index)
    {
        if (index < 0 || index >= curve.GetKeyCount())
            RaiseIndexOutOfRangeFormatted("%s", "");
    }

    // The state's wrapper dies with the state: a live one loses its pointer.
    void ReleaseStateWrapper(AnimationState&, uint32_t handle)
    {
        // The handle is weak, so the target is null when the wrapper has already been collected
        // and there is nothing to clear.
        if (MonoObject* wrapper = mono_gchandle_get_target(handle))
            NativeField<AnimationState>(wrapper) = nullptr;
        // Freed in both cases, since the handle occupies a slot in the runtime's table even when
        // its target is gone.
        mono_gchandle_free(handle);
    }

    // Keeps one wrapper per state. The state remembers it by a weak handle, so scripts get the
    // same object back while they hold it, and the state does not keep it from being collected.
    MonoObject* StateWrapper(AnimationState& state)
    {
        if (state.GetScriptingHandle() != 0)
        {
            if (MonoObject* live = mono_gchandle_get_target(state.GetScriptingHandle()))
                return live;
            // The old wrapper was collected. Its handle is freed and set to 0 before the early
            // return below, so the state never holds a freed handle.
            mono_gchandle_free(state.GetScriptingHandle());
            state.SetScriptingHandle(0);
        }
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        if (common == nullptr || common->animationState == nullptr)
            return nullptr;
        // Registered before the first handle is stored, so that a state with a wrapper can clear
        // the wrapper's pointer when it dies.
        AnimationState::SetReleaseScriptingWrapperFunction(&ReleaseStateWrapper);
        MonoObject* wrapper = InstantiateScriptingObject(common->animationState);
        NativeField<AnimationState>(wrapper) = &state;
        // With false the handle does not track resurrection: it stops giving the wrapper once the
        // collector has found it unreachable.
        state.SetScriptingHandle(mono_gchandle_new_weakref(wrapper, false));
        return wrapper;
    }

    // Replaces all keys of the curve with a sorted copy of the managed array. A null array raises,
    // an empty one leaves the curve without keys.
    void SetCurveKeys(AnimationCurve& curve, MonoArray* keys)
    {
        if (keys == nullptr)
            RaiseNullException();
        const int count = GetScriptingArrayLength(keys);
        const Keyframe* source = GetScriptingArrayStart<Keyframe>(keys);
        curve.Assign(source, source + count);
        curve.InvalidateCache();
        // Unstable, as scripts have always had it: keys at one time keep no
        // particular order.
        std::sort(curve.GetKeys().begin(), curve.GetKeys().end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
        // The sort moved the keys in place after the first invalidation, so anything cached for
        // the old order has to go too.
        curve.InvalidateCache();
    }
}

// Delivers one clip event to every script of the animated game object that
// has a method of the event's name, with the one argument its parameter asks
// for.
void FireAnimationEventToScripts(AnimationEvent& event, AnimationState& state, Animation& animation)
{
    Vexel::GameObject* go = animation.GetGameObjectPtr();
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // An inactive object receives no events, and without the common classes the parameter types
    // below cannot be recognised.
    if (go == nullptr || !go->IsActiveInWorld() || common == nullptr)
        return;
    // The count is read again on each pass because an invoked script can add or remove components.
    for (int c = 0; c < go->GetComponentCount(); ++c)
    {
        if (go->GetComponentClassIDAtIndex(c) != ClassID_MonoBehaviour)
            continue;
        MonoBehaviour* script = static_cast<MonoBehaviour*>(go->GetComponentPtrAtIndex(c));
        MonoObject* instance = script != nullptr ? script->GetInstance() : nullptr;
        // A script component without a managed instance has nothing to call.
        if (instance == nullptr)
            continue;
        // A script that lacks the method is passed over without a message; only a method with an
        // unsuitable signature is reported.
        MonoMethod* method = script->FindMethod(event.functionName.c_str());
        if (method == nullptr)
            continue;
        MonoMethodSignature* signature = mono_method_signature(method);
        const int parameters = int(mono_signature_get_param_count(signature));
        // One slot is enough, since methods with two or more parameters are never invoked.
        void* args[1] = {nullptr};
        // The runtime takes value arguments by address. These copies live until the call is over
        // and keep the event's own numbers out of the method's reach.
        float floatArgument = event.floatParameter;
        int intArgument = event.intParameter;
        // All members share one address, so a single pointer serves whichever width the enum has.
        union
        {
            int8_t i1;
            uint8_t u1;
            int16_t i2;
            uint16_t u2;
            int32_t i4;
            uint32_t u4;
            int64_t i8;
            uint64_t u8;
        } enumArgument = {};
        // Stays null unless the method asks for the event itself; the clean-up after the call
        // tests it.
        MonoObject* eventObject = nullptr;
        // True at once for a method without parameters. With two or more it stays false and leads
        // to the error below.
        bool supported = parameters == 0;
        if (parameters == 1)
        {
            void* iterator = nullptr;
            MonoType* type = mono_signature_get_params(signature, &iterator);
            MonoClass* klass = mono_class_from_mono_type(type);
            switch (mono_type_get_type(type))
            {
            case MONO_TYPE_R4: args[0] = &floatArgument; supported = true; break;
            case MONO_TYPE_I4: args[0] = &intArgument; supported = true; break;
            case MONO_TYPE_STRING: args[0] = CreateScriptingStringFromStdString(event.data); supported = true; break;
            case MONO_TYPE_VALUETYPE:
                // Only enums are accepted among the value types; other structs stay unsupported.
                if (mono_class_is_enum(klass))
                {
                    // The runtime reads as many bytes as the enum's base type
                    // holds: the int is converted to that type.
                    switch (mono_type_get_type(mono_class_enum_basetype(klass)))
                    {
                    case MONO_TYPE_I1: enumArgument.i1 = int8_t(intArgument); supported = true; break;
                    // Narrower types keep the low bits: the int 300 arrives in a byte enum as 300
                    // - 256 = 44.
                    case MONO_TYPE_U1: enumArgument.u1 = uint8_t(intArgument); supported = true; break;
                    case MONO_TYPE_I2: enumArgument.i2 = int16_t(intArgument); supported = true; break;
                    case MONO_TYPE_U2: enumArgument.u2 = uint16_t(intArgument); supported = true; break;
                    case MONO_TYPE_I4: enumArgument.i4 = int32_t(intArgument); supported = true; break;
                    case MONO_TYPE_U4: enumArgument.u4 = uint32_t(intArgument); supported = true; break;
                    case MONO_TYPE_I8: enumArgument.i8 = int64_t(intArgument); supported = true; break;
                    // Negative ints are sign-extended: -1 becomes the value with all 64 bits set.
                    case MONO_TYPE_U8: enumArgument.u8 = uint64_t(int64_t(intArgument)); supported = true; break;
                    default: break;
                    }
                    // Also set when the base type was not handled above, but supported is then
                    // still false and the call is not made.
                    args[0] = &enumArgument;
                }
                break;
            case MONO_TYPE_CLASS:
                if (klass == common->animationEvent)
                {
                    eventObject = InstantiateScriptingObject(common->animationEvent);
                    // The managed event points at the clip's own record and not at a copy, so the
                    // pointer holds good only during this call.
                    NativeField<AnimationEvent>(eventObject) = &event;
                    // Ownership word 0: the record stays with the clip.
                    *reinterpret_cast<int*>(reinterpret_cast<char*>(eventObject) + kScriptingObjectHeaderSize + sizeof(void*)) = 0;
                    // Lets the script ask the event for the state that fired it. It is set only
                    // for the length of the call.
                    event.stateSender = &state;
                    args[0] = eventObject;
                    supported = true;
                }
                else if (common->engineObject != nullptr && ScriptingClassIsSubclassOf(klass, common->engineObject))
                {
                    args[0] = GetOrCreateScriptingObject(event.objectReferenceParameter.Dereference());
                    supported = true;
                }
                break;
            default:
                break;
            }
        }
        // The error carries the script's instance ID, and delivery goes on with the next
        // component.
        if (!supported)
        {
            LOG_AT_UNIT("Failed to call AnimationEvent " + GetScriptingMethodName(method) + " of class " + script->GetScriptClassName() +
                            ".\nThe function must have either 0 or 1 parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                        kError, "Runtime/Animation/AnimationEvent", __LINE__, script->GetInstanceID());
            continue;
        }
        // Collected here, so an exception in one script is logged and the remaining scripts still
        // get the event.
        MonoObject* exception = nullptr;
        MonoObject* returned = mono_runtime_invoke(method, instance, parameters == 1 ? args : nullptr, &exception);
        // A method that returns a reference object has it passed to CreateCoroutine, so an event
        // method may be written as a coroutine. Boxed value types are dropped.
        if (exception != nullptr)
            LogScriptingException(exception, script->GetInstanceID());
        else if (returned != nullptr && !mono_class_is_valuetype(mono_object_get_class(returned)))
            script->CreateCoroutine(returned, method);
        // A script may have kept the event object. Emptying its pointer cuts it off from the
        // clip's record, and a later AnimationEvent_CUSTOM_Destroy finds null and deletes nothing.
        if (eventObject != nullptr)
        {
            event.stateSender = nullptr;
            NativeField<AnimationEvent>(eventObject) = nullptr;
        }
    }
}

namespace
{
    // Clip events reach scripts through this unit, which the internal-call
    // table always links in.
    // A script field is animatable while it lies inside the component's live
    // instance. The instance is pinned, but settling wrappers moves it: an
    // animation binds such fields again after a move.
    bool IsInsideScriptInstance(Object& component, const void* address)
    {
        MonoBehaviour* script = dynamic_vexel_cast<MonoBehaviour>(&component);
        MonoObject* instance = script != nullptr ? script->GetInstance() : nullptr;
        // Covers both a component that is no script and a script without an instance.
        if (instance == nullptr)
            return false;
        const char* begin = reinterpret_cast<const char*>(instance);
        const char* at = static_cast<const char*>(address);
        // The range is half open: in an instance of 48 bytes the offsets 0 to 47 are inside and 48
        // is not. The size comes from the object's actual class, so fields of derived scripts
        // count.
        return at >= begin && at - begin < std::ptrdiff_t(mono_class_instance_size(mono_object_get_class(instance)));
    }

    // The constructor of the one static object registers both functions during static
    // initialisation, so no set-up call is needed elsewhere.
    struct InstallEventDelivery
    {
        InstallEventDelivery()
        {
            AnimationState::SetFireAnimationEventFunction(&FireAnimationEventToScripts);
            SetAnimatableScriptFieldCheck(&IsInsideScriptInstance);
        }
    } s_InstallEventDelivery;
}

ScriptingBool Animation_CUSTOM_IsPlaying(MonoObject* self, MonoString* name)
{
    return SelfAnimation(self).IsPlaying(MonoStringToStdString(name));
}

ScriptingBool Animation_CUSTOM_Play(MonoObject* self, MonoString* name, int mode)
{
    return SelfAnimation(self).Play(MonoStringToStdString(name), mode);
}

void Animation_CUSTOM_Blend(MonoObject* self, MonoString* name, float targetWeight, float fadeLength)
{
    SelfAnimation(self).Blend(MonoStringToStdString(name), targetWeight, fadeLength);
}

// Builds the states before counting. Animation_CUSTOM_GetStateAtIndex does the same, so a count
// and the indexes used after it refer to the same list.
int Animation_CUSTOM_GetStateCount(MonoObject* self)
{
    Animation& animation = SelfAnimation(self);
    animation.BuildAnimationStates();
    return animation.GetStateCount();
}

MonoObject* Animation_CUSTOM_GetStateAtIndex(MonoObject* self, int index)
{
    Animation& animation = SelfAnimation(self);
    animation.BuildAnimationStates();
    // Checked after the build, because building can change the number of states.
    if (index < 0 || index >= animation.GetStateCount())
        RaiseVexelException("Animation State out of bounds!");
    return StateWrapper(*animation.GetStateAtIndex(index));
}

// Gives the managed object its own curve. Null keys are allowed here and leave it empty, whereas
// AnimationCurve_CUSTOM_SetKeys raises for them.
void AnimationCurve_CUSTOM_Init(MonoObject* self, MonoArray* keys)
{
    AnimationCurve* curve = new AnimationCurve();
    // Stored before the keys are filled in, so the object already owns the curve while they are
    // copied.
    NativeField<AnimationCurve>(self) = curve;
    if (keys != nullptr)
        SetCurveKeys(*curve, keys);
}

void AnimationCurve_CUSTOM_Cleanup(MonoObject* self)
{
    // May run on the finalizer thread: the curve has no other owner. The
    // field is cleared so that a second call frees nothing.
    AnimationCurve*& curve = NativeField<AnimationCurve>(self);
    delete curve;
    curve = nullptr;
}

void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    SetCurveKeys(SelfCurve(self), keys);
}

// Hands the keys out as a managed array; to change the curve, a script passes the array back
// through AnimationCurve_CUSTOM_SetKeys.
MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self)
{
    AnimationCurve& curve = SelfCurve(self);
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return CreateScriptingArray(curve.GetKeys().data(), curve.GetKeyCount(), common != nullptr ? common->keyframe : nullptr);
}

int AnimationCurve_Get_Custom_PropLength(MonoObject* self)
{
    return SelfCurve(self).GetKeyCount();
}

Keyframe AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, int index)
{
    AnimationCurve& curve = SelfCurve(self);
    CheckKeyIndex(curve, index);
    return curve.GetKey(index);
}

int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value)
{
    return SelfCurve(self).AddKeyAndSmoothTangents(time, value);
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe& key)
{
    return SelfCurve(self).AddKey(key);
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Keyframe& key)
{
    AnimationCurve& curve = SelfCurve(self);
    CheckKeyIndex(curve, index);
    return curve.MoveKey(index, key);
}

void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index)
{
    AnimationCurve& curve = SelfCurve(self);
    CheckKeyIndex(curve, index);
    // The end is exclusive: index 2 removes the range from 2 up to but not including 3, which is
    // one key.
    curve.RemoveKeys(index, index + 1);
}

void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight)
{
    AnimationCurve& curve = SelfCurve(self);
    CheckKeyIndex(curve, index);
    curve.SmoothTangents(index, weight);
}

float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    return SelfCurve(self).Evaluate(time);
}

// The four wrap mode accessors hand the number through unchanged in both directions.
int AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self) { return SelfCurve(self).GetPreInfinity(); }
void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, int mode) { SelfCurve(self).SetPreInfinity(mode); }
int AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self) { return SelfCurve(self).GetPostInfinity(); }
void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, int mode) { SelfCurve(self).SetPostInfinity(mode); }

// Clearing the field makes a second call harmless, since deleting null does nothing.
void AnimationEvent_CUSTOM_Destroy(MonoObject* self)
{
    AnimationEvent*& event = NativeField<AnimationEvent>(self);
    delete event;
    event = nullptr;
}

void GameObject_CUSTOM_SampleAnimation(MonoObject* self, MonoObject* clip, float time)
{
    Vexel::GameObject* go = ScriptingObjectToNative<Vexel::GameObject>(self);
    AnimationClip* animationClip = ScriptingObjectToNative<AnimationClip>(clip);
    if (go == nullptr || animationClip == nullptr)
        RaiseNullException();
    // Sampled with the clip's own wrap mode, as no animation state takes part here.
    SampleAnimation(*go, *animationClip, time, animationClip->GetWrapMode());
}

int LayerMask_CUSTOM_NameToLayer(MonoString* layerName)
{
    return LayerNameToIndex(MonoStringToStdString(layerName));
}
