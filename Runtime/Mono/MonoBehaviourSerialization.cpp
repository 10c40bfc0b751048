/*
 * Walks the fields of a managed script object and passes each one to a transfer function, so that
 * one piece of code serves reading, writing, type-tree building and reference remapping. A context
 * names the object, the class level being walked and the nesting depth; its Transfer handles the
 * base classes first, then picks a helper by each field's type code. Plain values are transferred
 * in place in managed memory, while strings and references go through a local and are stored back
 * only by the kinds that change them. Nested objects come back into the same Transfer one level
 * deeper through their SerializeTraits. Since the field order is the stream order, each decision
 * to skip a field must come out the same for reading and writing.
 */
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/BitField.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// Managed objects are held only in locals and in records on the stack while
// the walk runs: the collector scans native stacks conservatively and so keeps
// them alive and in place. Nothing here stores a managed pointer on the heap.

namespace
{
    // ECMA-335 field and type attributes the selection reads.
    const uint32_t kFieldNotTransferredMask = 0xB0; // Static, InitOnly, NotSerialized
    const uint32_t kTypeSerializable = 0x2000;

    // For a field of an object, Mono's offset already counts the object header, so it is added to
    // the object pointer as it stands. It does not fit static fields, which IsTransferredField has
    // filtered out by then.
    char* FieldAddress(MonoObject* instance, MonoClassField* field)
    {
        return reinterpret_cast<char*>(instance) + mono_field_get_offset(field);
    }

    MonoObject* GetObjectField(MonoObject* instance, MonoClassField* field)
    {
        // A walk without an instance reads every reference as null, so callers need no check of
        // their own.
        if (instance == nullptr)
            return nullptr;
        MonoObject* value = nullptr;
        // The runtime copies as many bytes as the field's type has into the local, so the field
        // must be of a reference type; a larger value type would overrun the pointer.
        mono_field_get_value(instance, field, &value);
        return value;
    }

    void SetObjectField(MonoObject* instance, MonoClassField* field, void* value)
    {
        // For a reference field Mono takes the object pointer itself as the value, not the address
        // of a variable that holds it.
        if (instance != nullptr)
            mono_field_set_value(instance, field, value);
    }

    // An attribute class that was not found counts as an attribute nobody carries, so the field is
    // then judged by its visibility alone.
    bool FieldHasAttribute(MonoClassField* field, MonoClass* attribute)
    {
        if (attribute == nullptr)
            return false;
        MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(mono_field_get_parent(field), field);
        if (attributes == nullptr)
            return false;
        bool found = mono_custom_attrs_has_attr(attributes, attribute) != 0;
        // The caller owns the attribute record, so it is released before the result is returned.
        mono_custom_attrs_free(attributes);
        return found;
    }

    bool IsTransferredField(MonoClassField* field, bool serializePrivateVariables, const CommonScriptingClasses& common)
    {
        uint32_t flags = mono_field_get_flags(field);
        // This test comes first and no attribute overrides it: a private readonly field has flags
        // 0x21, and 0x21 & 0xB0 is 0x20, so it is dropped even when it carries the serializeField
        // attribute.
        if (flags & kFieldNotTransferredMask)
            return false;
        // Private, Assembly, FamORAssem (bit 0 set) and Family (4) are
        // non-public; CompilerControlled, FamANDAssem and Public count as public.
        bool nonPublic = (flags & 1) != 0 || (flags & 0xF) == 4;
        if (!nonPublic || serializePrivateVariables)
            return true;
        // The attribute lookup builds and frees a record, so it is left to the one case that needs
        // it: a non-public field of a class that does not transfer its private fields as a whole.
        return FieldHasAttribute(field, common.serializeField);
    }

    void LogUnsupportedEnum(const char* name)
    {
        LogStringWithLocation(Format("Unsupported enum type: %s", name), 0, __FILE__, __LINE__, kError);
    }

    // The underlying type code of an enum class (U1, I4, ...).
    int EnumUnderlyingTypeCode(MonoClass* klass)
    {
        // A missing base type gives 0, which matches neither U1 nor I4, so the caller reports such
        // an enum as unsupported.
        MonoType* base = mono_class_enum_basetype(klass);
        return base ? mono_type_get_type(base) : 0;
    }

