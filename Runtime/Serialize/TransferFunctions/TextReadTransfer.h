#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// Readable content: a parsed text document (JSON) and the transfer that walks
// an object's own transfer function over one of its objects. Fields are
// matched by their serialized names; a field the text leaves out keeps the
// value the object had, so an object reset to its defaults gets exactly the
// fields the text names. Classes that transfer a field through a local (and
// fill it from the object only when writing) need the object's own stream
// underneath: with SetUnderlay, every field of the object's top level is
// first read from the object's binary image, then from the text when the
// text names it. Every value keeps the line it was written on, and a
// problem is reported with that line and the field's path, never by stopping:
// the caller decides, from the error list, whether the object is used.

struct TextMember;

// One value of a text document.
struct TextValue
{
    enum Kind
    {
        kNull,
        kBool,
        kInteger,  // negative whole numbers
        kUnsigned, // non-negative whole numbers
        kFloat,
        kString,
        kArray,
        kObject,
    };

    Kind kind = kNull;
    int line = 0;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double number = 0.0;
    std::string text;
    std::vector<TextValue> elements; // arrays
    std::vector<TextMember> members; // objects, in the order written

    // The member of an object (null when absent or not an object).
    const TextValue* Find(const std::string& key) const;
    TextMember* FindMember(const std::string& key);
    bool IsNumber() const { return kind == kInteger || kind == kUnsigned || kind == kFloat; }
    const char* KindName() const;
};

struct TextMember
{
    std::string key;
    int keyLine = 0;
    TextValue value;
    // Set when a transfer (or the caller, for its own keys) used the member.
    bool visited = false;
};

// Parses a whole document; on failure returns false with the line and a
// message. A key named twice in one object is a failure.
// Arrays and objects may nest this deep in a text document; deeper is a
// parse error at the line where the limit is passed.
const size_t kMaxTextNesting = 512;

bool ParseTextDocument(const char* begin, const char* end, TextValue& out, int& errorLine, std::string& error);

struct TextReadError
{
    int line = 0;
    std::string path; // ".m_LocalRotation.w", ".m_Children[1]", or empty for the object itself
    std::string message;
};

// Turns a reference written in the text into the instance ID the object
// stores. A reference is {"ref": localID} (this file) or {"file": name,
// "ref": localID}; null and {"ref": 0} are the null reference.
class TextReferenceResolver
{
public:
    virtual ~TextReferenceResolver() {}
    // file is empty for this file. False with a message when the reference
    // names no object.
    virtual bool Resolve(const std::string& file, int64_t localID, int32_t& instanceID, std::string& error) = 0;
    // A reference kept in a field of one class ("Mesh" for a PPtr<Mesh>):
    // false with a message when it names an object of another class.
    virtual bool CheckReferenceClass(const std::string& file, int64_t localID, const std::string& expectedClass, std::string& error)
    {
        (void)file, (void)localID, (void)expectedClass, (void)error;
        return true;
    }
};

template<class T>
class PPtr;
template<class T>
class CachedPPtr;
template<class T>
struct IsTypedReference : std::false_type
{
};
template<class T>
struct IsTypedReference<PPtr<T>> : std::true_type
{
};
template<class T>
struct IsTypedReference<CachedPPtr<T>> : std::true_type
{
};

class TextReadTransfer : public TransferBase
{
public:
    TextReadTransfer(TextValue& object, TextReferenceResolver* resolver, uint32_t options = 0);

    // A read: classes run their after-read steps. It is not a write: classes
    // that transfer through locals fill them from the text only.
    static constexpr bool IsReading() { return true; }

    template<class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char*, uint32_t metaFlags = 0) { Transfer(data, name, metaFlags); }

    template<class T>
    void TransferBasicData(T& data);
    void Align()
    {
        if (UnderlayActive())
            m_Underlay->Align();
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data, uint32_t metaFlags = 0);
    template<class Container>
    void TransferSTLStyleSet(Container& data);
    template<class Container>
    void TransferSTLStyleMap(Container& data);

    bool TransferPPtr(int32_t& instanceID, void* storage);

    // Raw bytes: an array of numbers 0-255. Absent, the size and bytes stay.
    void TransferTypelessData(unsigned int& size, const char* name, uint32_t metaFlags = 0);
    void TransferTypelessDataBytes(unsigned int size, void* data);

    // The object's own bytes (a binary write of it), read in step with the
    // object's top-level fields. Must outlive the transfer.
    void SetUnderlay(BinaryReadTransfer* underlay) { m_Underlay = underlay; }

    // Records a problem at the value being read (or the given line).
    void AddError(const std::string& message);
    void AddError(int line, const std::string& path, const std::string& message);
    // After the object's walk: every member no transfer visited is an unknown field.
    void ReportUnvisitedMembers();
    const std::vector<TextReadError>& GetErrors() const { return m_Errors; }
    bool HasErrors() const { return !m_Errors.empty(); }

    // The value being read (tests, callers that read the rest themselves).
    TextValue* GetCurrentValue() { return m_Current; }

