/*
 * Converts strings, arrays and type information between the engine and the managed runtime, and
 * checks at the class level that both sides agree on memory layout. The layout checks matter
 * because other code reads wrapper fields and value types in place, without asking the runtime for
 * offsets. String conversions try a cheap ASCII path into a local or inline buffer first and fall
 * back to the runtime's encoder, whose result must be freed with mono_free. Most helpers accept
 * null and answer with null, zero or an empty string.
 */
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
    // Strict UTF-8 check (no overlong forms, no surrogates, nothing above
    // U+10FFFF), done before handing text to the runtime so that bad text never
    // reaches its converter.
    bool IsValidUTF8(const unsigned char* s, size_t length)
    {
        size_t i = 0;
        while (i < length)
        {
            unsigned char c = s[i];
            if (c < 0x80)
            {
                i++;
                continue;
            }
            int extra;
            unsigned int code;
            // The lead byte gives the number of bytes that follow and the top bits of the code.
            // For E2 82 AC, extra is 2 and code starts at 2; the next bytes make it 0x82 and then
            // 0x20AC. A stray continuation byte such as 0x80 matches no form and fails.
            if ((c & 0xE0) == 0xC0) { extra = 1; code = c & 0x1F; }
            else if ((c & 0xF0) == 0xE0) { extra = 2; code = c & 0x0F; }
            else if ((c & 0xF8) == 0xF0) { extra = 3; code = c & 0x07; }
            else return false;
            // The last byte of the sequence is at i + extra, so a sequence cut off by the end of
            // the text is refused before it is read.
            if (i + extra >= length)
                return false;
            for (int k = 1; k <= extra; k++)
            {
                unsigned char cc = s[i + k];
                if ((cc & 0xC0) != 0x80)
                    return false;
                code = (code << 6) | (cc & 0x3F);
            }
            static const unsigned int kMinimum[4] = {0, 0x80, 0x800, 0x10000};
            // kMinimum is indexed by the number of following bytes. C0 80 decodes to 0, which is
            // below the two-byte minimum of 0x80, so this second spelling of zero is refused.
            if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
            i += extra + 1;
        }
        return true;
    }
}

bool CheckScriptingWrapperLayout(ScriptingClassPtr objectClass)
{
    if (objectClass == nullptr)
        return false;
    MonoClassField* instanceID = mono_class_get_field_from_name(objectClass, "m_InstanceID");
    MonoClassField* cachedPtr = mono_class_get_field_from_name(objectClass, "m_CachedPtr");
    // The engine reads these two fields at fixed offsets. If the managed class declared them
    // otherwise, each access would hit the wrong bytes, so the real offsets are compared with the
    // native struct's.
    const uint32_t expectedInstanceID = kScriptingObjectHeaderSize + offsetof(ScriptingWrapperFields, instanceID);
    const uint32_t expectedCachedPtr = kScriptingObjectHeaderSize + offsetof(ScriptingWrapperFields, cachedPtr);
    bool ok = instanceID != nullptr && cachedPtr != nullptr
        && mono_field_get_offset(instanceID) == expectedInstanceID
        && mono_field_get_offset(cachedPtr) == expectedCachedPtr;
    if (!ok)
        ErrorString("The managed Object class does not have the engine's wrapper layout (instance ID, then cached pointer, after the object header)");
    return ok;
}

namespace
{
    struct ValueLayout
    {
        const char* className;
        int size;
        int fieldCount;
        // Only the first fieldCount entries are meaningful. Matrix4x4 uses all 16, so a type with
        // more fields needs a larger array.
        int offsets[16];
    };

    // Byte offsets of the instance fields, in declaration order, inside the
    // unboxed value; they are the native types' offsets.
    const ValueLayout kValueLayouts[] = {
        {"Vector2", 8, 2, {0, 4}},
        {"Vector3", 12, 3, {0, 4, 8}},
        {"Vector4", 16, 4, {0, 4, 8, 12}},
        {"Quaternion", 16, 4, {0, 4, 8, 12}},
        {"Color", 16, 4, {0, 4, 8, 12}},
        {"Color32", 4, 4, {0, 1, 2, 3}},
        {"Rect", 16, 4, {0, 4, 8, 12}},
        {"Matrix4x4", 64, 16, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60}},
        {"Bounds", 24, 2, {0, 12}},
        {"Ray", 24, 2, {0, 12}},
        {"LayerMask", 4, 1, {0}},
        {"Keyframe", 16, 4, {0, 4, 8, 12}},
        {"BoneWeight", 32, 8, {0, 4, 8, 12, 16, 20, 24, 28}},
        // point, normal, face index, distance, barycentric (u, v), collider
        // reference (pointer-aligned: 48 bytes with 64-bit references)
        {"RaycastHit", 48, 6, {0, 12, 24, 28, 32, 40}},
        // Network calls hand these to scripts by reference.
        {"NetworkPlayer", 4, 1, {0}},
        {"NetworkViewID", 12, 3, {0, 4, 8}},
        {"NetworkMessageInfo", 24, 3, {0, 8, 12}},
    };

    bool MatchesLayout(MonoClass* klass, const ValueLayout& layout)
    {
        uint32_t alignment = 0;
        if (!mono_class_is_valuetype(klass) || mono_class_value_size(klass, &alignment) != layout.size)
            return false;
        int index = 0;
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            // Static fields take no room in the value and are not counted. For the rest, with a
            // 16-byte object header the third field of Vector3 is reported at 24, and 24 - 16
            // gives the 8 in the table.
            if (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC)
                continue;
            // Field offsets of a value type count the boxed object's header.
            if (index >= layout.fieldCount || (int)mono_field_get_offset(field) - (int)kScriptingObjectHeaderSize != layout.offsets[index])
                return false;
            index++;
        }
        // Extra fields already failed in the loop; this catches a type with too few.
        return index == layout.fieldCount;
    }
}

