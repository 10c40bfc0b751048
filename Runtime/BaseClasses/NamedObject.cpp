#include "Runtime/BaseClasses/NamedObject.h"
#include <cstring>

NamedObject::NamedObject(BaseAllocator* allocator, ObjectCreationMode mode)
    : EditorExtension(allocator, mode)
    , m_Name(engine_allocator<char>(GetAllocator()))
{
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // Equal text leaves the string (and its storage) untouched.
    if (std::strcmp(name, m_Name.c_str()) != 0)
        m_Name = name;
}

IMPLEMENT_CLASS(NamedObject)
