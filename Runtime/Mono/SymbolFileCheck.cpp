#include "Runtime/Mono/SymbolFileCheck.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
    // The header: the magic number, the format's version (the runtime reads
    // 50 and ignores the minor number), the module's identifier, then the
    // table of offsets, twenty 4-byte fields.
    const uint64_t kMagic = 0x45e82623fd7fa614ull;
    const uint32_t kMajorVersion = 50;
    const size_t kHeaderSize = 112;
    enum HeaderField : size_t
    {
        kMagicAt = 0,
        kMajorAt = 8,
        kModuleIDAt = 16,
        kFileSizeAt = 32,
        kDataOffsetAt = 36,
        kDataSizeAt = 40,
        kCompileUnitCountAt = 44,
        kCompileUnitTableAt = 48,
        kCompileUnitTableSizeAt = 52,
        kSourceCountAt = 56,
        kSourceTableAt = 60,
        kSourceTableSizeAt = 64,
        kMethodCountAt = 68,
        kMethodTableAt = 72,
        kMethodTableSizeAt = 76,
        kAnonymousScopeCountAt = 84,
        kAnonymousScopeTableAt = 88,
        kAnonymousScopeTableSizeAt = 92,
        kLineBaseAt = 96,
        kLineRangeAt = 100,
        kOpcodeBaseAt = 104,
    };
    // Table entries: a compile unit and a source are (index, data offset),
    // a method (token, data offset, line table offset).
    const size_t kCompileUnitEntrySize = 8;
    const size_t kSourceEntrySize = 8;
    const size_t kMethodEntrySize = 12;
    // A source's data after its name: a GUID, a hash and a flag byte.
    const size_t kSourceDataAfterName = 16 + 16 + 1;
    // The method's flags that add tables after its line table.
    const uint32_t kMethodHasColumns = 2;
    const uint32_t kMethodHasEndLines = 4;
    // What the writer puts where a line has no end.
    const uint32_t kNoEndLine = 0xffffff;
    // Line-table opcodes: the extended ones follow a 0 and their length.
    enum : uint8_t
    {
        kOpExtended = 0,
        kOpCopy = 1,
        kOpAdvancePC = 2,
        kOpAdvanceLine = 3,
        kOpSetFile = 4,
        kOpConstAddPC = 8,
        kExtEndSequence = 1,
        kExtNegateHidden = 0x40,
        kExtReservedLast = 0x7f,
    };

    bool Fail(std::string& reason, const std::string& what)
    {
        reason = what;
        return false;
    }

    // Reads within [at, end) of the file; every read that would leave it
    // fails.
    struct Cursor
    {
        const unsigned char* data;
        size_t at;
        size_t end;

        bool Byte(uint8_t& value)
        {
            if (at >= end)
                return false;
            value = data[at++];
            return true;
        }
        bool Skip(size_t count)
        {
            if (count > end - at)
                return false;
            at += count;
            return true;
        }
        // A number in the compiler's 7-bit encoding, as the reader decodes
        // it: at most five bytes, and no bits beyond 32.
        bool Number(uint32_t& value)
        {
            value = 0;
            for (int shift = 0; shift < 35; shift += 7)
            {
                uint8_t b;
                if (!Byte(b))
                    return false;
                if (shift == 28 && (b & 0x70) != 0)
                    return false;
                value |= uint32_t(b & 0x7f) << shift;
                if ((b & 0x80) == 0)
                    return true;
            }
            return false;
        }
        // A string: its length, then that many bytes of UTF-8 (the reader
        // turns a file name into a managed string, which takes no broken
        // sequence, and a NUL would end it early). A source's name is what
        // every trace line through it shows: the runtime's own trace text
        // reads its first character, and a line break or other control
        // character would break the line.
        bool String(bool shown = false)
        {
            uint32_t length;
            if (!Number(length) || length > end - at || (shown && length == 0))
                return false;
            if (shown)
                for (uint32_t i = 0; i < length; ++i)
                    if (data[at + i] < 0x20 || data[at + i] == 0x7f)
                        return false;
            const unsigned char* s = data + at;
            at += length;
            for (uint32_t i = 0; i < length;)
            {
                const unsigned char c = s[i];
                int more = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
                if (c == 0 || more < 0 || (more == 1 && c < 0xc2) || i + more >= length + (more == 0 ? 1 : 0))
                    return false;
                uint32_t code = more == 0 ? c : c & (0x3f >> more);
                for (int k = 1; k <= more; ++k)
                {
                    if ((s[i + k] & 0xc0) != 0x80)
                        return false;
                    code = code << 6 | (s[i + k] & 0x3f);
                }
                if ((more == 2 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) || (more == 3 && (code < 0x10000 || code > 0x10ffff)))
                    return false;
                i += 1 + more;
            }
            return true;
        }
    };

    struct SymbolFile
    {
        const unsigned char* data;
        size_t size;
        size_t dataStart = 0, dataEnd = 0;
        uint32_t compileUnits = 0, sources = 0;
        int32_t lineBase = 0, lineRange = 0;
        uint8_t opcodeBase = 0;

        uint32_t U32(size_t at) const
        {
            uint32_t value;
            memcpy(&value, data + at, 4);
            return value;
        }
        // A cursor over the data section from `offset`, which must lie in it.
        bool InData(uint32_t offset, Cursor& cursor) const
        {
            if (offset < dataStart || offset >= dataEnd)
                return false;
            cursor = Cursor{data, offset, dataEnd};
            return true;
        }
        // A table of the header: `count` entries of `entrySize` bytes that
        // fill `tableSize` bytes within the file, after the header.
        bool Table(size_t countAt, size_t offsetAt, size_t sizeAt, size_t entrySize, const char* name, std::string& reason) const
        {
            const uint64_t count = U32(countAt), start = U32(offsetAt), length = U32(sizeAt);
            if (count * entrySize != length)
                return Fail(reason, std::string("its ") + name + " table's size (" + std::to_string(length) + " bytes) is not that of its " +
                                        std::to_string(count) + " entries");
            if (length != 0 && (start < kHeaderSize || start + length > size))
                return Fail(reason, std::string("its ") + name + " table (" + std::to_string(length) + " bytes at " + std::to_string(start) +
                                        ") lies outside the file");
            return true;
        }
    };

    // A method's line table, walked as the reader walks it: every opcode
    // and operand within the data section, every line given a source of the
    // file, no offset or line beyond what the reader's integers hold, and
    // the end of the sequence reached. `rows` counts the lines it gives;
    // the cursor is left where the reader goes on after it.
    bool WalkLineTable(const SymbolFile& file, Cursor& c, uint32_t& rows, std::string& why)
    {
        const int64_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
        int64_t offset = 0, line = 1, source = 1;
        const int64_t maxAddressIncrement = (255 - int64_t(file.opcodeBase)) / file.lineRange;
        rows = 0;
        auto row = [&]() {
            if (source < 1 || source > file.sources)
            {
                why = "a line of source " + std::to_string(source) + ", where the file has " + std::to_string(file.sources);
                return false;
            }
            ++rows;
            return true;
        };
        auto advance = [&](int64_t& value, int64_t by, const char* what) {
            value += by;
            if (value < kMin || value > kMax)
            {
                why = std::string("its ") + what + " runs past what the reader counts";
                return false;
            }
            return true;
        };
        for (;;)
        {
            uint8_t opcode;
            if (!c.Byte(opcode))
                return Fail(why, "it runs past the data section without its end");
            if (opcode == kOpExtended)
            {
                uint8_t length, extended;
                if (!c.Byte(length) || length == 0 || length > c.end - c.at || !c.Byte(extended))
                    return Fail(why, "an extended opcode's length is damaged");
                if (extended == kExtEndSequence)
                    return true;
                if (extended != kExtNegateHidden && (extended < kExtNegateHidden || extended > kExtReservedLast))
                    return Fail(why, "it holds an unknown extended opcode " + std::to_string(extended));
                c.at += length - 1;
            }
            else if (opcode < file.opcodeBase)
            {
                uint32_t operand = 0;
                switch (opcode)
                {
                case kOpCopy:
                    if (!row())
                        return false;
                    break;
                case kOpAdvancePC:
                case kOpAdvanceLine:
                case kOpSetFile:
                    if (!c.Number(operand))
                        return Fail(why, "an opcode's operand is damaged");
                    if (opcode == kOpSetFile)
                        source = int32_t(operand);
                    else if (!advance(opcode == kOpAdvancePC ? offset : line, int32_t(operand), opcode == kOpAdvancePC ? "offset" : "line"))
                        return false;
                    break;
                case kOpConstAddPC:
                    if (!advance(offset, maxAddressIncrement, "offset"))
                        return false;
                    break;
                default:
                    return Fail(why, "it holds an unknown opcode " + std::to_string(opcode));
                }
            }
            else
            {
                const int64_t special = opcode - file.opcodeBase;
                if (!advance(offset, special / file.lineRange, "offset") || !advance(line, file.lineBase + special % file.lineRange, "line") ||
                    !row())
                    return false;
            }
        }
    }

    // A method's data: the numbers that lead to its variables, scopes and
    // name, and the tables that follow its line table.
    bool CheckMethod(const SymbolFile& file, uint32_t index, uint32_t dataOffset, uint32_t lineTableOffset, std::string& reason)
    {
        const std::string method = "method " + std::to_string(index);
        Cursor c;
        uint32_t compileUnit, locals, namespaceID, blocks, scopeVariables, realName, flags;
        if (!file.InData(dataOffset, c) || !c.Number(compileUnit) || !c.Number(locals) || !c.Number(namespaceID) || !c.Number(blocks) ||
            !c.Number(scopeVariables) || !c.Number(realName) || !c.Number(flags))
            return Fail(reason, "its " + method + "'s data lies outside the data section or is damaged");
        if (compileUnit < 1 || compileUnit > file.compileUnits)
            return Fail(reason, "its " + method + " names compile unit " + std::to_string(compileUnit) + ", where the file has " +
                                    std::to_string(file.compileUnits));
        uint32_t count, number;
        // Local variables: (index, name, block) each.
        if (!file.InData(locals, c) || !c.Number(count))
            return Fail(reason, "its " + method + "'s local variables lie outside the data section");
        for (uint32_t i = 0; i < count; ++i)
            if (!c.Number(number) || !c.String() || !c.Number(number))
                return Fail(reason, "its " + method + "'s local variable " + std::to_string(i) + " is damaged");
        // Code blocks: (type, parent, start, end) each.
        if (!file.InData(blocks, c) || !c.Number(count))
            return Fail(reason, "its " + method + "'s code blocks lie outside the data section");
        for (uint32_t i = 0; i < count; ++i)
            for (int k = 0; k < 4; ++k)
                if (!c.Number(number))
                    return Fail(reason, "its " + method + "'s code block " + std::to_string(i) + " is damaged");
        // Scope variables: (scope, index) each.
        if (!file.InData(scopeVariables, c) || !c.Number(count))
            return Fail(reason, "its " + method + "'s scope variables lie outside the data section");
        for (uint32_t i = 0; i < count; ++i)
            if (!c.Number(number) || !c.Number(number))
                return Fail(reason, "its " + method + "'s scope variable " + std::to_string(i) + " is damaged");
        if (realName != 0 && (!file.InData(realName, c) || !c.String()))
            return Fail(reason, "its " + method + "'s name is damaged");

        std::string why;
        uint32_t rows = 0;
        if (!file.InData(lineTableOffset, c))
            return Fail(reason, "its " + method + "'s line table lies outside the data section");
        if (!WalkLineTable(file, c, rows, why))
            return Fail(reason, "its " + method + "'s line table is damaged: " + why);
        // After the table, a column for each line, then each line's end (its
        // line, less the line's, and column, or the mark of none).
        if (flags & kMethodHasColumns)
            for (uint32_t i = 0; i < rows; ++i)
                if (!c.Number(number))
                    return Fail(reason, "its " + method + "'s columns run past the data section");
        if (flags & kMethodHasEndLines)
            for (uint32_t i = 0; i < rows; ++i)
                if (!c.Number(number) || (number != kNoEndLine && !c.Number(number)))
                    return Fail(reason, "its " + method + "'s line ends run past the data section");
        return true;
    }
}