bool CheckScriptingValueLayouts(MonoImage* image, const char* nameSpace)
{
    if (image == nullptr)
        return true;
    bool ok = true;
    for (const ValueLayout& layout : kValueLayouts)
    {
        MonoClass* klass = mono_class_from_name(image, nameSpace, layout.className);
        // A class the image does not have is passed over, since there is nothing to compare. The
        // loop goes on after a mismatch so that one run reports every wrong type.
        if (klass == nullptr || MatchesLayout(klass, layout))
            continue;
        ErrorString(std::string("The managed value type ") + nameSpace + "." + layout.className + " does not have the engine's memory layout");
        ok = false;
    }
    return ok;
}

ScriptingStringPtr CreateScriptingString(const char* utf8)
{
    MonoDomain* domain = mono_domain_get();
    // Null and malformed text both become an empty managed string, so callers need no error path
    // of their own.
    if (utf8 == nullptr || !IsValidUTF8(reinterpret_cast<const unsigned char*>(utf8), strlen(utf8)))
        return mono_string_new(domain, "");
    MonoString* string = mono_string_new(domain, utf8);
    return string ? string : mono_string_new(domain, "");
}

ScriptingStringPtr CreateScriptingStringFromCString(const char* text)
{
    return CreateScriptingString(text);
}

ScriptingStringPtr CreateScriptingStringFromStdString(const std::string& text)
{
    return CreateScriptingString(text.c_str());
}

void MonoStringToStdStringOut(std::string& out, ScriptingStringPtr string)
{
    out.clear();
    if (string == nullptr)
        return;
    // Short ASCII text is narrowed directly, without the runtime's encoder.
    const int length = mono_string_length(string);
    const mono_unichar2* chars = mono_string_chars(string);
    if (length <= 256)
    {
        char buffer[257];
        bool ascii = true;
        for (int i = 0; i < length; i++)
        {
            // One character outside ASCII abandons the fast path. The half-filled buffer is
            // dropped and the whole string is encoded again below.
            if (chars[i] >= 128)
            {
                ascii = false;
                break;
            }
            buffer[i] = (char)chars[i];
        }
        if (ascii)
        {
            // The buffer has no terminator, so the length is passed along.
            out.assign(buffer, length);
            return;
        }
    }
    // Reached by text longer than 256 characters or with a character outside ASCII. If the runtime
    // gives no result, the output stays empty from the clear above.
    char* utf8 = mono_string_to_utf8(string);
    if (utf8)
    {
        out = utf8;
        mono_free(utf8);
    }
}

FastPropertyName PropertyNameFromScriptingString(ScriptingStringPtr name)
{
    FastPropertyName result;
    // A null name counts as length 0: the loop reads nothing, and the property name is initialised
    // from an empty string.
    const int length = name ? mono_string_length(name) : 0;
    if (length <= 255)
    {
        // Property names are short and ASCII in practice: no allocation.
        char buffer[256];
        const mono_unichar2* chars = name ? mono_string_chars(name) : nullptr;
        int i = 0;
        for (; i < length && chars[i] < 128; i++)
            buffer[i] = (char)chars[i];
        if (i == length)
        {
            buffer[length] = '\0';
            result.Init(buffer);
            return result;
        }
    }
    // The name is not null here, because null has length 0 and has already returned.
    char* utf8 = mono_string_to_utf8(name);
    result.Init(utf8 ? utf8 : "");
    mono_free(utf8);
    return result;
}

std::string MonoStringToStdString(ScriptingStringPtr string)
{
    std::string out;
    MonoStringToStdStringOut(out, string);
    return out;
}

