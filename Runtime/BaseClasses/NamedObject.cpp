/*
 * Gives assets a stored name, held in the object's own allocator and serialised after the base
 * class's fields.
 */
#include "Runtime/BaseClasses/NamedObject.h"
#include <cstring>
#include "Runtime/Serialize/SerializeUtility.h"

NamedObject::NamedObject(BaseAllocator* allocator, ObjectCreationMode mode)
    : EditorExtension(allocator, mode)
    , m_Name(engine_allocator<char>(GetAllocator()))
{
}

void NamedObject::SetName(const char* name)
{
    // Null counts as an empty name; strcmp below needs a real string.
    if (name == nullptr)
        name = "";
    // Equal text leaves the string (and its storage) untouched.
    if (std::strcmp(name, m_Name.c_str()) != 0)
        m_Name = name;
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // The base goes first; swapping the two calls would change the transfer order.
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kHiddenFieldMask);
}

IMPLEMENT_CLASS(NamedObject)
IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