    bool IsLoadedScriptImage(MonoImage* image)
    {
        // Without a manager no image counts as loaded, and so no class qualifies as a nested
        // object.
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
    }

    // Nested serializable objects: classes marked Serializable from one of the
    // loaded script or engine assemblies (never the core library).
    bool IsNestedObjectClass(MonoClass* klass)
    {
        if ((mono_class_get_flags(klass) & kTypeSerializable) == 0)
            return false;
        MonoImage* image = mono_class_get_image(klass);
        return image != mono_get_corlib() && IsLoadedScriptImage(image);
    }

    // A new object of the class whose parameterless constructor has run (an
    // exception it throws is logged and the object used all the same).
    MonoObject* NewConstructedObject(MonoClass* klass)
    {
        MonoObject* object = mono_object_new(mono_domain_get(), klass);
        if (object != nullptr)
            RunDefaultConstructor(object);
        return object;
    }

    // The nested context of field F of class C at a level.
    bool PrepareNestedObjectTransfer(MonoClassField* field, MonoClass* klass, const ScriptFieldTransferContext& level, ScriptFieldTransferContext& nested)
    {
        // False means the field is left out entirely. The test depends only on the class, not on
        // the field's value, so reading and writing leave out the same fields.
        if (!IsNestedObjectClass(klass))
            return false;
        MonoObject* object;
        if (level.instance != nullptr)
        {
            object = GetObjectField(level.instance, field);
            if (object == nullptr)
            {
                // A null field is filled in every kind of transfer, writing included: the stream
                // has no mark for a null nested object, so its fields are always present. Writing
                // can therefore change the script object, and it runs the class's constructor.
                object = NewConstructedObject(klass);
                SetObjectField(level.instance, field, object);
            }
        }
        else
            object = mono_object_new(mono_domain_get(), klass);
        // In the walk without an instance the object came from mono_object_new alone: no
        // constructor ran, and it is stored in no field. It still gives the nested level a real
        // instance with zeroed fields.
        if (object == nullptr)
            return false;
        nested.instance = object;
        nested.klass = klass;
        // The setting belongs to the nested class itself; the outer class's setting does not carry
        // over to its members.
        nested.serializePrivateVariables = HasSerializePrivateVariables(klass, *level.commonClasses);
        nested.commonClasses = level.commonClasses;
        // Only nesting raises the depth. A step to a base class copies it unchanged, so long
        // inheritance chains do not use up the limit.
        nested.depth = level.depth + 1;
        return true;
    }

    void ApplyGUIStyleAfterTransfer(const ScriptFieldTransferContext& context)
    {
        // The class must match exactly, yet a class derived from the GUI style is covered too,
        // because the walk of its base level arrives here with klass set to the style class.
        if (context.instance != nullptr && context.commonClasses->guiStyle != nullptr && context.klass == context.commonClasses->guiStyle)
            InvokeMethodByName(context.instance, "Apply", nullptr, 0);
    }

    // For a declared class named Texture2D this gives "PPtr<$Texture2D>".
    std::string ReferenceTypeName(MonoClass* declared)
    {
        return std::string("PPtr<$") + mono_class_get_name(declared) + ">";
    }

    // The managed object a stored reference names, as a field of the declared
    // class may hold it: the lookup on the loading thread goes through the
    // instance-ID map under its lock. An object of a class the field cannot
    // hold is refused (natives would take it for the declared class).
    MonoObject* ScriptObjectForReference(int instanceID, uint32_t options, MonoClass* declared, const char* fieldName, bool& reported,
                                         bool readsContentText)
    {
        if (instanceID == 0)
            return nullptr;
        MonoObject* object = GetScriptingObjectForInstanceID(instanceID, (options & kThreadedLoad) != 0);
        // An ID with no object normally empties the field. When content text is read, a wrapper
        // that carries only the ID takes its place, so the field still says which object was
        // meant.
        if (object == nullptr)
            return readsContentText ? MakeStandInReferenceWrapper(declared, instanceID) : nullptr;
        MonoClass* actual = mono_object_get_class(object);
        if (declared != nullptr && !mono_class_is_assignable_from(declared, actual))
        {
            // The flag belongs to the caller: passing the same one for several references limits
            // the report to the first mismatch, while each mismatching reference is still refused.
            if (!reported)
            {
                ErrorString(Format("The object referenced by the field '%s' is a %s, which the field's type %s cannot hold; the reference is left empty",
                                   fieldName, mono_class_get_name(actual), mono_class_get_name(declared)));
                reported = true;
            }
            return nullptr;
        }
        return object;
    }

