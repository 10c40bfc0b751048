// The managed BitStream: a view of the state packer that a script's
// OnSerializeNetworkView call was handed.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Network/PackMonoRPC.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingUtility.h"

namespace
{
    // A stream kept past its call has no packer any more: using it raises
    // instead of reaching a packer that is gone.
    StatePacker& PackerOf(MonoObject* self)
    {
        // Reading a field of a null object isn't possible, so this comes before the lookup.
        if (self == nullptr)
            RaiseNullException();
        // Starts as null so that a missing field ends in the same exception as a cleared one.
        void* pointer = nullptr;
        if (MonoClassField* field = BitStreamPointerField())
            mono_field_get_value(self, field, &pointer);
        if (pointer == nullptr)
            RaiseVexelException("This BitStream is no longer valid: use it only inside the OnSerializeNetworkView call that received it.");
        return *static_cast<StatePacker*>(pointer);
    }
}

ScriptingBool BitStream_Get_Custom_PropIsReading(MonoObject* self) { return PackerOf(self).IsReading(); }
ScriptingBool BitStream_Get_Custom_PropIsWriting(MonoObject* self) { return PackerOf(self).IsWriting(); }

void BitStream_CUSTOM_Serializeb(MonoObject* self, ScriptingBool& value)
{
    // The packer works on a real bool, so the script's value is turned into one and written back
    // after the call. Writing back matters when reading, where the packer supplies the value; it
    // also turns other nonzero values into true.
    bool v = value != 0;
    PackerOf(self).SerializeBool(v);
    value = v;
}

// Here and in the calls below, one entry point serves both directions: the script's variable goes
// by reference, and the packer reads or fills it according to its mode.
void BitStream_CUSTOM_Serializec(MonoObject* self, uint8_t& value) { PackerOf(self).SerializeByte(value); }

void BitStream_CUSTOM_SerializeBlock(MonoObject* self, MonoArray* value)
{
    // Resolved before the array is tested, so an expired stream is reported as such even when the
    // array is null too.
    StatePacker& packer = PackerOf(self);
    if (value == nullptr)
        RaiseNullException();
    const int length = GetScriptingArrayLength(value);
    // The length comes from the script's array, which isn't resized here: a reader must bring an
    // array of the size it expects. An empty one passes null with length 0.
    packer.SerializeBytes(length > 0 ? GetScriptingArrayStart<UInt8>(value) : nullptr, length);
}

void BitStream_CUSTOM_Serializei(MonoObject* self, int& value) { PackerOf(self).SerializeInt(value); }
void BitStream_CUSTOM_Serializef(MonoObject* self, float& value, float maxDelta) { PackerOf(self).SerializeFloat(value, maxDelta); }
void BitStream_CUSTOM_Serializev(MonoObject* self, Vector3f& value, float maxDelta) { PackerOf(self).SerializeVector3(value, maxDelta); }
void BitStream_CUSTOM_Serializeq(MonoObject* self, Quaternionf& value, float maxDelta) { PackerOf(self).SerializeQuaternion(value, maxDelta); }
void BitStream_CUSTOM_Serializen(MonoObject* self, NetworkViewID& value) { PackerOf(self).SerializeViewID(value); }
