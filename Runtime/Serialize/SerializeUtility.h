#pragma once
// What a class's transfer function needs: the five transfer classes and the
// macros that connect a class to them.
//
//   class Foo : public Bar {
//       REGISTER_DERIVED_CLASS(Foo, Bar)
//       DECLARE_OBJECT_SERIALIZE(Foo)          (from BaseObject.h)
//       ...
//   };
//   // Foo.cpp
//   #include "Runtime/Serialize/SerializeUtility.h"
//   template<class TransferFunction>
//   void Foo::Transfer(TransferFunction& transfer)
//   {
//       Super::Transfer(transfer);
//       TRANSFER(m_Speed);                          // "m_Speed", flags 0
//       transfer.Transfer(m_Target, "m_Target", kStrongPPtrMask);
//       transfer.Transfer(m_Enabled, "m_Enabled");
//       transfer.Align();                           // after fields narrower than 4 bytes
//   }
//   IMPLEMENT_OBJECT_SERIALIZE(Foo)
//
// A value type (not an Object) gets DECLARE_SERIALIZE(TypeName) in its body
// and the same kind of Transfer template; DECLARE_SERIALIZE_NO_PPTR says it
// holds no references (the reference pass skips it), and
// DECLARE_SERIALIZE_OPTIMIZE_TRANSFER that its memory is exactly its
// serialized bytes (arrays of it move as one block). Instantiate its Transfer
// for the five transfer classes with INSTANTIATE_TEMPLATE_TRANSFER(TypeName)
// or define it in a header.
//
// Transfer function surface (all five classes):
//   Transfer(field, "name", metaFlags)      one field of any supported type
//   TransferWithTypeString(field, "name", "SInt32", flags)  primitive under an explicit type name
//   Align()                                 pad to a multiple of 4
//   TransferTypelessData(size, "name", flags) then TransferTypelessDataBytes(size, bytes)
//   GetFlags()                              the options word (TransferOptions)
//   IsReading() / IsWriting() / IsBuildingTypeTree() / IsRemappingPPtrs()   (constexpr)
//   SetVersion(v), AddMetaFlag(f)           recorded by the type-tree pass only
// BinaryReadTransfer also: SetActiveResourceImage(kind) before an array that
// lives in a resource image, GetResourceImageData, GetResourceImageReference.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/CachedPPtr.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TextReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

#define TRANSFER(x) transfer.Transfer(x, #x)

#define INSTANTIATE_TEMPLATE_TRANSFER(TYPE)                                    \
    template void TYPE::Transfer(TypeTreeBuildTransfer& transfer);             \
    template void TYPE::Transfer(BinaryWriteTransfer& transfer);               \
    template void TYPE::Transfer(BinaryReadTransfer& transfer);                \
    template void TYPE::Transfer(PPtrRemapTransfer& transfer);                 \
    template void TYPE::Transfer(TextReadTransfer& transfer);

// The five entry points of Object: the type tree gets the root node "Base"
// of the registered class name; the others run the transfer function directly.
#define IMPLEMENT_OBJECT_SERIALIZE(TYPE)                                        \
    void TYPE::VirtualRedirectTransfer(TypeTreeBuildTransfer& transfer)        \
    {                                                                          \
        transfer.BeginTransfer("Base", this->GetClassName(), this, 0);         \
        this->Transfer(transfer);                                              \
        transfer.EndTransfer();                                                \
    }                                                                          \
    void TYPE::VirtualRedirectTransfer(BinaryWriteTransfer& transfer)          \
    {                                                                          \
        this->Transfer(transfer);                                              \
    }                                                                          \
    void TYPE::VirtualRedirectTransfer(BinaryReadTransfer& transfer)           \
    {                                                                          \
        this->Transfer(transfer);                                              \
    }                                                                          \
    void TYPE::VirtualRedirectTransfer(PPtrRemapTransfer& transfer)            \
    {                                                                          \
        this->Transfer(transfer);                                              \
    }                                                                          \
    void TYPE::VirtualRedirectTransfer(TextReadTransfer& transfer)             \
    {                                                                          \
        this->Transfer(transfer);                                              \
    }                                                                          \
    INSTANTIATE_TEMPLATE_TRANSFER(TYPE)

// For value types.
#define DECLARE_SERIALIZE(TYPE)                                                \
    static const char* GetTypeString() { return #TYPE; }                       \
    static constexpr bool MightContainPPtr() { return true; }                  \
    static constexpr bool AllowTransferOptimization() { return false; }        \
    template<class TransferFunction>                                           \
    void Transfer(TransferFunction& transfer);

#define DECLARE_SERIALIZE_NO_PPTR(TYPE)                                        \
    static const char* GetTypeString() { return #TYPE; }                       \
    static constexpr bool MightContainPPtr() { return false; }                 \
    static constexpr bool AllowTransferOptimization() { return false; }        \
    template<class TransferFunction>                                           \
    void Transfer(TransferFunction& transfer);

#define DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(TYPE)                              \
    static const char* GetTypeString() { return #TYPE; }                       \
    static constexpr bool MightContainPPtr() { return false; }                 \
    static constexpr bool AllowTransferOptimization() { return true; }         \
    template<class TransferFunction>                                           \
    void Transfer(TransferFunction& transfer);
