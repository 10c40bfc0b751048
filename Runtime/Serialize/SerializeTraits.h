#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

// How each kind of value is described to the transfer classes. A transfer
// class's Transfer(data, name, flags) asks SerializeTraits<T> for the type
// name and then lets it visit the value; containers and primitives come from
// here, classes and value types describe themselves through a member
//   template<class TransferFunction> void Transfer(TransferFunction&);
// and, optionally, the static members that DECLARE_SERIALIZE adds (see
// SerializeUtility.h). Other containers get their own specialisation.

namespace SerializeDetail
{
// Primitive value types and their type names.
template<class T> struct BasicTypeName;
#define VEXEL_BASIC_TYPE_NAME_(TYPE, NAME) \
    template<> struct BasicTypeName<TYPE> { static const char* Get() { return NAME; } };
VEXEL_BASIC_TYPE_NAME_(bool, "bool")
VEXEL_BASIC_TYPE_NAME_(char, "char")
VEXEL_BASIC_TYPE_NAME_(signed char, "SInt8")
VEXEL_BASIC_TYPE_NAME_(unsigned char, "UInt8")
VEXEL_BASIC_TYPE_NAME_(short, "SInt16")
VEXEL_BASIC_TYPE_NAME_(unsigned short, "UInt16")
// int and SInt32 are one type here; fields get "int" as the plain integer
// type is named, the framework's own counts and IDs say "SInt32" explicitly.
VEXEL_BASIC_TYPE_NAME_(int, "int")
VEXEL_BASIC_TYPE_NAME_(unsigned int, "unsigned int")
VEXEL_BASIC_TYPE_NAME_(float, "float")
VEXEL_BASIC_TYPE_NAME_(double, "double")
#undef VEXEL_BASIC_TYPE_NAME_

template<class T>
concept BasicType = requires { BasicTypeName<T>::Get(); };

// The engine's value types whose own headers do not name themselves for the
// type tree: their names, the node flags they carry, and whether their memory
// is exactly their serialized bytes (so arrays of them move as one block).
template<class T> struct ValueTypeInfo;
} // namespace SerializeDetail

class Vector2f;
class Vector3f;
class Vector4f;
class Quaternionf;
class Matrix3x3f;
class Matrix4x4f;
class ColorRGBAf;
class ColorRGBA32;
class Rectf;
class AABB;
class BitField;

namespace SerializeDetail
{
#define VEXEL_VALUE_TYPE_INFO_(TYPE, NAME, FLAGS, PLAIN)                       \
    template<> struct ValueTypeInfo<TYPE>                                      \
    {                                                                          \
        static const char* GetTypeString() { return NAME; }                    \
        static constexpr uint32_t kNodeFlags = FLAGS;                          \
        static constexpr bool kPlainData = PLAIN;                              \
    };
VEXEL_VALUE_TYPE_INFO_(Vector2f, "Vector2f", 0, true)
VEXEL_VALUE_TYPE_INFO_(Vector3f, "Vector3f", kVectorChannelMask, true)
VEXEL_VALUE_TYPE_INFO_(Vector4f, "Vector4f", 0, true)
VEXEL_VALUE_TYPE_INFO_(Quaternionf, "Quaternionf", kVectorChannelMask, true)
VEXEL_VALUE_TYPE_INFO_(Matrix3x3f, "Matrix3x3f", 0, false)
VEXEL_VALUE_TYPE_INFO_(Matrix4x4f, "Matrix4x4f", 0, false)
VEXEL_VALUE_TYPE_INFO_(ColorRGBAf, "ColorRGBA", 0, true)
VEXEL_VALUE_TYPE_INFO_(ColorRGBA32, "ColorRGBA", 0, false)
VEXEL_VALUE_TYPE_INFO_(Rectf, "Rectf", 0, false)
VEXEL_VALUE_TYPE_INFO_(AABB, "AABB", 0, false)
VEXEL_VALUE_TYPE_INFO_(BitField, "BitField", 0, false)
#undef VEXEL_VALUE_TYPE_INFO_

template<class T>
concept KnownValueType = requires { ValueTypeInfo<T>::GetTypeString(); };
} // namespace SerializeDetail

// Classes and value types: they transfer themselves.
template<class T>
struct SerializeTraits
{
    typedef T value_type;

