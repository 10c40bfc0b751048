#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// A class with one field of each kind the writer and reader must agree on:
// numbers, a string, an array, a bool followed by alignment and references,
// alone and in an array. Registered in a class ID the engine leaves free (180 is the engine's AudioBehaviour).
enum { ClassID_WriterTestAsset = 185 };

class WriterTestAsset : public Object
{
    REGISTER_DERIVED_CLASS(WriterTestAsset, Object)
    DECLARE_OBJECT_SERIALIZE(WriterTestAsset)
public:
    WriterTestAsset(BaseAllocator* a, ObjectCreationMode m) : Object(a, m) {}

    SInt32 m_Number = 0;
    std::string m_Text;
    std::vector<SInt32> m_Values;
    bool m_Flag = false;
    PPtr<Object> m_Target;
    std::vector<PPtr<Object>> m_Links;
};

// Enters the class in the registry once per process.
void EnsureWriterTestAssetRegistered();

// Makes test assets and destroys them, and whatever else it is given to
// keep, after each test.
class WriterTestAssetFixture : public ::testing::Test
{
protected:
    void SetUp() override { EnsureWriterTestAssetRegistered(); }
    void TearDown() override
    {
        for (Object* o : m_Made)
            DestroySingleObject(o);
    }
    WriterTestAsset* Make()
    {
        Object* o = Object::CreateObjectFromClassID(ClassID_WriterTestAsset, 0, nullptr, kCreateLocked);
        m_Made.push_back(o);
        return static_cast<WriterTestAsset*>(o);
    }
    Object* Keep(Object* o)
    {
        if (o)
            m_Made.push_back(o);
        return o;
    }
    std::vector<Object*> m_Made;
};
