#pragma once
// A web stream the test drives itself: no thread runs; the test hands over
// the downloaded bytes and steps the decompression. Without a cache source
// name the stream decompresses into memory; with one, into the download
// cache under that name and version.
#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Misc/CompressedFileStreamDiskCache.h"
#include "Runtime/Misc/VexelWebStream.h"
#include "tests/Misc/WebContainerWriter.h"

struct DrivenWebStream
{
    VexelWebStream* stream;

    explicit DrivenWebStream(const char* cacheSourceName = nullptr, int version = 0)
        : stream(new VexelWebStream(cacheSourceName, version))
    {
        stream->AddRef();
    }
    ~DrivenWebStream() { stream->Release(); }
    DrivenWebStream(const DrivenWebStream&) = delete;
    DrivenWebStream& operator=(const DrivenWebStream&) = delete;

    VexelWebStream* operator->() { return stream; }
    CompressedFileStreamMemory& Memory() { return static_cast<CompressedFileStreamMemory&>(stream->GetStream()); }
    CompressedFileStreamDiskCache& Disk() { return static_cast<CompressedFileStreamDiskCache&>(stream->GetStream()); }

    void Feed(const Bytes& bytes, bool last) { stream->FeedDownloadedData(bytes.data(), int(bytes.size()), last); }
    // Steps until the thread would sleep or end; the last result.
    VexelWebStream::StepResult Run()
    {
        VexelWebStream::StepResult result;
        int guard = 0;
        do
            result = stream->DecompressionStep();
        while (result == VexelWebStream::kStepAgain && ++guard < 10000);
        return result;
    }
};
