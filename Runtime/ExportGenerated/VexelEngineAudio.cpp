// Internal calls of VexelEngine.AudioSource and VexelEngine.AudioClip.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    // Turns the managed wrapper into the native source for the AudioSource calls below. A wrapper
    // with no native object behind it raises a null exception, and the dereference that follows
    // relies on that raise not returning.
    AudioSource& Source(MonoObject* self)
    {
        AudioSource* source = ScriptingObjectToNative<AudioSource>(self);
        if (source == nullptr)
            RaiseNullException();
        return *source;
    }
}

float AudioSource_Get_Custom_PropVolume(MonoObject* self) { return Source(self).GetVolume(); }
void AudioSource_Set_Custom_PropVolume(MonoObject* self, float value) { Source(self).SetVolume(value); }
float AudioSource_Get_Custom_PropPitch(MonoObject* self) { return Source(self).GetPitch(); }
void AudioSource_Set_Custom_PropPitch(MonoObject* self, float value) { Source(self).SetPitch(value); }
float AudioSource_Get_Custom_PropTime(MonoObject* self) { return Source(self).GetTime(); }
void AudioSource_Set_Custom_PropTime(MonoObject* self, float value) { Source(self).SetTime(value); }

MonoObject* AudioSource_Get_Custom_PropClip(MonoObject* self)
{
    AudioClip* clip = Source(self).GetAudioClip();
    // A source with no clip answers managed null, so the wrapper lookup runs only for a real clip.
    return clip ? GetOrCreateScriptingObject(clip) : nullptr;
}

void AudioSource_Set_Custom_PropClip(MonoObject* self, MonoObject* value)
{
    // The source is resolved first, so a bad self raises before the clip is converted. A value
    // with no native clip is handed on as a null pointer and is not rejected here.
    AudioSource& source = Source(self);
    source.SetAudioClip(ScriptingObjectToNative<AudioClip>(value));
}

void AudioSource_CUSTOM_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    // The clip is tested before the source: without a native clip the call returns quietly, even
    // where self would have raised.
    AudioClip* native = ScriptingObjectToNative<AudioClip>(clip);
    if (native == nullptr)
        return;
    Source(self).PlayOneShot(*native, volumeScale);
}

void AudioSource_Set_Custom_PropLoop(MonoObject* self, ScriptingBool value) { Source(self).SetLoop(value != 0); }
void AudioSource_Set_Custom_PropPlayOnAwake(MonoObject* self, ScriptingBool value) { Source(self).SetPlayOnAwake(value != 0); }
void AudioSource_Set_Custom_PropMute(MonoObject* self, ScriptingBool value) { Source(self).SetMute(value != 0); }

float AudioClip_Get_Custom_PropLength(MonoObject* self)
{
    // Source() resolves only AudioSource wrappers, so the clip needs its own lookup and null
    // check.
    AudioClip* clip = ScriptingObjectToNative<AudioClip>(self);
    if (clip == nullptr)
        RaiseNullException();
    return clip->GetLength();
}
