// Packets as a peer hands them to the engine: the RPC packet reader and the
// bit stream's field readers, every read bounded by the packet's bytes.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "Runtime/Network/Kit/MemoryNetPeer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryNetPeer* peer = [] {
        MemoryNetPeer* p = new MemoryNetPeer();
        p->RegisterRPC("Hit", [](const NetRPCParameters& call) {
            NetBitStream in(call.input, (call.numberOfBitsOfData + 7) / 8);
            uint32_t v;
            while (in.ReadU32(v)) {}
        });
        return p;
    }();
    const NetAddress from = MakeNetAddress("127.0.0.1", 5000);
    peer->ProcessRPCPacket(data, size, from);

    NetBitStream in(data, size);
    std::string text;
    NetAddress address;
    for (;;)
    {
        uint8_t kind = 0;
        if (!in.ReadU8(kind))
            break;
        bool ok = true;
        switch (kind % 4)
        {
        case 0: ok = in.ReadString(text, 4095); break;
        case 1: ok = ReadNetAddress(in, address); break;
        case 2: { uint8_t bits[4]; ok = in.ReadBits(bits, kind % 29 + 1); break; }
        default: { uint64_t v; ok = in.ReadU64(v); break; }
        }
        if (!ok)
            break;
    }
    return 0;
}
