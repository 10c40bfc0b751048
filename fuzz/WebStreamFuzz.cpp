// A downloaded compressed web container: its header, then the whole stream
// decompressed into memory and into the download cache (a folder of its own
// under /tmp), with the per-frame level update.
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/VexelWebStream.h"
#include "Runtime/Utilities/File.h"
#include "fuzz/FuzzSupport.h"
#include "tests/Support/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
    const ScratchFolder& DocumentsFolder()
    {
        static const ScratchFolder folder("fuzz-web");
        return folder;
    }
    std::string Documents() { return DocumentsFolder().Path(); }
    std::string NoFolder() { return std::string(); }
    const PlayerFolderSource kFolders = {&NoFolder, &Documents, &NoFolder};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzTarget(false);
    if (DocumentsFolder().Path().empty())
        abort();
    SetPlayerFolderSource(&kFolders);
    GetCachingManager().GetCurrentCache().WaitForScan();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebStreamHeader header;
    ParseWebStreamHeader(header, data, data + size);
    for (const char* source : {static_cast<const char*>(nullptr), "http://127.0.0.1/fuzz.vx"})
    {
        VexelWebStream* stream = new VexelWebStream(source, 1);
        stream->AddRef();
        stream->FeedDownloadedData(data, int(size), true);
        // Everything was received: the steps end on their own.
        while (stream->DecompressionStep() == VexelWebStream::kStepAgain)
        {
        }
        UpdateAllWebStreams();
        stream->Release();
    }
    return 0;
}