ScriptingArrayPtr CreateScriptingArray(const void* source, int count, ScriptingClassPtr elementClass)
{
    if (elementClass == nullptr)
        return nullptr;
    // A missing source or a negative count still yields an array, but an empty one.
    if (source == nullptr || count < 0)
        count = 0;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, count);
    if (array && count > 0)
    {
        // The bytes are copied raw, without the collector's write barrier, so this suits value
        // elements whose native layout equals the managed one. References go through
        // CreateScriptingArrayOfObjects, which stores them one by one.
        int elementSize = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
        memcpy(mono_array_addr_with_size(array, elementSize, 0), source, (size_t)elementSize * count);
    }
    return array;
}

ScriptingStringToTemporaryUTF8::ScriptingStringToTemporaryUTF8(ScriptingStringPtr string) : m_Text(nullptr)
{
    if (string == nullptr)
        return;
    const int length = mono_string_length(string);
    // Strictly less, which leaves room for the terminator in the inline buffer.
    if (length < int(sizeof(m_Inline)))
    {
        // Checked once at the end, no branch per character: a message name
        // is converted on every send.
        const mono_unichar2* chars = mono_string_chars(string);
        bool plain = true;
#if defined(__SSE2__)
        if (length >= 8)
        {
            // Eight characters at a time; the last eight overlap the ones
            // before when the length is no multiple of eight.
            const __m128i zero = _mm_setzero_si128();
            const __m128i high = _mm_set1_epi16(short(0xff80));
            __m128i bad = zero;
            // With length 13 the first round takes characters 0 to 7; the second would start at 8,
            // is pulled back to 5 and takes 5 to 12. Characters 5 to 7 are written twice with the
            // same values, and nothing past the string is read.
            for (int i = 0;; i += 8)
            {
                if (i > length - 8)
                    i = length - 8;
                const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
                bad = _mm_or_si128(bad, _mm_cmpeq_epi16(eight, zero));
                // Marks each character with a bit set above the low seven, meaning 0x80 or more.
                // The line before marks zeros, since an embedded zero would end the C string
                // early.
                bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(eight, high), zero), _mm_set1_epi16(-1)));
                // Packing is exact for values below 0x80. Other values come out wrong, but they
                // are marked in bad, and the inline text is then not used.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(m_Inline + i), _mm_packus_epi16(eight, eight));
                if (i == length - 8)
                    break;
            }
            plain = _mm_movemask_epi8(bad) == 0;
        }
        else
#endif
        {
            // OR-ing the characters together shows at the end whether any was 0x80 or more. Zeros
            // leave no trace in an OR, so they have their own flag.
            unsigned bits = 0;
            bool nul = false;
            for (int i = 0; i < length; ++i)
            {
                const unsigned c = chars[i];
                bits |= c;
                nul |= c == 0;
                m_Inline[i] = char(c);
            }
            plain = bits < 0x80 && !nul;
        }
        if (plain)
        {
            m_Inline[length] = '\0';
            m_Text = m_Inline;
            return;
        }
    }
    m_Text = mono_string_to_utf8(string);
}

ScriptingStringToTemporaryUTF8::~ScriptingStringToTemporaryUTF8()
{
    // The text is either the inline buffer, which is part of this object, or memory from the
    // runtime. Only the latter may be freed.
    if (m_Text && m_Text != m_Inline)
        mono_free(m_Text);
}

void* GetScriptingArrayData(ScriptingArrayPtr array, int elementSize)
{
    return array ? mono_array_addr_with_size(array, elementSize, 0) : nullptr;
}

ScriptingArrayPtr CreateScriptingArrayOfObjects(Object* const* objects, int count, ScriptingClassPtr elementClass)
{
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, count);
    // An entry is null where the object is null or is a script component without an instance, so
    // positions still match the input. The setter includes the write barrier that references need.
    for (int i = 0; i < count; i++)
        mono_array_setref(array, i, GetOrCreateScriptingObject(objects[i]));
    return array;
}

int GetScriptingArrayLength(ScriptingArrayPtr array)
{
    return array ? (int)mono_array_length(array) : 0;
}

ScriptingClassPtr GetClassOfSystemType(MonoReflectionType* type)
{
    if (type == nullptr)
        return nullptr;
    MonoType* monoType = mono_reflection_type_get_type(type);
    return monoType ? mono_class_from_mono_type(monoType) : nullptr;
}

ScriptingObjectPtr InstantiateScriptingObject(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    // Only allocates: no constructor runs, and the fields are zero until the caller fills them.
    return mono_object_new(mono_domain_get(), klass);
}

ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object)
{
    return object ? mono_object_get_class(object) : nullptr;
}

std::string GetScriptingClassName(ScriptingClassPtr klass)
{
    return klass ? mono_class_get_name(klass) : "";
}

std::string GetScriptingClassNamespace(ScriptingClassPtr klass)
{
    return klass ? mono_class_get_namespace(klass) : "";
}

std::string GetScriptingMethodName(ScriptingMethodPtr method)
{
    return method ? mono_method_get_name(method) : "";
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    // The last argument leaves interfaces out, so a class that merely implements the parent gives
    // false.
    return mono_class_is_subclass_of(klass, parent, false) != 0;
}