    // Tells whether managed reference fields are to be set after the transfer. Reading and the
    // plain kinds are settled at compile time; a remapping pass is asked at run time, since it may
    // only be visiting the references.
    template<class TransferFunction>
    bool StoresReferencesBack(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
            return true;
        else if constexpr (TransferFunction::IsRemappingPPtrs())
            return transfer.IsWritingBack();
        else
            return false;
    }

    // Readable content names only some fields and leaves the others as they
    // are; a value that goes through a local therefore starts from the
    // field's own, as it does for a write. The binary read replaces it all.
    template<class TransferFunction>
    constexpr bool StartsFromFieldValue()
    {
        if constexpr (TransferFunction::IsReading())
            return !std::is_same_v<TransferFunction, BinaryReadTransfer>;
        else
            return TransferFunction::IsWriting();
    }
}

// Makes a wrapper with an instance ID but no engine object behind it. No constructor runs, and the
// class must be one whose objects begin with the wrapper fields, because those are written
// directly.
ScriptingObjectPtr MakeStandInReferenceWrapper(ScriptingClassPtr klass, int instanceID)
{
    if (klass == nullptr || instanceID == 0)
        return nullptr;
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    if (wrapper == nullptr)
        return nullptr;
    ScriptingWrapperFields& fields = GetScriptingWrapperFields(wrapper);
    fields.cachedPtr = nullptr;
    fields.instanceID = instanceID;
    return wrapper;
}

// A reference to an engine object as the transfers see it.
struct ScriptObjectReference
{
    int32_t instanceID = 0;
    // The type-tree pass names the node after the declared class.
    std::string typeName;
};

// The specialization has to stand before the first code that transfers this type, or the compiler
// would already have used the general template.
template<>
struct SerializeTraits<ScriptObjectReference>
{
    typedef ScriptObjectReference value_type;
    static const char* GetTypeString(const value_type* data = nullptr) { return data ? data->typeName.c_str() : "PPtr<$Object>"; }
    static constexpr uint32_t GetNodeFlags() { return 0; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool IsPlainData() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 8; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { transfer.TransferPPtr(data.instanceID, &data.instanceID); }
};

// A nested serializable object: a node of its class's name over its fields.
struct ScriptNestedObject
{
    // The context holds a raw managed pointer, so this record too may live only on the stack,
    // where the collector can find it.
    ScriptFieldTransferContext context;
    std::string typeName;
};

template<>
struct SerializeTraits<ScriptNestedObject>
{
    typedef ScriptNestedObject value_type;
    static const char* GetTypeString(const value_type* data = nullptr) { return data ? data->typeName.c_str() : ""; }
    static constexpr uint32_t GetNodeFlags() { return 0; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool IsPlainData() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 1; }
    // Closes the recursion: the transfer function opens the node, and the context then walks the
    // nested class's fields inside it.
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { data.context.Transfer(transfer); }
};

namespace
{
    // Single values: the managed bytes at the field's offset are the engine
    // type's bytes. Without an instance (type-tree prototype) a temporary
    // stands in.
    template<class T, class TransferFunction>
    void TransferValueInPlace(MonoObject* instance, MonoClassField* field, const char* name, TransferFunction& transfer, uint32_t metaFlags)
    {
        T temporary{};
        // Reading writes straight into the managed object, so T must match the field's size and
        // layout exactly; a larger T would overwrite the next field. T must also hold no managed
        // references, since the runtime is not told of the store.
        T* data = instance ? reinterpret_cast<T*>(FieldAddress(instance, field)) : &temporary;
        transfer.Transfer(*data, name, metaFlags);
    }

