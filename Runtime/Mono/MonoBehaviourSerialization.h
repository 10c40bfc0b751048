#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"

#include <cstdint>
#include <type_traits>

struct CommonScriptingClasses;
typedef struct _MonoType MonoType;

// The serialized fields of script objects. A script's stored layout is its
// managed class as loaded at run time: the walk below enumerates the class's
// declared fields through the runtime's reflection and carries each selected
// field, in place inside the managed object, through the transfer it is given.
// One walk serves every transfer kind: the reader reads with exactly the
// layout the writer wrote, and the type-tree pass describes the same layout.
//
// Which fields: instance fields that are not init-only and not flagged
// NotSerialized; non-public ones only when the class level carries
// `SerializePrivateVariables` or the field carries `SerializeField`. Base
// script classes come first; `MonoBehaviour`, `ScriptableObject` and their
// bases contribute nothing.
//
// The walk changes the objects it passes over, in every kind: a null nested
// object, list or array element is replaced by a new constructed one.
// It runs on the calling thread (the loading thread too, once attached to the
// runtime) and takes no lock of its own.

// Meta flags of every script field node; one-byte plain values add 0x100.
const uint32_t kScriptFieldMetaFlags = 0x800;
const uint32_t kScriptByteFieldMetaFlags = 0x900;
// Nested serializable objects deeper than this end their class level.
const int kMaxScriptFieldNestingDepth = 7;

// One class level of one script object.
class ScriptFieldTransferContext
{
public:
    // Null only for the element prototype of a nested-object array in the
    // type-tree pass.
    ScriptingObjectPtr instance = nullptr;
    // The class whose declared fields this level walks.
    ScriptingClassPtr klass = nullptr;
    bool serializePrivateVariables = false;
    const CommonScriptingClasses* commonClasses = nullptr;
    // 0 for a component's script instance, +1 per nested object.
    int depth = 0;

    // Walks this level (bases first). Instantiated for every transfer kind
    // of the engine's transfer list.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The context of a script instance of a component or asset: depth 0, the
// class's own SerializePrivateVariables decision.
ScriptFieldTransferContext MakeScriptFieldTransferContext(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                                          const CommonScriptingClasses& commonClasses);

template<class TransferFunction>
inline void TransferScriptFields(ScriptFieldTransferContext& context, TransferFunction& transfer)
{
    context.Transfer(transfer);
}

bool HasSerializePrivateVariables(ScriptingClassPtr klass, const CommonScriptingClasses& commonClasses);

// Content text names objects of other files by stand-in IDs that no object
// of the building process carries. A script field keeps such a reference in
// a wrapper of the field's class holding only the ID (no engine object), so
// the written file still names the object; the loader then resolves it.
ScriptingObjectPtr MakeStandInReferenceWrapper(ScriptingClassPtr klass, int instanceID);

// Reads of content text, not of data files.
template<class TransferFunction>
constexpr bool ReadsContentText()
{
    if constexpr (TransferFunction::IsReading())
        return !std::is_same_v<TransferFunction, BinaryReadTransfer>;
    else
        return false;
}

// One array or list field (T[] or List<T>) of a class level: the field walk
// hands every such field over. A list is carried as its backing array
// limited to its count, so both give the same stream and type tree.
class ScriptArrayFieldTransfer
{
public:
    const ScriptFieldTransferContext* level = nullptr;
    MonoClassField* field = nullptr;
    const char* name = "";
    MonoType* type = nullptr;
    int typeCode = 0;
    uint32_t metaFlags = kScriptFieldMetaFlags;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// An animation-curve field goes through the engine curve its managed object
// owns. A null field gets a curve from its default constructor first (the
// walk fills null objects in every kind); without an instance (type trees)
// a default curve describes the layout. Returns whether it was transferred.
bool PrepareScriptAnimationCurveField(ScriptingObjectPtr instance, MonoClassField* field, AnimationCurve*& curve);

template<class TransferFunction>
inline bool TransferScriptAnimationCurveField(ScriptingObjectPtr instance, MonoClassField* field, const char* name, TransferFunction& transfer)
{
    AnimationCurve scratch;
    AnimationCurve* curve = &scratch;
    if (!PrepareScriptAnimationCurveField(instance, field, curve))
        return false;
    transfer.Transfer(*curve, name, kScriptFieldMetaFlags);
    return true;
}
