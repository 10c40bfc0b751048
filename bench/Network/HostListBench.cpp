// A query answer of 1,000 host rows: the master-server client's decoding into
// host records (table reader, row checks, addresses) against reading the same
// cells raw from the bit stream.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetTypes.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "bench/Support/EngineCore.h"
#include "bench/Support/SideBySide.h"

namespace
{
    const int kRows = 1000;

    // Builds one answer packet in the layout the raw side reads back: a leading byte, the column
    // headers, then the rows. The type list decides how a cell is written and read. Columns marked
    // 0 get numbers here, 1 text and 2 bytes, so a change to the list needs the matching change in
    // the row cells.
    std::vector<uint8_t> Answer()
    {
        static const uint8_t types[13] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
        QueryTable t;
        for (int i = 0; i < 13; ++i)
            t.columns.push_back(TableColumn{"column" + std::to_string(i), types[i]});
        for (int r = 0; r < kRows; ++r)
        {
            // Two 16-byte slots, each holding an address as text. The zero fill ends the text in
            // both: 9 characters leave 7 zeros in the first slot, 12 leave 4 in the second.
            std::vector<uint8_t> ip(32, 0);
            std::memcpy(ip.data(), "192.0.2.1", 9);
            std::memcpy(ip.data() + 16, "198.51.100.7", 12);
            TableRow row;
            row.rowID = uint32_t(r);
            // Each cell carries its column's index, so a row can leave columns out. These rows
            // skip 0 to 3 and hold nine cells.
            row.cells = {{4, TableCell::Number(0)}, {5, TableCell::Text("Game " + std::to_string(r))}, {6, TableCell::Number(3)},
                         {7, TableCell::Number(8)}, {8, TableCell::Number(0)}, {9, TableCell::Bytes(ip)},
                         {10, TableCell::Number(25000 + r)}, {11, TableCell::Text("a comment")}, {12, TableCell::Text("guid")}};
            t.rows.push_back(row);
        }
        NetBitStream s;
        s.WriteU8(78);
        WriteQueryTable(s, t);
        return {s.GetData(), s.GetData() + s.GetNumberOfBytesUsed()};
    }

    void HostList(benchmark::State& state)
    {
        StartEngineCoreOnce();
        MasterServerInterface* client = CreateObjectFromCode<MasterServerInterface>();
        const std::vector<uint8_t> bytes = Answer();
        // One packet serves every iteration and is freed once, after the run.
        NetPacket* packet = AllocateNetPacket(bytes.data(), bytes.size(), NetAddress(), NetGUID());
        size_t rawCells = 0;
        RunSideBySide(
            state, kRows,
            [&] {
                client->HandleMasterServerPacket(packet);
                benchmark::DoNotOptimize(client->GetHostList().data());
            },
            [&] {
                NetBitStream in(bytes.data(), bytes.size());
                // Steps over the leading byte written ahead of the table, so reading starts at the
                // column count.
                in.IgnoreBits(8);
                uint32_t columns = 0, rows = 0;
                in.ReadU32(columns);
                std::vector<uint8_t> types(columns);
                std::string name;
                for (uint32_t c = 0; c < columns; ++c)
                {
                    // The name is not used, but it has to be read to reach the type byte behind
                    // it.
                    in.ReadString(name, 32);
                    in.ReadU8(types[c]);
                }
                in.ReadU32(rows);
                TableCell cell;
                for (uint32_t r = 0; r < rows; ++r)
                {
                    uint32_t id = 0, cells = 0, column = 0;
                    in.ReadU32(id);
                    in.ReadU32(cells);
                    for (uint32_t c = 0; c < cells; ++c)
                    {
                        in.ReadU32(column);
                        // A cell does not state its own type; it comes from the header by column
                        // index. Cell 9, for example, is read as type 2.
                        ReadCellValue(in, types[column], cell);
                        ++rawCells;
                    }
                }
                benchmark::DoNotOptimize(rawCells);
            });
        FreeNetPacket(packet);
        DestroySingleObject(client);
    }
}

BENCHMARK(HostList)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);
BENCHMARK_MAIN();
