/*
 * Carries one script field of type T[] or List<T> between a managed object and a transfer. The
 * entry point at the end first resolves where the managed array lies and what its elements are,
 * then a switch on the element type picks one of four routes: raw bytes, strings, object
 * references or nested objects. The first three pass through a native vector, and a read then
 * builds a new managed array from it; nested objects are walked in place through a container view.
 * Storing back goes to the holder, the script object itself for an array and the list object for a
 * list. Unhandled kinds are turned down before anything is transferred.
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

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// Arrays move between managed memory and a temporary native vector of the
// engine element type, which goes through the engine's own array transfer:
// counts and lengths are checked by the reader there, as for every array.
// As in the field walk, managed objects are held only on the stack.

// A managed bool element: one byte named "UInt8" in streams and type trees,
// true or false in readable content. Stored bytes other than 0 read as true.
struct ScriptBoolElement
{
    unsigned char value = 0;
};

// A type of its own, distinct from unsigned char, is what lets bool elements take this route
// through a real bool while byte elements keep the engine's own handling.
template<>
struct SerializeTraits<ScriptBoolElement>
{
    typedef ScriptBoolElement value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return "UInt8"; }
    static constexpr uint32_t GetNodeFlags() { return 0; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool IsPlainData() { return true; }
    static constexpr int GetMinimumSerializedSize() { return 1; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // The transfer sees only true or false, and the byte is rebuilt from that: a stored 7
        // becomes true and comes back as 1.
        bool flag = data.value != 0;
        transfer.TransferBasicData(flag);
        data.value = flag ? 1 : 0;
    }
};

// A bool array aligns after its elements, as a byte array does.
struct ScriptBoolVector : std::vector<ScriptBoolElement>
{
};

// The vector is a separate type so that this specialization, with its alignment step, is chosen
// instead of the one for an ordinary std::vector.
template<>
struct SerializeTraits<ScriptBoolVector> : SerializeTraitsArrayBase<ScriptBoolVector>
{
    typedef ScriptBoolVector value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return "vector"; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // The alignment has to follow the elements in every transfer kind alike; if one kind left
        // it out, the next field would be looked for at another position than the one it was
        // written to.
        transfer.TransferSTLStyleArray(data, kNoTransferFlags);
        transfer.Align();
    }
};

namespace
{
    // The bit that marks a class as serializable in the type attributes of CLI metadata.
    const uint32_t kTypeSerializable = 0x2000;

    // Elements of these types are copied with memcpy, so a change of size on the native side must
    // stop the build. The managed side of the same condition is checked at run time in
    // TransferArrayElements.
    static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16 && sizeof(Quaternionf) == 16);
    static_assert(sizeof(Matrix4x4f) == 64 && sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4);
    static_assert(sizeof(Rectf) == 16 && sizeof(BitField) == 4 && sizeof(ScriptBoolElement) == 1);

    // Where the managed array of a field lies, and its count.
    struct ResolvedArrayField
    {
        // The object holding the array (the script object, or the list) and
        // the field of the array in it; the holder is null for a prototype.
        MonoObject* holder = nullptr;
        // For a field `int[] a` this is `a` itself and the holder is the script object; for
        // `List<int> b` it is the list's `_items` and the holder is the list.
        MonoClassField* arrayField = nullptr;
        MonoClass* elementClass = nullptr;
        // The runtime's type code of elementClass, on which TransferArrayElements switches.
        int elementType = 0;
        // Offset of a list's element count in the list object; -1 for arrays.
        int countOffset = -1;
        // The list found in the field or newly made for a null one. It stays null for arrays and
        // when there is no owner object.
        MonoObject* list = nullptr;
    };

    // Gives null both when there is no holder and when the field itself is null; ArrayLength turns
    // either into a count of 0, so callers need no separate case.
    MonoArray* GetArray(const ResolvedArrayField& resolved)
    {
        if (resolved.holder == nullptr)
            return nullptr;
        MonoArray* array = nullptr;
        mono_field_get_value(resolved.holder, resolved.arrayField, &array);
        return array;
    }

    int ArrayLength(MonoArray* array)
    {
        return array ? int(mono_array_length(array)) : 0;
    }

    // Elements to write: a list's count (never more than its backing array
    // holds), else the array's length.
    int ElementCount(const ResolvedArrayField& resolved, MonoArray* array)
    {
        // A list with a count of 5 over a backing array of 8 gives 5; a count of 12 over the same
        // array gives 8, and a negative count gives 0. This bound is what keeps the unchecked
        // element reads inside the array.
        int length = ArrayLength(array);
        if (resolved.countOffset < 0 || resolved.holder == nullptr)
            return length;
        // The field offset is counted from the start of the object, header included, so it is
        // added to the object's address directly.
        int count = *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(resolved.holder) + resolved.countOffset);
        return std::clamp(count, 0, length);
    }

    // Replaces the array and, for a list, the count along with it, because a list whose count
    // exceeds its backing array would be broken for script code. The array reference goes through
    // the runtime's setter, which tells the collector about it; the count is a plain integer and
    // is written straight to memory.
    void StoreArray(const ResolvedArrayField& resolved, MonoArray* array, int count)
    {
        if (resolved.holder == nullptr)
            return;
        mono_field_set_value(resolved.holder, resolved.arrayField, array);
        if (resolved.countOffset >= 0)
            *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(resolved.holder) + resolved.countOffset) = count;
    }

    // The new array's elements are all zero or null. Callers test the result for null before they
    // fill or store it.
    MonoArray* NewArray(MonoClass* elementClass, size_t count)
    {
        return mono_array_new(mono_domain_get(), elementClass, uintptr_t(count));
    }

    // Valid only for arrays whose elements are references, and without a bounds check: the index
    // must be below the array's length.
    MonoObject* GetArrayObject(MonoArray* array, int index)
    {
        return mono_array_get(array, MonoObject*, index);
    }

    // Storing through the runtime's macro informs the garbage collector of the new reference,
    // which a plain pointer write would not do. It checks neither the bounds nor the element's
    // type.
    void SetArrayObject(MonoArray* array, int index, MonoObject* value)
    {
        mono_array_setref(array, index, value);
    }

    MonoClass* ElementClassOfArrayType(MonoType* arrayType)
    {
        MonoClass* arrayClass = mono_class_from_mono_type(arrayType);
        return arrayClass ? mono_class_get_element_class(arrayClass) : nullptr;
    }

    // The backing array and the count are found by name; the backing array
    // must also be the list's second listed field, where stored layouts have
    // always found it, and the count a 32-bit integer. Checked on the first
    // list class met: every instance of the generic list has the same fields.
    bool ComputeListLayout(MonoClass* listClass)
    {
        // The fields are listed in order by repeated calls that share one iterator, so the second
        // call yields the second field. With fewer than two fields `second` is null and cannot
        // equal a found `_items`, and the null tests come first so that the type of `size` is read
        // only when it exists.
        MonoClassField* items = mono_class_get_field_from_name(listClass, "_items");
        MonoClassField* size = mono_class_get_field_from_name(listClass, "_size");
        void* iterator = nullptr;
        MonoClassField* first = mono_class_get_fields(listClass, &iterator);
        MonoClassField* second = first ? mono_class_get_fields(listClass, &iterator) : nullptr;
        bool ok = items != nullptr && size != nullptr && second == items
            && mono_type_get_type(mono_field_get_type(size)) == MONO_TYPE_I4;
        if (!ok)
            ErrorString("The core library's generic list does not keep its backing array and count where the serializer expects them: list fields of scripts are not serialized");
        return ok;
    }

    bool CheckScriptListLayout(MonoClass* listClass)
    {
        // Initialized once, even when several threads arrive together, so the error is reported at
        // most once. The first answer then holds for all list classes: if it is false, list fields
        // are skipped for the rest of the run.
        static const bool valid = ComputeListLayout(listClass);
        return valid;
    }

    // Fills `out` for both field shapes so that the code after it need not tell them apart. With a
    // null owner only the element information and the array field are set, which is enough to
    // describe a type tree. False means the field is neither a vector array nor a usable core
    // library list.
    bool ResolveArrayOrListField(int typeCode, MonoType* type, MonoObject* owner, MonoClassField* field, ResolvedArrayField& out)
    {
        if (typeCode == MONO_TYPE_SZARRAY)
        {
            out.holder = owner;
            out.arrayField = field;
            out.elementClass = ElementClassOfArrayType(type);
            out.countOffset = -1;
        }
        else if (typeCode == MONO_TYPE_GENERICINST)
        {
            MonoClass* klass = mono_class_from_mono_type(type);
            // Both the name and the image must match: a generic class called List in a script
            // assembly has the same metadata name but may have quite different fields.
            if (klass == nullptr || strcmp(mono_class_get_name(klass), "List`1") != 0 || mono_class_get_image(klass) != mono_get_corlib())
                return false;
            if (!CheckScriptListLayout(klass))
                return false;
            // The cached check says only that the layout is as expected; the field handles must
            // come from this particular closed list class, such as List<int>.
            MonoClassField* items = mono_class_get_field_from_name(klass, "_items");
            MonoClassField* size = mono_class_get_field_from_name(klass, "_size");
            if (items == nullptr || size == nullptr)
                return false;
            // The type of `_items` is T[] with T already filled in, so the element class is known
            // without a list instance.
            out.elementClass = ElementClassOfArrayType(mono_field_get_type(items));
            out.arrayField = items;
            if (owner != nullptr)
            {
                MonoObject* list = nullptr;
                mono_field_get_value(owner, field, &list);
                if (list == nullptr)
                {
                    // Stored only when its element kind turns out to be handled.
                    list = mono_object_new(mono_domain_get(), klass);
                    // Object creation only zeroes the memory; the constructor puts the list into a
                    // usable state. If no list could be made, the holder stays null, and the
                    // plain, string and reference routes still run their transfer but store
                    // nothing.
                    if (list != nullptr)
                        RunDefaultConstructor(list);
                }
                out.list = list;
                out.holder = list;
                out.countOffset = int(mono_field_get_offset(size));
            }
        }
        else
            return false;
        if (out.elementClass == nullptr)
            return false;
        // Taken from the element class, so arrays and lists of the same element type reach the
        // same case in the switch.
        out.elementType = mono_type_get_type(mono_class_get_type(out.elementClass));
        return true;
    }

    // Tells whether the managed array must be updated after the transfer. A read always has new
    // references, a remap pass only when it asks for them to be written back, and other kinds
    // leave the elements as they are.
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
        // Kinds that neither read nor write, such as the type-tree pass, start from an empty local
        // here.
        if constexpr (TransferFunction::IsReading())
            return !std::is_same_v<TransferFunction, BinaryReadTransfer>;
        else
            return TransferFunction::IsWriting();
    }

    // A read that failed (a count or length the data cannot hold) leaves the
    // array empty rather than partly filled.
    template<class TransferFunction, class Vector>
    void DropPartialRead(TransferFunction& transfer, Vector& values)
    {
        // For a transfer type that has no HasReadFailed this compiles to nothing, so each reading
        // route can call it without knowing the transfer.
        if constexpr (requires { transfer.HasReadFailed(); })
        {
            if (transfer.HasReadFailed())
                values.clear();
        }
    }

    // Arrays of plain elements (numbers, bools, the engine value types):
    // element bytes are the engine type's bytes. Stored bool bytes other than
    // 0 become true, as a single bool field reads them.
    template<class EngineT, class TransferFunction, class Vector = std::vector<EngineT>>
    void TransferPlainElementArray(const ResolvedArrayField& resolved, const char* name, uint32_t metaFlags, bool isBool, TransferFunction& transfer)
    {
        // Vector differs from the default only for bools, which need ScriptBoolVector and its
        // alignment.
        Vector values;
        if constexpr (StartsFromFieldValue<TransferFunction>())
        {
            // A null array has a count of 0, so the copy below is reached only with an array that
            // has elements.
            MonoArray* array = GetArray(resolved);
            int count = ElementCount(resolved, array);
            if (count > 0)
            {
                values.resize(size_t(count));
                memcpy(static_cast<void*>(values.data()), mono_array_addr_with_size(array, int(sizeof(EngineT)), 0), size_t(count) * sizeof(EngineT));
            }
        }
        // The type tree describes the empty vector; the remap pass has
        // nothing to do for plain elements.
        transfer.Transfer(values, name, metaFlags);
        if constexpr (TransferFunction::IsReading())
        {
            DropPartialRead(transfer, values);
            if (resolved.holder == nullptr)
                return;
            // A read always makes a new array, even for an unchanged length, so script code still
            // holding the old one does not see the new values. No elements give an array of length
            // 0, not a null field. For a list, the list object stays and only its backing array is
            // exchanged.
            MonoArray* array = NewArray(resolved.elementClass, values.size());
            if (array == nullptr)
                return;
            if (!values.empty())
            {
                EngineT* destination = reinterpret_cast<EngineT*>(mono_array_addr_with_size(array, int(sizeof(EngineT)), 0));
                memcpy(static_cast<void*>(destination), values.data(), values.size() * sizeof(EngineT));
                // Counting bytes as elements is right here because isBool is passed only with the
                // one-byte ScriptBoolElement.
                if (isBool)
                {
                    unsigned char* bytes = reinterpret_cast<unsigned char*>(destination);
                    for (size_t i = 0; i < values.size(); ++i)
                        bytes[i] = bytes[i] != 0 ? 1 : 0;
                }
            }
            // The count equals the new array's length, so a list that was read has no spare
            // capacity: 3 elements give a backing array of 3 and a count of 3.
            StoreArray(resolved, array, int(values.size()));
        }
    }

    // The managed array holds references to strings, so each element is converted singly and no
    // block copy is possible.
    template<class TransferFunction>
    void TransferStringArray(const ResolvedArrayField& resolved, const char* name, uint32_t metaFlags, TransferFunction& transfer)
    {
        std::vector<std::string> values;
        if constexpr (StartsFromFieldValue<TransferFunction>())
        {
            MonoArray* array = GetArray(resolved);
            int count = ElementCount(resolved, array);
            values.resize(size_t(count));
            for (int i = 0; i < count; ++i)
                values[size_t(i)] = MonoStringToStdString(reinterpret_cast<MonoString*>(GetArrayObject(array, i)));
        }
        transfer.Transfer(values, name, metaFlags);
        if constexpr (TransferFunction::IsReading())
        {
            DropPartialRead(transfer, values);
            if (resolved.holder == nullptr)
                return;
            MonoArray* array = NewArray(resolved.elementClass, values.size());
            if (array == nullptr)
                return;
            // Each string is stored in the array as soon as it is made, so the array keeps it
            // reachable while the following ones are allocated and a collection may run.
            for (size_t i = 0; i < values.size(); ++i)
                SetArrayObject(array, int(i), reinterpret_cast<MonoObject*>(CreateScriptingStringFromStdString(values[i])));
            StoreArray(resolved, array, int(values.size()));
        }
    }
}

// A reference element as the transfers see it.
struct ScriptArrayReference
{
    // 0 stands for no object: when references are stored back, such an element becomes null.
    int32_t instanceID = 0;
};

template<>
struct SerializeTraits<ScriptArrayReference>
{
    typedef ScriptArrayReference value_type;
    // A fixed name, since a static function without data knows no element class. The type tree
    // gets the class's name through ScriptArrayReferencePrototype instead.
    static const char* GetTypeString(const value_type* = nullptr) { return "PPtr<$Object>"; }
    static constexpr uint32_t GetNodeFlags() { return 0; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool IsPlainData() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 8; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { transfer.TransferPPtr(data.instanceID, &data.instanceID); }
};

// The type-tree node of a reference element, named after its class.
struct ScriptArrayReferencePrototype
{
    int32_t instanceID = 0;
    std::string typeName;
};

template<>
struct SerializeTraits<ScriptArrayReferencePrototype>
{
    typedef ScriptArrayReferencePrototype value_type;
    // The pointer leads into the prototype's own string, so the prototype must stay alive and
    // unchanged as long as the transfer uses the name.
    static const char* GetTypeString(const value_type* data = nullptr) { return data ? data->typeName.c_str() : ""; }
    static constexpr uint32_t GetNodeFlags() { return 0; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool IsPlainData() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 8; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { transfer.TransferPPtr(data.instanceID, &data.instanceID); }
};

// One element of an array of nested objects: "Generic Mono" over the
// element's fields.
struct ScriptArrayElement
{
    ScriptFieldTransferContext context;
};

// Transferring an element runs the field walk one level deeper, and that walk hands the element's
// own array fields back to ScriptArrayFieldTransfer. The recursion is bounded by the depth test in
// TransferArrayElements.
template<>
struct SerializeTraits<ScriptArrayElement>
{
    typedef ScriptArrayElement value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return "Generic Mono"; }
    static constexpr uint32_t GetNodeFlags() { return 0; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool IsPlainData() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 1; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { data.context.Transfer(transfer); }
};

namespace
{
    // The managed array of nested objects seen as a container, so that the
    // transfers' own array code (counts, checks, resource images) runs over
    // it. Visiting an element creates it when it is null; resizing (reading)
    // keeps an array of the same length and its objects, and replaces any
    // other by one of the new length.
    class ScriptObjectArray
    {
    public:
        typedef ScriptArrayElement value_type;

        // Keeps references to both arguments, so they must outlive the container. `commonClasses`
        // must not be null, which ScriptArrayFieldTransfer::Transfer has tested before.
        ScriptObjectArray(const ResolvedArrayField& resolved, const ScriptFieldTransferContext& level)
            : m_Resolved(resolved), m_Level(level)
        {
            // Whether private fields are carried is decided by the element class, not by the class
            // that holds the array. The answer is the same for all elements, so it is asked for
            // once.
            m_SerializePrivateVariables = HasSerializePrivateVariables(resolved.elementClass, *level.commonClasses);
            m_Array = GetArray(resolved);
            m_Count = ElementCount(resolved, m_Array);
        }

        size_t size() const { return size_t(m_Count); }
        void clear() { resize(0); }
        // Changes the managed field at once, not at the end of the transfer. Without a holder
        // there is nowhere to store an array, and the count stays 0.
        void resize(size_t count)
        {
            if (m_Resolved.holder == nullptr)
                return;
            // The comparison is with the array's length, not the list's count. A list with 5
            // elements over a backing array of 8 gets a new array of 5 null elements on resize(5),
            // while resize(8) keeps the array and its objects.
            if (m_Array == nullptr || ArrayLength(m_Array) != int(count))
            {
                m_Array = NewArray(m_Resolved.elementClass, count);
                // Without an array the count must be 0 too, or the iterators would step through
                // elements that do not exist.
                if (m_Array == nullptr)
                    count = 0;
            }
            StoreArray(m_Resolved, m_Array, int(count));
            m_Count = int(count);
        }

        class iterator
        {
        public:
            iterator(ScriptObjectArray* owner, int index) : m_Owner(owner), m_Index(index) {}
            // The element is kept inside the iterator, so the returned reference lasts only until
            // the next dereference or the iterator's end. Each dereference builds the context
            // afresh, and this is the moment at which a null element is created.
            ScriptArrayElement& operator*()
            {
                m_Element.context = m_Owner->ElementContext(m_Index);
                return m_Element;
            }
            iterator& operator++()
            {
                ++m_Index;
                return *this;
            }
            // Only the index is compared, so both iterators must come from the same container.
            bool operator!=(const iterator& other) const { return m_Index != other.m_Index; }
            bool operator==(const iterator& other) const { return m_Index == other.m_Index; }

        private:
            ScriptObjectArray* m_Owner;
            int m_Index;
            ScriptArrayElement m_Element;
        };
        iterator begin() { return iterator(this, 0); }
        // Takes the count as it is now: a reader has to resize before it asks for begin and end.
        iterator end() { return iterator(this, m_Count); }

        // The index must be below the count; the count is kept within the array's length, so the
        // array exists whenever an index is valid.
        ScriptFieldTransferContext ElementContext(int index)
        {
            MonoObject* element = GetArrayObject(m_Array, index);
            if (element == nullptr)
            {
                element = mono_object_new(mono_domain_get(), m_Resolved.elementClass);
                if (element != nullptr)
                {
                    // The constructor runs the class's field initializers. Readable content may
                    // leave out fields, and those then keep the constructed values instead of
                    // zeros. The store that follows makes the new object part of the script's
                    // data.
                    RunDefaultConstructor(element);
                    SetArrayObject(m_Array, index, element);
                }
            }
            // The walk uses the declared element class even when the element is of a derived
            // class, so each element has the one layout the type tree describes.
            ScriptFieldTransferContext context;
            context.instance = element;
            // A null element that could not be made walks nothing.
            context.klass = element ? m_Resolved.elementClass : nullptr;
            context.serializePrivateVariables = m_SerializePrivateVariables;
            context.commonClasses = m_Level.commonClasses;
            // Elements count as one nesting level: an array in a component's script instance, at
            // depth 0, has elements at depth 1.
            context.depth = m_Level.depth + 1;
            return context;
        }

    private:
        const ResolvedArrayField& m_Resolved;
        const ScriptFieldTransferContext& m_Level;
        // A raw managed pointer, which the collector finds only on the stack; the container must
        // therefore be a local and not be placed on the heap.
        MonoArray* m_Array;
        int m_Count;
        bool m_SerializePrivateVariables;
    };
}

template<>
struct SerializeTraits<ScriptObjectArray> : SerializeTraitsArrayBase<ScriptObjectArray>
{
    typedef ScriptObjectArray value_type;
    // The type tree shows the element class's name at this node instead, because
    // TransferNestedObjectArray writes the node by hand in that pass.
    static const char* GetTypeString(const value_type* = nullptr) { return "vector"; }
    static constexpr bool MightContainPPtr() { return true; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { transfer.TransferSTLStyleArray(data, kNoTransferFlags); }
};

namespace
{
    // A nested object's class must be marked serializable, lie outside the core library and belong
    // to an assembly the manager knows. Without a manager no class qualifies.
    bool IsNestedObjectElementClass(MonoClass* klass)
    {
        if ((mono_class_get_flags(klass) & kTypeSerializable) == 0)
            return false;
        MonoImage* image = mono_class_get_image(klass);
        MonoManager* manager = GetMonoManagerPtr();
        return image != mono_get_corlib() && manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
    }

    template<class TransferFunction>
    void TransferReferenceArray(const ResolvedArrayField& resolved, const char* name, uint32_t metaFlags, TransferFunction& transfer)
    {
        // The nodes are written by hand because the element node is named after the field's class:
        // an element class Transform gives "PPtr<$Transform>". The size is 0, yet one prototype is
        // transferred, since the tree describes what an element looks like and not how many there
        // are.
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            int32_t size = 0;
            transfer.BeginTransfer(name, "vector", nullptr, metaFlags);
            transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferFlags);
            ScriptArrayReferencePrototype prototype;
            prototype.typeName = std::string("PPtr<$") + mono_class_get_name(resolved.elementClass) + ">";
            transfer.Transfer(prototype, "data", kNoTransferFlags);
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
        else
        {
            MonoArray* array = nullptr;
            int count = 0;
            std::vector<ScriptArrayReference> references;
            // The remap pass needs the current references as much as a writer does. Only the
            // binary read starts empty, as it replaces the whole array.
            if constexpr (!TransferFunction::IsReading() || StartsFromFieldValue<TransferFunction>())
            {
                array = GetArray(resolved);
                count = ElementCount(resolved, array);
                references.resize(size_t(count));
                for (int i = 0; i < count; ++i)
                    references[size_t(i)].instanceID = GetInstanceIDOfScriptingObject(GetArrayObject(array, i));
            }
            transfer.Transfer(references, name, metaFlags);
            if constexpr (TransferFunction::IsReading())
                DropPartialRead(transfer, references);
            if (resolved.holder == nullptr || !StoresReferencesBack(transfer))
                return;
            if constexpr (TransferFunction::IsReading())
            {
                // A read takes its count from the data and fills a new array; a remap pass keeps
                // the field's own array and overwrites its elements in place.
                count = int(references.size());
                array = NewArray(resolved.elementClass, references.size());
                if (array == nullptr)
                    return;
            }
            else if (array == nullptr)
            {
                // A null field that the remap pass writes back to becomes an array of length 0.
                array = NewArray(resolved.elementClass, 0);
                count = 0;
            }
            // One message per field is enough, however many of its elements have the wrong type.
            bool reported = false;
            std::string fieldName = name;
            // Both bounds are tested because the vector went through the transfer: the index must
            // be valid in the managed array and in the vector.
            for (int i = 0; i < count && i < int(references.size()); ++i)
            {
                MonoObject* object = nullptr;
                if (references[size_t(i)].instanceID != 0)
                {
                    object = GetScriptingObjectForInstanceID(references[size_t(i)].instanceID, (transfer.GetFlags() & kThreadedLoad) != 0);
                    if (object == nullptr && ReadsContentText<TransferFunction>())
                        object = MakeStandInReferenceWrapper(resolved.elementClass, references[size_t(i)].instanceID);
                    // Storing into the array does not check types, so an object of the wrong class
                    // would otherwise end up behind a reference of the element type. A Transform
                    // named by an element of a Renderer array is replaced by null, and the other
                    // elements keep their positions.
                    if (object != nullptr && !mono_class_is_assignable_from(resolved.elementClass, mono_object_get_class(object)))
                    {
                        if (!reported)
                        {
                            ErrorString(Format("The object referenced by an element of the field '%s' is a %s, which the element type %s cannot hold; the element is left empty",
                                               fieldName.c_str(), mono_class_get_name(mono_object_get_class(object)), mono_class_get_name(resolved.elementClass)));
                            reported = true;
                        }
                        object = nullptr;
                    }
                }
                SetArrayObject(array, i, object);
            }
            StoreArray(resolved, array, count);
        }
    }

    template<class TransferFunction>
    void TransferNestedObjectArray(const ResolvedArrayField& resolved, const ScriptFieldTransferContext& level, const char* name, uint32_t metaFlags,
                                   TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            int32_t size = 0;
            // This node carries the element class's name where the other routes say "vector".
            transfer.BeginTransfer(name, mono_class_get_name(resolved.elementClass), nullptr, metaFlags);
            transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferFlags);
            ScriptArrayElement prototype;
            prototype.context.instance = nullptr;
            prototype.context.klass = resolved.elementClass;
            // These settings must match those of ScriptObjectArray::ElementContext, so that the
            // tree describes the same fields that the data passes carry. Only the instance
            // differs: there is no object behind the prototype.
            prototype.context.serializePrivateVariables = HasSerializePrivateVariables(resolved.elementClass, *level.commonClasses);
            prototype.context.commonClasses = level.commonClasses;
            prototype.context.depth = level.depth + 1;
            transfer.Transfer(prototype, "data", kNoTransferFlags);
            transfer.EndArrayTransfer();
            transfer.EndTransfer();
        }
        else
        {
            // Nothing is stored after the transfer, because resizing and visiting elements already
            // change the managed array directly.
            ScriptObjectArray elements(resolved, level);
            transfer.Transfer(elements, name, metaFlags);
        }
    }

    // Runs the transfer of the element kind; false when the kind is skipped.
    template<class TransferFunction>
    bool TransferArrayElements(const ResolvedArrayField& resolved, const ScriptFieldTransferContext& level, const char* name, uint32_t metaFlags,
                               TransferFunction& transfer)
    {
        const CommonScriptingClasses& common = *level.commonClasses;
        MonoClass* element = resolved.elementClass;
        const int elementSize = mono_class_array_element_size(element);
        // Plain elements are copied as the engine type's bytes: a managed type
        // of another size is not one the serializer can carry.
        auto plain = [&]<class EngineT>(uint32_t flags, bool isBool) {
            // A managed Vector3 of 12 bytes matches Vector3f; one of 16 would be refused. The
            // refusal comes before the transfer is touched and does not depend on its kind, so
            // data and type tree both lack the field.
            if (elementSize != int(sizeof(EngineT)))
                return false;
            if constexpr (std::is_same_v<EngineT, ScriptBoolElement>)
                TransferPlainElementArray<EngineT, TransferFunction, ScriptBoolVector>(resolved, name, flags, isBool, transfer);
            else
                TransferPlainElementArray<EngineT>(resolved, name, flags, isBool, transfer);
            return true;
        };
        switch (resolved.elementType)
        {
        case MONO_TYPE_I4:
            // The element type appears in none of the lambda's arguments and cannot be deduced, so
            // it is named through operator().
            return plain.template operator()<int>(metaFlags, false);
        case MONO_TYPE_R4:
            return plain.template operator()<float>(metaFlags, false);
        case MONO_TYPE_U1:
            return plain.template operator()<unsigned char>(metaFlags, false);
        case MONO_TYPE_STRING:
            TransferStringArray(resolved, name, metaFlags, transfer);
            return true;
        case MONO_TYPE_BOOLEAN:
            // Bool arrays use the one-byte flags, 0x800 + 0x100 = 0x900, in place of the flags
            // passed in; byte arrays keep the passed ones.
            return plain.template operator()<ScriptBoolElement>(kScriptByteFieldMetaFlags, true);
        case MONO_TYPE_VALUETYPE:
            // Engine structs are recognized by class identity, not by name, so a script's own
            // struct called Vector3 is not mistaken for one. A struct that is neither listed here
            // nor an enum is skipped.
            if (element == common.vector3)
                return plain.template operator()<Vector3f>(metaFlags, false);
            if (element == common.vector2)
                return plain.template operator()<Vector2f>(metaFlags, false);
            if (element == common.vector4)
                return plain.template operator()<Vector4f>(metaFlags, false);
            if (element == common.quaternion)
                return plain.template operator()<Quaternionf>(metaFlags, false);
            if (element == common.matrix4x4)
                return plain.template operator()<Matrix4x4f>(metaFlags, false);
            if (element == common.color)
                return plain.template operator()<ColorRGBAf>(metaFlags, false);
            if (element == common.color32)
                return plain.template operator()<ColorRGBA32>(metaFlags, false);
            if (element == common.rect)
                return plain.template operator()<Rectf>(metaFlags, false);
            if (element == common.layerMask)
                return plain.template operator()<BitField>(metaFlags, false);
            if (mono_class_is_enum(element))
            {
                // An enum array is carried as its underlying integers, and only byte and 32-bit
                // int are handled. An enum based on short, for example, is logged and skipped.
                MonoType* base = mono_class_enum_basetype(element);
                int underlying = base ? mono_type_get_type(base) : 0;
                if (underlying == MONO_TYPE_U1)
                    return plain.template operator()<unsigned char>(metaFlags, false);
                if (underlying == MONO_TYPE_I4)
                    return plain.template operator()<int>(metaFlags, false);
                LogStringWithLocation(Format("Unsupported enum type: %s", name), 0, __FILE__, __LINE__, kError);
            }
            return false;
        case MONO_TYPE_CLASS:
            // This test comes first: an engine object class is stored as a reference and is not
            // tried as a nested object, even if it is marked serializable.
            if (GetClassIDOfScriptingClass(element) != -1)
            {
                TransferReferenceArray(resolved, name, metaFlags, transfer);
                return true;
            }
            // With a limit of 7, a level at depth 7 still carries its nested arrays, whose
            // elements are then at depth 8; nested arrays inside those are refused. Without the
            // limit, a class holding an array of its own type would make the type-tree pass
            // recurse without end.
            if (level.depth > kMaxScriptFieldNestingDepth || !IsNestedObjectElementClass(element))
                return false;
            TransferNestedObjectArray(resolved, level, name, metaFlags, transfer);
            return true;
        // Covers element types without a case above, such as 64-bit integers or arrays of arrays.
        default:
            return false;
        }
    }
}

template<class TransferFunction>
void ScriptArrayFieldTransfer::Transfer(TransferFunction& transfer)
{
    if (level == nullptr || level->commonClasses == nullptr)
        return;
    // Lives on the stack for the whole transfer, because ScriptObjectArray refers to it.
    ResolvedArrayField resolved;
    // Nothing has been transferred when this returns, so a skipped field leaves no trace in the
    // stream or the type tree.
    if (!ResolveArrayOrListField(typeCode, type, level->instance, field, resolved))
        return;
    // True also when a read ended with an empty array: it says that the element kind was carried,
    // not that elements arrived. A list that was already in the field is simply stored there
    // again, while a null list field is filled even by a write.
    bool handled = TransferArrayElements(resolved, *level, name, metaFlags, transfer);
    // A list made for a null field is kept only when its elements are carried.
    if (handled && resolved.list != nullptr && level->instance != nullptr)
        mono_field_set_value(level->instance, field, resolved.list);
}

// The template's body is visible only here, so other translation units link against these
// instantiations; a transfer kind outside the list would fail to link.
INSTANTIATE_TEMPLATE_TRANSFER(ScriptArrayFieldTransfer)