    // bool and byte: one byte named "UInt8", then alignment. A stored bool
    // byte other than 0 goes through the reader's bool check.
    template<class T, class TransferFunction>
    void TransferByteInPlace(MonoObject* instance, MonoClassField* field, const char* name, TransferFunction& transfer, uint32_t metaFlags)
    {
        T temporary{};
        T* data = instance ? reinterpret_cast<T*>(FieldAddress(instance, field)) : &temporary;
        transfer.TransferWithTypeString(*data, name, "UInt8", metaFlags);
        // The alignment is part of the stored format, so it applies in each kind of transfer;
        // leaving it out in one would shift every field after it.
        transfer.Align();
    }

    template<class TransferFunction>
    void TransferStringField(MonoObject* instance, MonoClassField* field, const char* name, TransferFunction& transfer)
    {
        std::string text;
        if constexpr (StartsFromFieldValue<TransferFunction>())
        {
            // If the field holds "abc" and the text being read does not mention it, the local
            // still holds "abc" afterwards and the store below puts back an equal string instead
            // of an empty one.
            if (instance != nullptr)
                text = MonoStringToStdString(reinterpret_cast<MonoString*>(GetObjectField(instance, field)));
        }
        transfer.Transfer(text, name, kScriptFieldMetaFlags);
        if constexpr (TransferFunction::IsReading())
            SetObjectField(instance, field, CreateScriptingStringFromStdString(text));
    }

    template<class TransferFunction>
    void TransferReferenceField(MonoObject* instance, MonoClassField* field, MonoClass* declared, const char* name, TransferFunction& transfer)
    {
        ScriptObjectReference reference;
        // The type-tree pass needs only the node's name, so the ID stays 0. The other kinds need
        // only the ID, which spares them building a string per field.
        if constexpr (TransferFunction::IsBuildingTypeTree())
            reference.typeName = ReferenceTypeName(declared);
        else
            reference.instanceID = GetInstanceIDOfScriptingObject(GetObjectField(instance, field));
        transfer.Transfer(reference, name, kScriptFieldMetaFlags);
        // Writing ends here and leaves the field untouched. Reading and a remap that writes back
        // turn the ID into an object again, so a new ID takes effect only through this store.
        if (instance != nullptr && StoresReferencesBack(transfer))
        {
            bool reported = false;
            MonoObject* object = ScriptObjectForReference(reference.instanceID, transfer.GetFlags(), declared, name, reported,
                                                          ReadsContentText<TransferFunction>());
            SetObjectField(instance, field, object);
        }
    }

