/*
 * Sends row updates and query tables through a NetBitStream and back, then gives the readers short
 * or inconsistent input and expects a refusal. A second stream built over only the used bytes of
 * the first is what gets read, so a reader sees no spare capacity. HostTable supplies the column
 * layout, and the cells of a query row point into it by index.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Network/Kit/MemoryNetPeer.h"
#include "Runtime/Network/MasterServerTables.h"
#include "tests/Support/LogCapture.h"

namespace
{
    QueryTable HostTable()
    {
        static const uint8_t types[13] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
        QueryTable t;
        for (int i = 0; i < 13; ++i)
            t.columns.push_back(TableColumn{"c" + std::to_string(i), types[i]});
        return t;
    }
}

TEST(MasterServerTables, RequestsAndTablesRoundTrip)
{
    const uint8_t protocol[3] = {2, 0, 0};
    RowUpdateRequest update;
    update.table = "race";
    update.hasRowID = true;
    update.rowID = 9;
    // The last cell is of text type but holds a default value; it must come back with its empty
    // flag set, not go missing.
    update.cells = {{"NAT", kCellNumeric, TableCell::Number(1)}, {"Game name", kCellText, TableCell::Text("Run")},
                    {"IP address", kCellBytes, TableCell::Bytes({1, 2, 3})}, {"Comment", kCellText, TableCell()}};
    NetBitStream out;
    WriteRowUpdate(out, protocol, update);
    NetBitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    RowUpdateRequest back;
    ASSERT_TRUE(ReadRowUpdate(in, back));
    EXPECT_EQ(back.table, "race");
    EXPECT_EQ(back.rowID, 9u);
    ASSERT_EQ(back.cells.size(), 4u);
    EXPECT_EQ(back.cells[1].value.text, "Run");
    EXPECT_EQ(back.cells[2].value.bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(back.cells[3].value.empty);

    QueryTable table = HostTable();
    TableRow row;
    row.rowID = 4;
    // Each index picks a column whose type in HostTable fits the value: 5 has type 1 for text, 9
    // has type 2 for bytes, 10 has type 0 for a number.
    row.cells = {{5, TableCell::Text("Run")}, {9, TableCell::Bytes(std::vector<uint8_t>(16, 0))}, {10, TableCell::Number(25000)}};
    // The second copy reads correctly only if the reader consumed exactly the bits of the first.
    table.rows = {row, row};
    NetBitStream t;
    WriteQueryTable(t, table);
    NetBitStream tin(t.GetData(), t.GetNumberOfBytesUsed());
    QueryTable read;
    ASSERT_TRUE(ReadQueryTable(tin, read));
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[1].Find(10)->number, 25000.0);
    // Every cut of the table fails and leaves it empty.
    for (size_t cut = 0; cut + 1 < t.GetNumberOfBytesUsed(); cut += 3)
    {
        NetBitStream short_(t.GetData(), cut);
        QueryTable none;
        // Rows are put in beforehand, so the check below shows that a failed read clears old
        // contents.
        none.rows.resize(3);
        EXPECT_FALSE(ReadQueryTable(short_, none)) << cut;
        EXPECT_TRUE(none.rows.empty() && none.columns.empty());
    }
}

TEST(MasterServerTables, ColumnIndicesAndCountsAreBounded)
{
    // A cell naming column 40 of a 13-column table.
    QueryTable table = HostTable();
    NetBitStream t;
    t.WriteU32(13);
    for (const TableColumn& c : table.columns)
    {
        t.WriteString(c.name, 32);
        t.WriteU8(c.type);
    }
    t.WriteU32(1);
    t.WriteU32(1);
    t.WriteU32(1);
    t.WriteU32(40);
    t.WriteBit(true);
    NetBitStream in(t.GetData(), t.GetNumberOfBytesUsed());
    QueryTable read;
    EXPECT_FALSE(ReadQueryTable(in, read));
    // Counts far beyond the bytes.
    for (uint32_t columns : {10001u, 5000u})
    {
        NetBitStream huge;
        // The stream holds just these four count bytes, so none of the promised columns can
        // follow.
        huge.WriteU32(columns);
        NetBitStream hin(huge.GetData(), huge.GetNumberOfBytesUsed());
        EXPECT_FALSE(ReadQueryTable(hin, read));
    }
    // A byte cell whose length passes the end.
    NetBitStream cell;
    cell.WriteBit(false);
    cell.WriteU32(1000);
    // A single byte stands behind the claimed length of 1000.
    cell.WriteU8(1);
    NetBitStream cin(cell.GetData(), cell.GetNumberOfBytesUsed());
    TableCell value;
    EXPECT_FALSE(ReadCellValue(cin, kCellBytes, value));
}
