#pragma once
#include <string>
#include "Runtime/BaseClasses/EditorExtension.h"

// A string whose storage comes from an engine allocator.
typedef std::basic_string<char, std::char_traits<char>, engine_allocator<char>> EngineString;

// The base of named assets (meshes, textures, materials, clips, fonts...).
class NamedObject : public EditorExtension
{
    REGISTER_DERIVED_ABSTRACT_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(NamedObject)
public:
    NamedObject(BaseAllocator* allocator, ObjectCreationMode mode);

    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;

    const EngineString& GetNameString() const { return m_Name; }

protected:
    EngineString m_Name;
};
