#pragma once
#include <cstdint>
#include <string>
#include <vector>

class NetBitStream;

// The table messages a master server speaks: queries (75), row updates (76),
// removals (77) and the query reply (78). Every reader is bounded by the
// bits it was given and fails on anything that does not fit.
enum MasterServerCellType
{
    kCellNumeric = 0,
    kCellText = 1,
    kCellBytes = 2,
};

struct TableCell
{
    bool empty = true;
    double number = 0.0;
    std::string text;
    std::vector<uint8_t> bytes;

    static TableCell Number(double v) { TableCell c; c.empty = false; c.number = v; return c; }
    static TableCell Text(const std::string& v) { TableCell c; c.empty = false; c.text = v; return c; }
    static TableCell Bytes(const std::vector<uint8_t>& v) { TableCell c; c.empty = false; c.bytes = v; return c; }
};

struct CellUpdate
{
    std::string column;
    uint8_t type = kCellNumeric;
    TableCell value;
};

struct TableColumn
{
    std::string name;
    uint8_t type = kCellNumeric;
};

struct TableRowCell
{
    uint32_t column = 0;
    TableCell value;
};

struct TableRow
{
    uint32_t rowID = 0;
    std::vector<TableRowCell> cells;
    // The cell of a column, or null.
    const TableCell* Find(uint32_t column) const;
};

struct QueryTable
{
    std::vector<TableColumn> columns;
    std::vector<TableRow> rows;
};

struct RowUpdateRequest
{
    std::string table;
    bool hasRowID = false;
    uint32_t rowID = 0;
    std::vector<CellUpdate> cells;
};

const size_t kMaxTableColumns = 10000;
const size_t kMaxTableRows = 100000;

void WriteCellValue(NetBitStream& out, const TableCell& cell, uint8_t type);
bool ReadCellValue(NetBitStream& in, uint8_t type, TableCell& cell);

// Byte 75, the protocol bytes, the table name, no password and three empty lists.
void WriteQueryRequest(NetBitStream& out, const uint8_t protocol[3], const std::string& table);
bool ReadQueryRequest(NetBitStream& in, std::string& table);
void WriteRowUpdate(NetBitStream& out, const uint8_t protocol[3], const RowUpdateRequest& update);
bool ReadRowUpdate(NetBitStream& in, RowUpdateRequest& update);
void WriteRowRemove(NetBitStream& out, const std::string& table, uint32_t rowID);
bool ReadRowRemove(NetBitStream& in, std::string& table, uint32_t& rowID);

// The table after the reply's ID byte. A failed read leaves the table empty.
void WriteQueryTable(NetBitStream& out, const QueryTable& table);
bool ReadQueryTable(NetBitStream& in, QueryTable& table);