    static const char* GetTypeString(const T* = nullptr)
    {
        if constexpr (requires { T::GetTypeString(); })
            return T::GetTypeString();
        else if constexpr (SerializeDetail::KnownValueType<T>)
            return SerializeDetail::ValueTypeInfo<T>::GetTypeString();
        else
            return T::GetClassStringStatic();
    }
    // Extra flags the type's own node carries (children inherit them).
    static constexpr uint32_t GetNodeFlags()
    {
        if constexpr (requires { T::GetNodeFlags(); })
            return T::GetNodeFlags();
        else if constexpr (SerializeDetail::KnownValueType<T>)
            return SerializeDetail::ValueTypeInfo<T>::kNodeFlags;
        else
            return 0;
    }
    // False only when the type says so: unknown types are visited in the
    // reference pass to be safe.
    static constexpr bool MightContainPPtr()
    {
        if constexpr (requires { T::MightContainPPtr(); })
            return T::MightContainPPtr();
        else if constexpr (SerializeDetail::KnownValueType<T>)
            return false;
        else
            return true;
    }
    // The value's memory is exactly its serialized bytes.
    static constexpr bool IsPlainData()
    {
        if constexpr (requires { T::AllowTransferOptimization(); })
            return T::AllowTransferOptimization();
        else if constexpr (SerializeDetail::KnownValueType<T>)
            return SerializeDetail::ValueTypeInfo<T>::kPlainData;
        else
            return false;
    }
    // A lower bound on the bytes one value takes in a stream; used to refuse
    // array counts that the remaining data cannot hold.
    static constexpr int GetMinimumSerializedSize()
    {
        if constexpr (requires { T::GetMinimumSerializedSize(); })
            return T::GetMinimumSerializedSize();
        else
            return IsPlainData() ? int(sizeof(T)) : 1;
    }

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

template<SerializeDetail::BasicType T>
struct SerializeTraits<T>
{
    typedef T value_type;
    static const char* GetTypeString(const T* = nullptr) { return SerializeDetail::BasicTypeName<T>::Get(); }
    static constexpr uint32_t GetNodeFlags() { return 0; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool IsPlainData() { return true; }
    static constexpr int GetMinimumSerializedSize() { return int(sizeof(T)); }

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { transfer.TransferBasicData(data); }
};

// Common part of the array-like containers.
template<class T>
struct SerializeTraitsArrayBase
{
    typedef T value_type;
    static constexpr uint32_t GetNodeFlags() { return 0; }
    static constexpr bool IsPlainData() { return false; }
    // The count alone.
    static constexpr int GetMinimumSerializedSize() { return 4; }
};

// Strings: a character array (hidden), then alignment.
template<class Traits, class Allocator>
struct SerializeTraits<std::basic_string<char, Traits, Allocator>>
    : SerializeTraitsArrayBase<std::basic_string<char, Traits, Allocator>>
{
    typedef std::basic_string<char, Traits, Allocator> value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return "string"; }
    static constexpr bool MightContainPPtr() { return false; }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHiddenFieldMask);
        transfer.Align();
    }
};

// Vectors: the elements as one array; byte arrays align after it.
template<class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>> : SerializeTraitsArrayBase<std::vector<T, Allocator>>
{
    typedef std::vector<T, Allocator> value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return "vector"; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferFlags);
        if constexpr (std::is_same_v<T, unsigned char>)
            transfer.Align();
    }
};

template<class T, class Compare, class Allocator>
struct SerializeTraits<std::set<T, Compare, Allocator>> : SerializeTraitsArrayBase<std::set<T, Compare, Allocator>>
{
    typedef std::set<T, Compare, Allocator> value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return "set"; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { transfer.TransferSTLStyleSet(data); }
};

template<class K, class V, class Compare, class Allocator>
struct SerializeTraits<std::map<K, V, Compare, Allocator>> : SerializeTraitsArrayBase<std::map<K, V, Compare, Allocator>>
{
    typedef std::map<K, V, Compare, Allocator> value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return "map"; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<K>::MightContainPPtr() || SerializeTraits<V>::MightContainPPtr();
    }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { transfer.TransferSTLStyleMap(data); }
};

template<class A, class B>
struct SerializeTraits<std::pair<A, B>>
{
    typedef std::pair<A, B> value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return "pair"; }
    static constexpr uint32_t GetNodeFlags() { return 0; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<A>::MightContainPPtr() || SerializeTraits<B>::MightContainPPtr();
    }
    static constexpr bool IsPlainData() { return false; }
    static constexpr int GetMinimumSerializedSize()
    {
        return SerializeTraits<A>::GetMinimumSerializedSize() + SerializeTraits<B>::GetMinimumSerializedSize();
    }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Keys of maps and sets are const in the container; transfers that fill them
// work on a mutable copy.
template<class T> struct NonConstContainerValueType { typedef T value_type; };
template<class A, class B> struct NonConstContainerValueType<std::pair<const A, B>> { typedef std::pair<A, B> value_type; };