bool CheckSymbolFile(const std::string& bytes, const unsigned char* moduleID, std::string& reason)
{
    SymbolFile file{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    if (file.size < kHeaderSize)
        return Fail(reason, "it is shorter than a symbol file's header");
    // The reader takes every offset as a signed 32-bit number.
    if (file.size > uint64_t(std::numeric_limits<int32_t>::max()))
        return Fail(reason, "it is larger than a symbol file can be");
    uint64_t magic;
    memcpy(&magic, file.data + kMagicAt, 8);
    if (magic != kMagic)
        return Fail(reason, "it is not a symbol file");
    if (file.U32(kMajorAt) != kMajorVersion)
        return Fail(reason, "it is of format version " + std::to_string(file.U32(kMajorAt)) + ", where the runtime reads " +
                                std::to_string(kMajorVersion));
    if (memcmp(file.data + kModuleIDAt, moduleID, kSymbolFileModuleIDSize) != 0)
        return Fail(reason, "it is not the symbol file of this build of the assembly (their module identifiers differ)");
    if (file.U32(kFileSizeAt) != file.size)
        return Fail(reason, "its header gives " + std::to_string(file.U32(kFileSizeAt)) + " bytes for a file of " + std::to_string(file.size));
    const uint64_t dataStart = file.U32(kDataOffsetAt), dataEnd = dataStart + file.U32(kDataSizeAt);
    if (dataStart < kHeaderSize || dataEnd > file.size)
        return Fail(reason, "its data section lies outside the file");
    file.dataStart = size_t(dataStart);
    file.dataEnd = size_t(dataEnd);

    // The line table's parameters: the reader divides by the range and
    // takes the opcode base as a byte.
    file.lineBase = int32_t(file.U32(kLineBaseAt));
    file.lineRange = int32_t(file.U32(kLineRangeAt));
    if (file.lineRange < 1)
        return Fail(reason, "its line tables' line range is " + std::to_string(file.lineRange) + ", which the reader divides by");
    if (file.U32(kOpcodeBaseAt) > 255)
        return Fail(reason, "its line tables' opcode base " + std::to_string(file.U32(kOpcodeBaseAt)) + " is no byte");
    file.opcodeBase = uint8_t(file.U32(kOpcodeBaseAt));

    if (!file.Table(kCompileUnitCountAt, kCompileUnitTableAt, kCompileUnitTableSizeAt, kCompileUnitEntrySize, "compile unit", reason) ||
        !file.Table(kSourceCountAt, kSourceTableAt, kSourceTableSizeAt, kSourceEntrySize, "source", reason) ||
        !file.Table(kMethodCountAt, kMethodTableAt, kMethodTableSizeAt, kMethodEntrySize, "method", reason))
        return false;
    file.compileUnits = file.U32(kCompileUnitCountAt);
    file.sources = file.U32(kSourceCountAt);

    // Sources: the name the traces show, then its GUID, hash and flag.
    Cursor c;
    for (uint32_t i = 0; i < file.sources; ++i)
    {
        const uint32_t offset = file.U32(file.U32(kSourceTableAt) + i * kSourceEntrySize + 4);
        if (!file.InData(offset, c) || !c.String(true) || !c.Skip(kSourceDataAfterName))
            return Fail(reason, "its source " + std::to_string(i + 1) + "'s name or data is damaged");
    }
    // Compile units: a source, the sources it includes, its namespaces (a
    // name, an index, a parent and the names it uses).
    for (uint32_t i = 0; i < file.compileUnits; ++i)
    {
        const std::string unit = "its compile unit " + std::to_string(i + 1);
        const uint32_t offset = file.U32(file.U32(kCompileUnitTableAt) + i * kCompileUnitEntrySize + 4);
        uint32_t source, count, number, usings;
        if (!file.InData(offset, c) || !c.Number(source) || !c.Number(count))
            return Fail(reason, unit + "'s data lies outside the data section");
        if (source < 1 || source > file.sources)
            return Fail(reason, unit + " names source " + std::to_string(source) + ", where the file has " + std::to_string(file.sources));
        for (uint32_t k = 0; k < count; ++k)
            if (!c.Number(number) || number < 1 || number > file.sources)
                return Fail(reason, unit + "'s included sources are damaged");
        if (!c.Number(count))
            return Fail(reason, unit + "'s namespaces are damaged");
        for (uint32_t k = 0; k < count; ++k)
        {
            if (!c.String() || !c.Number(number) || !c.Number(number) || !c.Number(usings))
                return Fail(reason, unit + "'s namespace " + std::to_string(k) + " is damaged");
            for (uint32_t u = 0; u < usings; ++u)
                if (!c.String())
                    return Fail(reason, unit + "'s namespace " + std::to_string(k) + " is damaged");
        }
    }
    // Methods: found by a binary search on their tokens, so in order.
    uint32_t previous = 0;
    for (uint32_t i = 0; i < file.U32(kMethodCountAt); ++i)
    {
        const size_t entry = file.U32(kMethodTableAt) + size_t(i) * kMethodEntrySize;
        const uint32_t token = file.U32(entry);
        if (i > 0 && token <= previous)
            return Fail(reason, "its method table is out of order at entry " + std::to_string(i + 1));
        previous = token;
        if (!CheckMethod(file, i + 1, file.U32(entry + 4), file.U32(entry + 8), reason))
            return false;
    }
    // Anonymous scopes: entries of their own length, (an ID, the variables
    // captured: a name, the captured name and a kind; the scopes captured:
    // a scope and the captured name), filling the table.
    const uint64_t scopes = file.U32(kAnonymousScopeTableAt), scopesEnd = scopes + file.U32(kAnonymousScopeTableSizeAt);
    if (file.U32(kAnonymousScopeTableSizeAt) != 0 && (scopes < kHeaderSize || scopesEnd > file.size))
        return Fail(reason, "its anonymous scope table lies outside the file");
    c = Cursor{file.data, size_t(scopes), size_t(scopesEnd)};
    for (uint32_t i = 0; i < file.U32(kAnonymousScopeCountAt); ++i)
    {
        uint32_t number, count;
        bool whole = c.Number(number) && c.Number(count);
        for (uint32_t k = 0; whole && k < count; ++k)
            whole = c.String() && c.String() && c.Skip(1);
        whole = whole && c.Number(count);
        for (uint32_t k = 0; whole && k < count; ++k)
            whole = c.Number(number) && c.String();
        if (!whole)
            return Fail(reason, "its anonymous scope " + std::to_string(i + 1) + " is damaged");
    }
    if (c.at != c.end)
        return Fail(reason, "its anonymous scope table's size is not that of its entries");
    return true;
}