private:
    template<class T>
    static constexpr bool IsCharString()
    {
        if constexpr (requires { typename T::traits_type; typename T::allocator_type; typename T::value_type; })
            return std::is_same_v<T, std::basic_string<char, typename T::traits_type, typename T::allocator_type>>;
        else
            return false;
    }

    // The image ends where the fields that existed when it was written end: a
    // script component's fields appear only once the read set its script,
    // and they start from the instance's own values instead.
    bool UnderlayActive()
    {
        if (m_Underlay == nullptr || m_Depth != 0)
            return false;
        if (m_Underlay->GetCachedReader().GetBytesLeft() == 0 || m_Underlay->HasReadFailed())
            m_Underlay = nullptr;
        return m_Underlay != nullptr;
    }
    // The value being read, whatever its type.
    template<class T>
    void TransferValue(T& data);
    // Enters a member of the current object; false (nothing entered) when
    // absent or when the current value is not an object (reported once).
    bool EnterMember(const char* name);
    void EnterElement(TextValue& element, size_t index);
    void Leave();
    bool ExpectArray();
    bool ReadString(std::string& out);
    bool ReadBool(bool& out);
    bool ReadDouble(double& out);
    // A double that fits a float.
    bool ReadSingle(double& out);
    bool ReadInteger(int64_t minimum, uint64_t maximum, int64_t& signedOut, uint64_t& unsignedOut);

    struct Frame
    {
        TextValue* value;
        size_t pathLength;
    };

    TextValue* m_Current;
    TextReferenceResolver* m_Resolver;
    std::string m_Path;
    std::vector<Frame> m_Stack;
    std::vector<TextReadError> m_Errors;
    // Values already reported as "expected an object": one message each.
    std::vector<const TextValue*> m_NotObjects;
    const TextValue* m_TypelessBytes = nullptr;
    BinaryReadTransfer* m_Underlay = nullptr;
    // "PPtr<Class>" while a typed reference is read.
    const char* m_ReferenceType = nullptr;
    unsigned int m_UnderlayTypelessSize = 0;
    // Fields entered below the object's top level: the underlay has already
    // given the whole top-level value.
    int m_Depth = 0;
};

template<class T>
void TextReadTransfer::Transfer(T& data, const char* name, uint32_t metaFlags)
{
    if (UnderlayActive())
        m_Underlay->Transfer(data, name, metaFlags);
    if (!EnterMember(name))
        return;
    ++m_Depth;
    TransferValue(data);
    --m_Depth;
    Leave();
}

template<class T>
void TextReadTransfer::TransferValue(T& data)
{
    // Strings are text, not arrays of characters.
    if constexpr (IsCharString<T>())
    {
        std::string text;
        if (ReadString(text))
            data.assign(text.data(), text.size());
    }
    else
    {
        // A typed reference is checked against the class it names.
        if constexpr (IsTypedReference<T>::value)
            m_ReferenceType = SerializeTraits<T>::GetTypeString(&data);
        SerializeTraits<T>::Transfer(data, *this);
        m_ReferenceType = nullptr;
    }
}

template<class T>
void TextReadTransfer::TransferBasicData(T& data)
{
    if constexpr (std::is_same_v<T, bool>)
        ReadBool(data);
    else if constexpr (std::is_same_v<T, float>)
    {
        double value;
        if (ReadSingle(value))
            data = T(value);
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        double value;
        if (ReadDouble(value))
            data = T(value);
    }
    else
    {
        static_assert(std::is_integral_v<T>);
        int64_t s;
        uint64_t u;
        if (ReadInteger(int64_t(std::numeric_limits<T>::min()), uint64_t(std::numeric_limits<T>::max()), s, u))
            data = std::is_signed_v<T> ? T(s) : T(u);
    }
}

template<class Container>
void TextReadTransfer::TransferSTLStyleArray(Container& data, uint32_t metaFlags)
{
    if (!ExpectArray())
        return;
    TextValue& array = *m_Current;
    // The text gives the whole array: every element starts from its type's
    // default, not from what the container held.
    data.clear();
    data.resize(array.elements.size());
    size_t index = 0;
    for (auto& element : data)
    {
        EnterElement(array.elements[index], index);
        TransferValue(element);
        Leave();
        ++index;
    }
}

template<class Container>
void TextReadTransfer::TransferSTLStyleSet(Container& data)
{
    if (!ExpectArray())
        return;
    typedef typename Container::value_type Element;
    TextValue& array = *m_Current;
    data.clear();
    for (size_t i = 0; i < array.elements.size(); ++i)
    {
        Element element{};
        EnterElement(array.elements[i], i);
        TransferValue(element);
        Leave();
        data.insert(std::move(element));
    }
}

template<class Container>
void TextReadTransfer::TransferSTLStyleMap(Container& data)
{
    if (!ExpectArray())
        return;
    typedef std::pair<typename Container::key_type, typename Container::mapped_type> Pair;
    TextValue& array = *m_Current;
    data.clear();
    for (size_t i = 0; i < array.elements.size(); ++i)
    {
        Pair element{};
        EnterElement(array.elements[i], i);
        TransferValue(element);
        Leave();
        data.insert(std::move(element));
    }
}