    // The value types whose managed layout is their engine counterpart's.
    template<class TransferFunction>
    bool TransferEngineValueField(MonoClass* klass, const CommonScriptingClasses& common, MonoObject* instance, MonoClassField* field,
                                  const char* name, TransferFunction& transfer)
    {
        // Needed for more than a missing class: an entry of the common classes that was not found
        // is null as well, and a null klass would match it.
        if (klass == nullptr)
            return false;
        const uint32_t flags = kScriptFieldMetaFlags;
        if (klass == common.vector3)
            TransferValueInPlace<Vector3f>(instance, field, name, transfer, flags);
        else if (klass == common.vector2)
            TransferValueInPlace<Vector2f>(instance, field, name, transfer, flags);
        else if (klass == common.vector4)
            TransferValueInPlace<Vector4f>(instance, field, name, transfer, flags);
        else if (klass == common.rect)
            TransferValueInPlace<Rectf>(instance, field, name, transfer, flags);
        else if (klass == common.quaternion)
            TransferValueInPlace<Quaternionf>(instance, field, name, transfer, flags);
        else if (klass == common.matrix4x4)
            TransferValueInPlace<Matrix4x4f>(instance, field, name, transfer, flags);
        else if (klass == common.color)
            TransferValueInPlace<ColorRGBAf>(instance, field, name, transfer, flags);
        else if (klass == common.color32)
            TransferValueInPlace<ColorRGBA32>(instance, field, name, transfer, flags);
        else if (klass == common.layerMask)
            TransferValueInPlace<BitField>(instance, field, name, transfer, flags);
        else
            return false;
        return true;
    }
}

ScriptFieldTransferContext MakeScriptFieldTransferContext(ScriptingObjectPtr instance, ScriptingClassPtr klass, const CommonScriptingClasses& commonClasses)
{
    ScriptFieldTransferContext context;
    context.instance = instance;
    context.klass = klass;
    context.serializePrivateVariables = HasSerializePrivateVariables(klass, commonClasses);
    // Only the address is kept, so the common classes must outlive the context and the nested
    // contexts copied from it.
    context.commonClasses = &commonClasses;
    context.depth = 0;
    return context;
}

bool HasSerializePrivateVariables(ScriptingClassPtr klass, const CommonScriptingClasses& commonClasses)
{
    if (klass == nullptr || commonClasses.serializePrivateVariables == nullptr)
        return false;
    // Mono returns the attributes placed on this very class, not those of its bases, which is why
    // the walk asks again at each level.
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    if (attributes == nullptr)
        return false;
    bool found = mono_custom_attrs_has_attr(attributes, commonClasses.serializePrivateVariables) != 0;
    mono_custom_attrs_free(attributes);
    return found;
}

template<class TransferFunction>
void ScriptFieldTransferContext::Transfer(TransferFunction& transfer)
{
    if (klass == nullptr || commonClasses == nullptr)
        return;
    const CommonScriptingClasses& common = *commonClasses;

    MonoClass* parent = mono_class_get_parent(klass);
    // The engine's own script bases end the climb, so their fields are not transferred here. For B
    // : A : MonoBehaviour, A's fields come first and then B's. A nested class without such a base
    // climbs until there is no parent.
    if (parent != nullptr && parent != common.monoBehaviour && parent != common.scriptableObject)
    {
        ScriptFieldTransferContext base = *this;
        base.klass = parent;
        base.serializePrivateVariables = HasSerializePrivateVariables(parent, common);
        base.Transfer(transfer);
    }

    void* iterator = nullptr;
    // The runtime lists only the fields this class declares itself, so inherited ones appear just
    // once, through the base walk above.
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if (!IsTransferredField(field, serializePrivateVariables, common))
            continue;
        const char* name = mono_field_get_name(field);
        MonoType* type = mono_field_get_type(field);
        const int typeCode = mono_type_get_type(type);
        switch (typeCode)
        {
        case MONO_TYPE_BOOLEAN:
            TransferByteInPlace<bool>(instance, field, name, transfer, kScriptByteFieldMetaFlags);
            break;
        case MONO_TYPE_U1:
            TransferByteInPlace<unsigned char>(instance, field, name, transfer, kScriptByteFieldMetaFlags);
            break;
        case MONO_TYPE_I4:
            TransferValueInPlace<int>(instance, field, name, transfer, kScriptFieldMetaFlags);
            break;
        case MONO_TYPE_R4:
            TransferValueInPlace<float>(instance, field, name, transfer, kScriptFieldMetaFlags);
            break;
        case MONO_TYPE_R8:
            TransferValueInPlace<double>(instance, field, name, transfer, kScriptFieldMetaFlags);
            break;
        case MONO_TYPE_STRING:
            TransferStringField(instance, field, name, transfer);
            break;
        case MONO_TYPE_VALUETYPE:
        {
            MonoClass* fieldClass = mono_class_from_mono_type(type);
            // The engine's value types are tried before enums. Any other struct is skipped without
            // a message, whereas an enum of an unsupported size is logged.
            if (TransferEngineValueField(fieldClass, common, instance, field, name, transfer))
                break;
            if (fieldClass == nullptr || !mono_class_is_enum(fieldClass))
                break;
            int underlying = EnumUnderlyingTypeCode(fieldClass);
            // A byte enum is stored like a byte, but with the ordinary field flags rather than the
            // byte ones.
            if (underlying == MONO_TYPE_U1)
                TransferByteInPlace<unsigned char>(instance, field, name, transfer, kScriptFieldMetaFlags);
            else if (underlying == MONO_TYPE_I4)
                TransferValueInPlace<int>(instance, field, name, transfer, kScriptFieldMetaFlags);
            else
                LogUnsupportedEnum(name);
            break;
        }
        case MONO_TYPE_CLASS:
        {
            MonoClass* fieldClass = mono_class_from_mono_type(type);
            if (fieldClass == nullptr)
                break;
            // Tested before the nested-object case: a class with an engine class ID is stored as a
            // reference to a separate object, even if it is also marked serializable, so its
            // contents are not copied into this one.
            if (GetClassIDOfScriptingClass(fieldClass) != -1)
            {
                TransferReferenceField(instance, field, fieldClass, name, transfer);
                break;
            }
            // The curve's data is in the engine object behind the managed one, so walking its
            // managed fields as a nested object would miss it.
            if (common.animationCurve != nullptr && fieldClass == common.animationCurve)
            {
                TransferScriptAnimationCurveField(instance, field, name, transfer);
                break;
            }
            // A field of its own class, such as a next pointer in a list node, is skipped: filling
            // null fields would otherwise make a new object at every level.
            if (fieldClass == klass)
                break;
            // Too deep: the rest of this level is dropped, in every kind
            // alike, so that reading stays in step with writing.
            if (depth > kMaxScriptFieldNestingDepth)
                return;
            // Longer cycles, such as A holding B holding A, pass the test above and are stopped by
            // the depth limit alone. The limit is checked before going down, so the deepest object
            // walked has a depth one above it.
            ScriptNestedObject nested;
            if (!PrepareNestedObjectTransfer(field, fieldClass, *this, nested.context))
                break;
            nested.typeName = mono_class_get_name(fieldClass);
            transfer.Transfer(nested, name, kScriptFieldMetaFlags);
            break;
        }
        // Arrays and generic types share one handler, which gets the type code to tell them apart.
        // It points back to this context, so it must not outlive the call.
        case MONO_TYPE_GENERICINST:
        case MONO_TYPE_SZARRAY:
        {
            ScriptArrayFieldTransfer arrayField;
            arrayField.level = this;
            arrayField.field = field;
            arrayField.name = name;
            arrayField.type = type;
            arrayField.typeCode = typeCode;
            arrayField.metaFlags = kScriptFieldMetaFlags;
            arrayField.Transfer(transfer);
            break;
        }
        // Types without a case, such as long, short and char, are passed over in each kind alike
        // and take no space in the stream.
        default:
            break;
        }
    }

