/*
 * Turns the master server's table messages into bits and back. Each Write function has a Read twin
 * that must take the same fields in the same order and widths, as nothing in the stream names a
 * field. Cells carry no type of their own: a row update sends the type beside the cell, while a
 * query table takes it from the column list, which is why the columns come first.
 */
#include "Runtime/Network/MasterServerTables.h"

#include <cstring>

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetTypes.h"

// A linear search that returns the first match if a column occurs twice. The pointer goes into
// cells and is lost when that vector changes.
const TableCell* TableRow::Find(uint32_t column) const
{
    for (const TableRowCell& c : cells)
        if (c.column == column)
            return &c.value;
    return nullptr;
}

void WriteCellValue(NetBitStream& out, const TableCell& cell, uint8_t type)
{
    out.WriteBit(cell.empty);
    if (cell.empty)
        return;
    switch (type)
    {
    case kCellNumeric:
    {
        uint64_t bits;
        // Copies the bit pattern of the double, so the value returns exactly as it was sent.
        std::memcpy(&bits, &cell.number, 8);
        out.WriteU64(bits);
        break;
    }
    case kCellText: out.WriteString(cell.text, 65535); break;
    default:
        out.WriteU32(uint32_t(cell.bytes.size()));
        // ReadCellValue aligns at the same point; dropping either call would shift every byte that
        // follows.
        out.AlignWriteToByteBoundary();
        out.WriteBytes(cell.bytes.data(), cell.bytes.size());
        break;
    }
}

bool ReadCellValue(NetBitStream& in, uint8_t type, TableCell& cell)
{
    // Clears older content first, so an empty cell does not keep the value of an earlier read.
    cell = TableCell();
    bool empty = true;
    if (!in.ReadBit(empty))
        return false;
    cell.empty = empty;
    if (empty)
        return true;
    switch (type)
    {
    case kCellNumeric:
    {
        uint64_t bits = 0;
        if (!in.ReadU64(bits))
            return false;
        std::memcpy(&cell.number, &bits, 8);
        return true;
    }
    case kCellText: return in.ReadString(cell.text, 65535);
    case kCellBytes:
    {
        uint32_t length = 0;
        if (!in.ReadU32(length))
            return false;
        in.AlignReadToByteBoundary();
        // Checked before the resize: a claimed length of 4000000000 with 10 bytes left fails here
        // instead of allocating.
        if (length > in.GetNumberOfUnreadBits() / 8)
            return false;
        cell.bytes.resize(length);
        return in.ReadBytes(cell.bytes.data(), length);
    }
    default: return false;
    }
}

namespace
{
    bool ReadProtocol(NetBitStream& in)
    {
        uint8_t protocol[3];
        return in.ReadBytes(protocol, 3);
    }

    bool SkipPassword(NetBitStream& in)
    {
        bool has = false;
        if (!in.ReadBit(has))
            return false;
        // The password is dropped, but it has to be read to move the stream to the next field.
        std::string password;
        return !has || in.ReadString(password, 32);
    }
}

void WriteQueryRequest(NetBitStream& out, const uint8_t protocol[3], const std::string& table)
{
    out.WriteU8(75);
    out.WriteBytes(protocol, 3);
    out.WriteString(table, 32);
    out.WriteBit(false);
    out.WriteU8(0);
    out.WriteU8(0);
    out.WriteU8(0);
}

bool ReadQueryRequest(NetBitStream& in, std::string& table)
{
    uint8_t id = 0;
    if (!in.ReadU8(id) || id != 75 || !ReadProtocol(in) || !in.ReadString(table, 32) || !SkipPassword(in))
        return false;
    // Column names, filters and row IDs are not used by our service: counts only.
    uint8_t counts[3];
    return in.ReadU8(counts[0]);
}

void WriteRowUpdate(NetBitStream& out, const uint8_t protocol[3], const RowUpdateRequest& update)
{
    out.WriteU8(76);
    out.WriteBytes(protocol, 3);
    out.WriteString(update.table, 32);
    out.WriteBit(false);
    out.WriteU8(1);
    out.WriteBit(update.hasRowID);
    if (update.hasRowID)
        out.WriteU32(update.rowID);
    out.WriteU8(uint8_t(update.cells.size()));
    for (const CellUpdate& cell : update.cells)
    {
        out.WriteString(cell.column, 64);
        out.WriteU8(cell.type);
        WriteCellValue(out, cell.value, cell.type);
    }
}

