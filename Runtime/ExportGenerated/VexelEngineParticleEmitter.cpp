// Internal calls of VexelEngine.ParticleEmitter. The emitters themselves are
// still stand-ins without state: a script reaching one that does not exist
// gets the null-reference exception, one that stands in changes nothing.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    Object& SelfEmitter(MonoObject* self)
    {
        Object* emitter = ScriptingObjectToNativeOfClass(self, ClassID_ParticleEmitter);
        if (emitter == nullptr)
            RaiseNullException();
        return *emitter;
    }
}

void ParticleEmitter_Set_Custom_PropEmit(MonoObject* self, ScriptingBool) { SelfEmitter(self); }
void ParticleEmitter_CUSTOM_Simulate(MonoObject* self, float) { SelfEmitter(self); }

void ParticleEmitter_CUSTOM_INTERNAL_get_localVelocity(MonoObject* self, Vector3f& value)
{
    SelfEmitter(self);
    value = Vector3f(0.0F, 0.0F, 0.0F);
}

void ParticleEmitter_CUSTOM_INTERNAL_set_localVelocity(MonoObject* self, const Vector3f&) { SelfEmitter(self); }

float ParticleEmitter_Get_Custom_PropMinSize(MonoObject* self)
{
    SelfEmitter(self);
    return 0.0F;
}

void ParticleEmitter_Set_Custom_PropMinSize(MonoObject* self, float) { SelfEmitter(self); }
void ParticleEmitter_Set_Custom_PropMaxSize(MonoObject* self, float) { SelfEmitter(self); }
void ParticleEmitter_Set_Custom_PropMinEmission(MonoObject* self, float) { SelfEmitter(self); }
void ParticleEmitter_Set_Custom_PropMaxEmission(MonoObject* self, float) { SelfEmitter(self); }
