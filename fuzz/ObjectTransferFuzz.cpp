// One object of any registered class read from untrusted bytes by its own
// binary transfer: the first two bytes choose the class (among the concrete
// registered ones, in class-ID order), the rest are its stored data. The
// object is then repaired as a load would, written back, and destroyed.
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "fuzz/EngineFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// With VEXEL_FUZZ_WRITE_SEEDS set to a folder, the first run writes one seed
// per class there: its selector and the stored bytes of a default object.
void WriteSeeds(const std::vector<SInt32>& classes)
{
    const char* folder = std::getenv("VEXEL_FUZZ_WRITE_SEEDS");
    if (folder == nullptr)
        return;
    for (size_t i = 0; i < classes.size(); ++i)
    {
        Object* object = Object::CreateObjectFromClassID(classes[i], 0, nullptr, kCreateLocked);
        if (object == nullptr)
            continue;
        object->ResetToDefaults();
        BlockMemoryCacher cache;
        BinaryWriteTransfer writer;
        writer.SetupWrite(cache, 0);
        object->VirtualRedirectTransfer(writer);
        writer.EndWrite();
        std::vector<uint8_t> bytes(cache.GetFileLength() + 2);
        bytes[0] = uint8_t(i);
        bytes[1] = uint8_t(i >> 8);
        cache.DirectRead(bytes.data() + 2, 0, bytes.size() - 2);
        const std::string path = std::string(folder) + "/" + Object::ClassIDToString(classes[i]);
        if (FILE* f = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        DestroySingleObject(object);
    }
}
} // namespace

// The engine starts once, before the first input: started inside the first
// input its cost would count against that input's time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartEngineForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEngineForFuzzing();
    static std::vector<SInt32> classes;
    if (classes.empty())
    {
        Object::FindAllDerivedClasses(ClassID_Object, classes, true);
        WriteSeeds(classes);
    }
    if (size < 2 || classes.empty())
        return 0;
    const SInt32 classID = classes[(size_t(data[0]) | size_t(data[1]) << 8) % classes.size()];
    data += 2;
    size -= 2;

    const std::set<SInt32> before = LiveObjectIDs();
    Object* object = Object::CreateObjectFromClassID(classID, 0, nullptr, kCreateLocked);
    if (object == nullptr)
        return 0;
    object->ResetToDefaults();
    {
        BlockMemoryCacher cache;
        BinaryWriteTransfer fill;
        fill.SetupWrite(cache, 0);
        fill.WriteDirect(data, size);
        fill.EndWrite();
        BinaryReadTransfer reader;
        reader.SetupRead(cache, 0, size, 0);
        object->VirtualRedirectTransfer(reader);
        reader.EndRead();
    }
    object->CheckConsistency();
    {
        BlockMemoryCacher cache;
        BinaryWriteTransfer writer;
        writer.SetupWrite(cache, 0);
        object->VirtualRedirectTransfer(writer);
        writer.EndWrite();
    }
    // Its links name objects that are not there: they go before it does.
    object->ClearLinks();
    DestroyObjectsMadeSince(before);
    return 0;
}