    // Runs after this level's fields are stored, so that Apply sees the new values; a plain write
    // never calls it.
    if (StoresReferencesBack(transfer))
        ApplyGUIStyleAfterTransfer(*this);
}

// The body of Transfer is visible only here, so the versions that other sources link against have
// to be instantiated at this point.
INSTANTIATE_TEMPLATE_TRANSFER(ScriptFieldTransferContext)

bool PrepareScriptAnimationCurveField(ScriptingObjectPtr instance, MonoClassField* field, AnimationCurve*& curve)
{
    // Without an instance the caller's own curve pointer stays as it was, and the transfer can go
    // on with that.
    if (instance == nullptr)
        return true;
    MonoObject* curveObject = nullptr;
    mono_field_get_value(instance, field, &curveObject);
    if (curveObject == nullptr)
    {
        // The field's own class: its constructor makes the engine curve.
        curveObject = mono_object_new(mono_domain_get(), mono_class_from_mono_type(mono_field_get_type(field)));
        mono_runtime_object_init(curveObject);
        // Storing the new object in the field keeps it alive after this function returns, and with
        // it the engine curve that the caller is about to use.
        mono_field_set_value(instance, field, curveObject);
    }
    // The engine pointer is taken to be the managed class's first field, directly behind the
    // object header. If it is null, the caller's curve pointer is left alone and the result is
    // still true.
    AnimationCurve* native = *reinterpret_cast<AnimationCurve**>(reinterpret_cast<char*>(curveObject) + kScriptingObjectHeaderSize);
    if (native != nullptr)
        curve = native;
    return true;
}
