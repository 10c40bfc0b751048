// A serialized file from untrusted bytes: open it, then create and read
// every object of its table as a load would.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "fuzz/FuzzSupport.h"
#include "tests/Support/MemorySerializedFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareFuzzTarget(true);
    MemorySerializedFile f(std::vector<uint8_t>(data, data + size));
    if (!f.Open())
        return 0;
    std::vector<LocalIdentifierInFileType> ids;
    f.file.ListLocalIDs(ids);
    std::vector<Object*> read;
    for (LocalIdentifierInFileType id : ids)
    {
        Object* o = nullptr;
        f.file.ReadObjectData(id, 0, kCreateLocked, true, &o);
        if (o)
            read.push_back(o);
    }
    for (Object* o : read)
        DestroySingleObject(o);
    return 0;
}
