// Internal calls of VexelEngine.ParticleEmitter over the engine's emitters.
// Negative sizes and rates given by scripts become 0.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    // Looks the object up by class ID and then casts. The static_cast does no check of its own, so
    // it relies on that lookup to return nothing but emitters. A dead or null wrapper raises.
    ParticleEmitter& SelfEmitter(MonoObject* self)
    {
        Object* emitter = ScriptingObjectToNativeOfClass(self, ClassID_ParticleEmitter);
        if (emitter == nullptr)
            RaiseNullException();
        return *static_cast<ParticleEmitter*>(emitter);
    }

    // Turns -2.5 into 0 and leaves 3 alone. NaN compares false and so passes through unchanged.
    float NotNegative(float value) { return value < 0.0F ? 0.0F : value; }
}

void ParticleEmitter_Set_Custom_PropEmit(MonoObject* self, ScriptingBool value) { SelfEmitter(self).SetEmit(value != 0); }
void ParticleEmitter_CUSTOM_Simulate(MonoObject* self, float seconds) { SelfEmitter(self).StepSystem(seconds); }

void ParticleEmitter_CUSTOM_INTERNAL_get_localVelocity(MonoObject* self, Vector3f& value)
{
    value = SelfEmitter(self).localVelocity;
}

void ParticleEmitter_CUSTOM_INTERNAL_set_localVelocity(MonoObject* self, const Vector3f& value)
{
    // Stored as given: a velocity may point in negative directions, so it isn't clamped like the
    // sizes and rates.
    SelfEmitter(self).localVelocity = value;
}

float ParticleEmitter_Get_Custom_PropMinSize(MonoObject* self)
{
    return SelfEmitter(self).minSize;
}

// The minimum and maximum setters work apart from each other: a minimum above the current maximum
// is stored without moving the maximum.
void ParticleEmitter_Set_Custom_PropMinSize(MonoObject* self, float value) { SelfEmitter(self).minSize = NotNegative(value); }
void ParticleEmitter_Set_Custom_PropMaxSize(MonoObject* self, float value) { SelfEmitter(self).maxSize = NotNegative(value); }
void ParticleEmitter_Set_Custom_PropMinEmission(MonoObject* self, float value) { SelfEmitter(self).minEmission = NotNegative(value); }
void ParticleEmitter_Set_Custom_PropMaxEmission(MonoObject* self, float value) { SelfEmitter(self).maxEmission = NotNegative(value); }
