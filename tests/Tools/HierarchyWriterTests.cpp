/*
 * Builds a two-level hierarchy of live objects, writes it to bytes and checks the result in two
 * ways. The references are read raw at the offsets the writer reports, and other fields are
 * checked by loading objects back through the engine. The ids given to the writer are the values
 * expected in the raw references, so the two must change together.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/MemorySerializedFile.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace
{
    // The cast is unchecked, so classID must name the class T. The object is also recorded in
    // made, which the test uses to destroy everything at its end.
    template<class T>
    T* Make(int classID, std::vector<Object*>& made)
    {
        Object* o = Object::CreateObjectFromClassID(classID, 0, nullptr, kCreateLocked);
        made.push_back(o);
        return static_cast<T*>(o);
    }
}

// A parent and a child game object with their transforms: the references
// sit inside component pairs, arrays and after vectors and quaternions, and
// the writer must find each of them from the type trees.
TEST(HierarchyWriter, ReferencesOfGameObjectsAndTransformsAreFoundAndResolved)
{
    RegisterEngineClassesOnce();
    std::vector<Object*> made;
    auto* parentGO = Make<Vexel::GameObject>(ClassID_GameObject, made);
    auto* parentT = Make<Transform>(ClassID_Transform, made);
    auto* childGO = Make<Vexel::GameObject>(ClassID_GameObject, made);
    auto* childT = Make<Transform>(ClassID_Transform, made);
    parentGO->SetName("Root");
    childGO->SetName("Child");
    parentGO->AddComponentInternal(parentT);
    childGO->AddComponentInternal(childT);
    childT->SetLocalPosition(Vector3f(1.0F, 2.0F, 3.0F));
    ASSERT_TRUE(childT->SetParent(parentT, false));

    SerializedFileWriter writer;
    // Ids 1 and 2 are the parent and its transform, 3 and 4 the child and its transform.
    ASSERT_TRUE(writer.AddObject(1, *parentGO));
    ASSERT_TRUE(writer.AddObject(2, *parentT));
    ASSERT_TRUE(writer.AddObject(3, *childGO));
    ASSERT_TRUE(writer.AddObject(4, *childT));
    // Starts after the objects are set up, so only messages from writing and reading are counted.
    LogCapture log;
    std::vector<uint8_t> bytes = writer.Build();
    EXPECT_EQ(0u, log.Count());
    MemorySerializedFile opened(bytes);
    ASSERT_TRUE(opened.Open());
    SerializedFile& file = opened.file;

    // (file ID, path ID) of every reference, in transfer order.
    auto references = [&](LocalIdentifierInFileType id) {
        std::vector<std::pair<SInt32, SInt32>> out;
        const ObjectTableEntry* entry = file.FindEntry(id);
        // Offsets count from the start of the object's own data, so byteStart is added. The two
        // 32-bit halves are copied with memcpy because they need not be aligned.
        for (size_t at : *writer.GetReferenceOffsets(id))
        {
            std::pair<SInt32, SInt32> r;
            memcpy(&r.first, &bytes[entry->byteStart + at], 4);
            memcpy(&r.second, &bytes[entry->byteStart + at + 4], 4);
            out.push_back(r);
        }
        return out;
    };
    typedef std::vector<std::pair<SInt32, SInt32>> Refs;
    EXPECT_EQ((Refs{{0, 2}}), references(1));                 // component list
    // A missing father is still written, as the pair 0, 0.
    EXPECT_EQ((Refs{{0, 1}, {0, 4}, {0, 0}}), references(2)); // game object, children, no father
    EXPECT_EQ((Refs{{0, 4}}), references(3));
    // The child has no children, so its game object is followed directly by its father, object 2.
    EXPECT_EQ((Refs{{0, 3}, {0, 2}}), references(4));

    // The other fields read back through the engine's own transfer.
    Object* read = nullptr;
    file.ReadObjectData(4, 0, kCreateLocked, true, &read);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(Vector3f(1.0F, 2.0F, 3.0F), static_cast<Transform*>(read)->GetLocalPosition());
    Object* readGO = nullptr;
    file.ReadObjectData(3, 0, kCreateLocked, true, &readGO);
    ASSERT_NE(nullptr, readGO);
    EXPECT_STREQ("Child", readGO->GetName());
    EXPECT_EQ(0u, log.CountContaining("Mismatched serialization"));
    made.push_back(read);
    made.push_back(readGO);
    // Goes backwards, so the loaded copies go first, then the child before its parent, and each
    // transform before its game object.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroySingleObject(*it);
}