bool ReadRowUpdate(NetBitStream& in, RowUpdateRequest& update)
{
    // A failed read can leave some fields filled, so the caller may use update only after true.
    update = RowUpdateRequest();
    uint8_t id = 0, mode = 0, count = 0;
    if (!in.ReadU8(id) || id != 76 || !ReadProtocol(in) || !in.ReadString(update.table, 32) || !SkipPassword(in) ||
        !in.ReadU8(mode) || !in.ReadBit(update.hasRowID))
        return false;
    if (update.hasRowID && !in.ReadU32(update.rowID))
        return false;
    if (!in.ReadU8(count))
        return false;
    // The 8-bit index cannot wrap: the largest count is 255, and the loop ends when i gets there.
    for (uint8_t i = 0; i < count; ++i)
    {
        CellUpdate cell;
        if (!in.ReadString(cell.column, 64) || !in.ReadU8(cell.type) || !ReadCellValue(in, cell.type, cell.value))
            return false;
        update.cells.push_back(std::move(cell));
    }
    return true;
}

void WriteRowRemove(NetBitStream& out, const std::string& table, uint32_t rowID)
{
    // Unlike messages 75 and 76, a removal carries no protocol bytes, and ReadRowRemove expects
    // none.
    out.WriteU8(77);
    out.WriteString(table, 32);
    out.WriteBit(false);
    out.WriteU32(rowID);
}

bool ReadRowRemove(NetBitStream& in, std::string& table, uint32_t& rowID)
{
    uint8_t id = 0;
    return in.ReadU8(id) && id == 77 && in.ReadString(table, 32) && SkipPassword(in) && in.ReadU32(rowID);
}

void WriteQueryTable(NetBitStream& out, const QueryTable& table)
{
    out.WriteU32(uint32_t(table.columns.size()));
    for (const TableColumn& c : table.columns)
    {
        out.WriteString(c.name, 32);
        out.WriteU8(c.type);
    }
    out.WriteU32(uint32_t(table.rows.size()));
    for (const TableRow& row : table.rows)
    {
        out.WriteU32(row.rowID);
        out.WriteU32(uint32_t(row.cells.size()));
        for (const TableRowCell& cell : row.cells)
        {
            out.WriteU32(cell.column);
            WriteCellValue(out, cell.value, cell.column < table.columns.size() ? table.columns[cell.column].type : uint8_t(kCellNumeric));
        }
    }
}

bool ReadQueryTable(NetBitStream& in, QueryTable& table)
{
    table = QueryTable();
    // Filled on the side and moved out at the very end, so each early return leaves the caller's
    // table empty.
    QueryTable read;
    uint32_t columns = 0;
    // A column takes at least 24 bits (an empty name and its type).
    if (!in.ReadU32(columns) || columns > kMaxTableColumns || columns > in.GetNumberOfUnreadBits() / 24)
        return false;
    // The count has been held against the bits left, for example at most 10 columns for 240 bits,
    // so this allocation stays in proportion to the message.
    read.columns.resize(columns);
    for (TableColumn& c : read.columns)
        if (!in.ReadString(c.name, 32) || !in.ReadU8(c.type))
            return false;
    uint32_t rows = 0;
    // A row takes at least 64 bits.
    if (!in.ReadU32(rows) || rows > kMaxTableRows || rows > in.GetNumberOfUnreadBits() / 64)
        return false;
    read.rows.resize(rows);
    for (TableRow& row : read.rows)
    {
        uint32_t cells = 0;
        // A cell takes at least 33 bits.
        if (!in.ReadU32(row.rowID) || !in.ReadU32(cells) || cells > in.GetNumberOfUnreadBits() / 33)
            return false;
        // Bounded by the same reasoning: with 100 bits left, 100 / 33 admits 3 cells.
        row.cells.resize(cells);
        for (TableRowCell& cell : row.cells)
        {
            // A column the table does not have has no type to read by.
            if (!in.ReadU32(cell.column) || cell.column >= columns ||
                !ReadCellValue(in, read.columns[cell.column].type, cell.value))
                return false;
        }
    }
    table = std::move(read);
    return true;
}
