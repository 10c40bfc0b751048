#include "Runtime/Mono/AssemblyImageCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    // The metadata tables, in their numbering, and the coded indexes that
    // point into several of them (ECMA-335, partition II, 22 and 24.2.6).
    enum Table
    {
        kModule = 0x00, kTypeRef, kTypeDef, kFieldPtr, kField, kMethodPtr, kMethodDef, kParamPtr, kParam, kInterfaceImpl,
        kMemberRef, kConstant, kCustomAttribute, kFieldMarshal, kDeclSecurity, kClassLayout, kFieldLayout, kStandAloneSig,
        kEventMap, kEventPtr, kEvent, kPropertyMap, kPropertyPtr, kProperty, kMethodSemantics, kMethodImpl, kModuleRef,
        kTypeSpec, kImplMap, kFieldRVA, kEncLog, kEncMap, kAssembly, kAssemblyProcessor, kAssemblyOS, kAssemblyRef,
        kAssemblyRefProcessor, kAssemblyRefOS, kFile, kExportedType, kManifestResource, kNestedClass, kGenericParam,
        kMethodSpec, kGenericParamConstraint, kTableCount
    };
    const int kNone = -1;

    struct Coded
    {
        int bits;
        std::vector<int> tables; // kNone: a tag no table has
    };
    enum CodedKind
    {
        kTypeDefOrRef, kHasConstant, kHasCustomAttribute, kHasFieldMarshal, kHasDeclSecurity, kMemberRefParent, kHasSemantics,
        kMethodDefOrRef, kMemberForwarded, kImplementation, kCustomAttributeType, kResolutionScope, kTypeOrMethodDef
    };
    const Coded kCoded[] = {
        {2, {kTypeDef, kTypeRef, kTypeSpec}},
        {2, {kField, kParam, kProperty}},
        {5, {kMethodDef, kField, kTypeRef, kTypeDef, kParam, kInterfaceImpl, kMemberRef, kModule, kDeclSecurity, kProperty, kEvent,
             kStandAloneSig, kModuleRef, kTypeSpec, kAssembly, kAssemblyRef, kFile, kExportedType, kManifestResource, kGenericParam,
             kGenericParamConstraint, kMethodSpec}},
        {1, {kField, kParam}},
        {2, {kTypeDef, kMethodDef, kAssembly}},
        {3, {kTypeDef, kTypeRef, kModuleRef, kMethodDef, kTypeSpec}},
        {1, {kEvent, kProperty}},
        {1, {kMethodDef, kMemberRef}},
        {1, {kField, kMethodDef}},
        {2, {kFile, kAssemblyRef, kExportedType}},
        {3, {kNone, kNone, kMethodDef, kMemberRef, kNone}},
        {2, {kModule, kModuleRef, kAssemblyRef, kTypeRef}},
        {1, {kTypeDef, kMethodDef}},
    };

    // A column: a constant of 1, 2 or 4 bytes, an index into a heap, a
    // table (one row, or the first of a run: a list), or a coded index.
    enum ColumnKind
    {
        kU1, kU2, kU4, kString, kGuid, kBlob, kIndex, kList, kCodedIndex
    };
    struct Column
    {
        ColumnKind kind;
        int target;
    };
    const Column U1 = {kU1, 0}, U2 = {kU2, 0}, U4 = {kU4, 0}, S = {kString, 0}, G = {kGuid, 0}, B = {kBlob, 0};
    Column T(int table) { return {kIndex, table}; }
    Column L(int table) { return {kList, table}; }
    Column C(int coded) { return {kCodedIndex, coded}; }

    const std::vector<std::vector<Column>>& Schema()
    {
        static const std::vector<std::vector<Column>> schema = {
            {U2, S, G, G, G},                                     // Module
            {C(kResolutionScope), S, S},                          // TypeRef
            {U4, S, S, C(kTypeDefOrRef), L(kField), L(kMethodDef)}, // TypeDef
            {T(kField)},                                          // FieldPtr
            {U2, S, B},                                           // Field
            {T(kMethodDef)},                                      // MethodPtr
            {U4, U2, U2, S, B, L(kParam)},                        // MethodDef
            {T(kParam)},                                          // ParamPtr
            {U2, U2, S},                                          // Param
            {T(kTypeDef), C(kTypeDefOrRef)},                      // InterfaceImpl
            {C(kMemberRefParent), S, B},                          // MemberRef
            {U1, U1, C(kHasConstant), B},                         // Constant
            {C(kHasCustomAttribute), C(kCustomAttributeType), B}, // CustomAttribute
            {C(kHasFieldMarshal), B},                             // FieldMarshal
            {U2, C(kHasDeclSecurity), B},                         // DeclSecurity
            {U2, U4, T(kTypeDef)},                                // ClassLayout
            {U4, T(kField)},                                      // FieldLayout
            {B},                                                  // StandAloneSig
            {T(kTypeDef), L(kEvent)},                             // EventMap
            {T(kEvent)},                                          // EventPtr
            {U2, S, C(kTypeDefOrRef)},                            // Event
            {T(kTypeDef), L(kProperty)},                          // PropertyMap
            {T(kProperty)},                                       // PropertyPtr
            {U2, S, B},                                           // Property
            {U2, T(kMethodDef), C(kHasSemantics)},                // MethodSemantics
            {T(kTypeDef), C(kMethodDefOrRef), C(kMethodDefOrRef)}, // MethodImpl
            {S},                                                  // ModuleRef
            {B},                                                  // TypeSpec
            {U2, C(kMemberForwarded), S, T(kModuleRef)},          // ImplMap
            {U4, T(kField)},                                      // FieldRVA
            {U4, U4},                                             // EncLog
            {U4},                                                 // EncMap
            {U4, U2, U2, U2, U2, U4, B, S, S},                    // Assembly
            {U4},                                                 // AssemblyProcessor
            {U4, U4, U4},                                         // AssemblyOS
            {U2, U2, U2, U2, U4, B, S, S, B},                     // AssemblyRef
            {U4, T(kAssemblyRef)},                                // AssemblyRefProcessor
            {U4, U4, U4, T(kAssemblyRef)},                        // AssemblyRefOS
            {U4, S, B},                                           // File
            {U4, U4, S, S, C(kImplementation)},                   // ExportedType
            {U4, U4, S, C(kImplementation)},                      // ManifestResource
            {T(kTypeDef), T(kTypeDef)},                           // NestedClass
            {U2, U2, C(kTypeOrMethodDef), S},                     // GenericParam
            {C(kMethodDefOrRef), B},                              // MethodSpec
            {T(kGenericParam), C(kTypeDefOrRef)},                 // GenericParamConstraint
        };
        return schema;
    }

    struct Reader
    {
        const uint8_t* data;
        size_t size;

        bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
        uint32_t U16(size_t offset) const { return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8; }
        uint32_t U32(size_t offset) const { return U16(offset) | U16(offset + 2) << 16; }
    };

    struct Section
    {
        uint32_t address, virtualSize, rawSize, rawOffset;
    };

    struct Image
    {
        Reader file;
        std::vector<Section> sections;

        // The file offset of an address and how many bytes of its section
        // follow it in the file; false when it is in none.
        bool Map(uint32_t rva, size_t& offset, size_t& left) const
        {
            for (const Section& s : sections)
            {
                const uint32_t extent = std::max(s.virtualSize, s.rawSize);
                if (rva >= s.address && rva - s.address < extent)
                {
                    const uint32_t into = rva - s.address;
                    if (into >= s.rawSize || !file.Has(size_t(s.rawOffset) + into, 1))
                        return false;
                    offset = size_t(s.rawOffset) + into;
                    left = std::min<size_t>(s.rawSize - into, file.size - offset);
                    return true;
                }
            }
            return false;
        }
    };

    // A signature in a blob, read as far as the runtime reads it: every
    // type it names is a row that is there. (ECMA-335, partition II, 23.2.)
    struct Signature
    {
        const uint8_t* at;
        const uint8_t* end;
        const uint32_t* rows;
        int depth = 0;

        bool Compressed(uint32_t& value)
        {
            if (at >= end)
                return false;
            const uint8_t first = *at;
            if ((first & 0x80) == 0)
            {
                value = first;
                at += 1;
                return true;
            }
            if ((first & 0xC0) == 0x80 && end - at >= 2)
            {
                value = uint32_t(first & 0x3F) << 8 | at[1];
                at += 2;
                return true;
            }
            if ((first & 0xE0) == 0xC0 && end - at >= 4)
            {
                value = uint32_t(first & 0x1F) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
                at += 4;
                return true;
            }
            return false;
        }
        bool TypeToken()
        {
            uint32_t value = 0;
            if (!Compressed(value))
                return false;
            static const int kTables[3] = {kTypeDef, kTypeRef, kTypeSpec};
            const uint32_t tag = value & 3, row = value >> 2;
            return tag < 3 && row >= 1 && row <= rows[kTables[tag]];
        }
        bool Type()
        {
            if (at >= end || ++depth > 64)
                return false;
            const uint8_t element = *at++;
            bool ok = true;
            switch (element)
            {
                case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0a:
                case 0x0b: case 0x0c: case 0x0d: case 0x0e: case 0x16: case 0x18: case 0x19: case 0x1c:
                    break;
                case 0x0f: case 0x10: case 0x1d: case 0x45: // pointer, by-ref, vector, pinned
                    ok = Type();
                    break;
                case 0x1f: case 0x20: // a custom modifier, then the type
                    ok = TypeToken() && Type();
                    break;
                case 0x11: case 0x12:
                    ok = TypeToken();
                    break;
                case 0x13: case 0x1e:
                {
                    uint32_t number = 0;
                    ok = Compressed(number);
                    break;
                }
                case 0x14: // array: type, rank, sizes, lower bounds
                {
                    uint32_t rank = 0, sizes = 0, bounds = 0, value = 0;
                    ok = Type() && Compressed(rank) && Compressed(sizes) && sizes <= rank;
                    for (uint32_t i = 0; ok && i < sizes; ++i)
                        ok = Compressed(value);
                    ok = ok && Compressed(bounds) && bounds <= rank;
                    for (uint32_t i = 0; ok && i < bounds; ++i)
                        ok = Compressed(value);
                    break;
                }
                case 0x15: // a generic instance: its type, then its arguments
                {
                    uint32_t count = 0;
                    ok = at < end && (*at == 0x11 || *at == 0x12);
                    if (ok)
                        ++at;
                    ok = ok && TypeToken() && Compressed(count) && count > 0;
                    for (uint32_t i = 0; ok && i < count; ++i)
                        ok = Type();
                    break;
                }
                case 0x1b:
                    ok = Method();
                    break;
                default:
                    ok = false;
            }
            --depth;
            return ok;
        }
        // Parameters and the return type may be by-ref or typed-by-ref.
        bool Method()
        {
            if (at >= end)
                return false;
            const uint8_t convention = *at++;
            if ((convention & 0x80) || (convention & 0x0F) > 5)
                return false;
            uint32_t generic = 0, count = 0;
            if ((convention & 0x10) && !Compressed(generic))
                return false;
            if (!Compressed(count) || !Type())
                return false;
            for (uint32_t i = 0; i < count; ++i)
            {
                if (at < end && *at == 0x41) // the sentinel of a vararg call
                    ++at;
                if (!Type())
                    return false;
            }
            return true;
        }
        bool Field()
        {
            return at < end && *at++ == 0x06 && Type();
        }
        bool Property()
        {
            uint32_t count = 0;
            if (at >= end || (*at++ & ~0x20) != 0x08 || !Compressed(count) || !Type())
                return false;
            for (uint32_t i = 0; i < count; ++i)
                if (!Type())
                    return false;
            return true;
        }
        bool Locals()
        {
            uint32_t count = 0;
            if (at >= end || *at++ != 0x07 || !Compressed(count))
                return false;
            for (uint32_t i = 0; i < count; ++i)
                if (!Type())
                    return false;
            return true;
        }
        bool Instantiation()
        {
            uint32_t count = 0;
            if (at >= end || *at++ != 0x0A || !Compressed(count) || count == 0)
                return false;
            for (uint32_t i = 0; i < count; ++i)
                if (!Type())
                    return false;
            return true;
        }
    };

    bool Fail(std::string& reason, const std::string& what)
    {
        reason = what;
        return false;
    }

    std::string TableName(int table)
    {
        return "metadata table " + std::to_string(table);
    }
}

bool CheckAssemblyImage(const std::string& bytes, std::string& reason)
{
    Image image{{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, {}};
    const Reader& f = image.file;
    if (!f.Has(0, 0x40) || f.data[0] != 'M' || f.data[1] != 'Z')
        return Fail(reason, "no executable header");
    const size_t pe = f.U32(0x3c);
    if (!f.Has(pe, 24) || memcmp(f.data + pe, "PE\0\0", 4) != 0)
        return Fail(reason, "no executable header");
    const uint32_t sectionCount = f.U16(pe + 6);
    const size_t optional = pe + 24;
    const uint32_t optionalSize = f.U16(pe + 20);
    if (!f.Has(optional, optionalSize) || optionalSize < 2)
        return Fail(reason, "its optional header is cut off");
    const uint32_t magic = f.U16(optional);
    const size_t directories = optional + (magic == 0x20b ? 112 : 96);
    const size_t directoryCount = f.Has(optional + (magic == 0x20b ? 108 : 92), 4) ? f.U32(optional + (magic == 0x20b ? 108 : 92)) : 0;
    if ((magic != 0x10b && magic != 0x20b) || directoryCount < 15 || directories + 15 * 8 > optional + optionalSize)
        return Fail(reason, "its optional header is damaged");
    const size_t sectionTable = optional + optionalSize;
    if (sectionCount == 0 || !f.Has(sectionTable, size_t(sectionCount) * 40))
        return Fail(reason, "its section table is cut off");
    for (uint32_t i = 0; i < sectionCount; ++i)
    {
        const size_t s = sectionTable + size_t(i) * 40;
        image.sections.push_back({f.U32(s + 12), f.U32(s + 8), f.U32(s + 16), f.U32(s + 20)});
    }

    // Every data directory the file names lies in it (the runtime reads
    // the debug directory, and what its entries name, as it opens).
    for (size_t d = 0; d < std::min<size_t>(directoryCount, 16); ++d)
    {
        const uint32_t rva = f.U32(directories + d * 8), size = f.U32(directories + d * 8 + 4);
        if (d == 4 || (rva == 0 && size == 0)) // the certificate table holds a file offset
            continue;
        size_t at = 0, room = 0;
        if (!image.Map(rva, at, room) || room < size)
            return Fail(reason, "its data directory " + std::to_string(d) + " is outside the file");
        if (d == 6)
            for (size_t entry = 0; entry + 28 <= size; entry += 28)
            {
                const uint32_t dataSize = f.U32(at + entry + 16), dataOffset = f.U32(at + entry + 24);
                if (dataSize != 0 && !f.Has(dataOffset, dataSize))
                    return Fail(reason, "its debug directory names data outside the file");
            }
    }

    size_t cli = 0, left = 0;
    if (!image.Map(f.U32(directories + 14 * 8), cli, left) || left < 72)
        return Fail(reason, "its runtime header is outside the file");
    size_t root = 0;
    const uint32_t rootSize = f.U32(cli + 12);
    if (!image.Map(f.U32(cli + 8), root, left) || left < rootSize || rootSize < 20)
        return Fail(reason, "its metadata is outside the file");
    const Reader meta{f.data + root, rootSize};
    if (meta.U32(0) != 0x424A5342)
        return Fail(reason, "its metadata has no signature");
    const uint32_t versionLength = meta.U32(12);
    if (!meta.Has(16, size_t(versionLength) + 4))
        return Fail(reason, "its metadata header is cut off");
    size_t at = 16 + versionLength;
    const uint32_t streamCount = meta.U16(at + 2);
    at += 4;
    struct Stream
    {
        size_t offset = 0, size = 0;
        bool found = false;
    } tables, strings, blobs, guids;
    for (uint32_t i = 0; i < streamCount; ++i)
    {
        if (!meta.Has(at, 8))
            return Fail(reason, "its stream headers are cut off");
        Stream stream;
        stream.offset = meta.U32(at);
        stream.size = meta.U32(at + 4);
        stream.found = true;
        if (!meta.Has(stream.offset, stream.size))
            return Fail(reason, "a metadata stream lies outside the metadata");
        const size_t name = at + 8;
        size_t end = name;
        while (end < meta.size && meta.data[end] != 0 && end - name < 32)
            ++end;
        if (end >= meta.size || meta.data[end] != 0)
            return Fail(reason, "a metadata stream's name is damaged");
        const std::string streamName(reinterpret_cast<const char*>(meta.data + name), end - name);
        at = name + ((end - name + 1 + 3) & ~size_t(3));
        if (streamName == "#~" || streamName == "#-")
            tables = stream;
        else if (streamName == "#Strings")
            strings = stream;
        else if (streamName == "#Blob")
            blobs = stream;
        else if (streamName == "#GUID")
            guids = stream;
    }
    if (!tables.found)
        return Fail(reason, "it has no metadata tables");

    const Reader t{meta.data + tables.offset, tables.size};
    if (!t.Has(0, 24))
        return Fail(reason, "its metadata tables are cut off");
    const uint32_t heapSizes = t.data[6];
    const uint64_t valid = uint64_t(t.U32(8)) | uint64_t(t.U32(12)) << 32;
    size_t cursor = 24;
    uint32_t rows[64] = {};
    for (int i = 0; i < 64; ++i)
    {
        if (!(valid >> i & 1))
            continue;
        if (i >= kTableCount)
            return Fail(reason, "it has an unknown " + TableName(i));
        if (!t.Has(cursor, 4))
            return Fail(reason, "its table row counts are cut off");
        rows[i] = t.U32(cursor);
        cursor += 4;
    }
    if (heapSizes & 0x40)
        cursor += 4;
    const size_t stringIndex = heapSizes & 0x01 ? 4 : 2, guidIndex = heapSizes & 0x02 ? 4 : 2, blobIndex = heapSizes & 0x04 ? 4 : 2;
    auto indexSize = [&](int table) { return rows[table] < 0x10000 ? 2u : 4u; };
    auto codedSize = [&](int kind) {
        uint32_t most = 0;
        for (int table : kCoded[kind].tables)
            if (table != kNone)
                most = std::max(most, rows[table]);
        return most < (1u << (16 - kCoded[kind].bits)) ? 2u : 4u;
    };
    auto columnSize = [&](const Column& c) -> size_t {
        switch (c.kind)
        {
            case kU1: return 1;
            case kU2: return 2;
            case kU4: return 4;
            case kString: return stringIndex;
            case kGuid: return guidIndex;
            case kBlob: return blobIndex;
            case kIndex:
            case kList: return indexSize(c.target);
            case kCodedIndex: return codedSize(c.target);
        }
        return 0;
    };

    // Every table within the stream, then every index within what it
    // points into.
    const Reader blob{blobs.found ? meta.data + blobs.offset : nullptr, blobs.found ? blobs.size : 0};
    const auto& schema = Schema();
    size_t tableStart[kTableCount] = {};
    size_t rowSize[kTableCount] = {};
    for (int i = 0; i < kTableCount; ++i)
    {
        for (const Column& c : schema[size_t(i)])
            rowSize[i] += columnSize(c);
        tableStart[i] = cursor;
        if (rows[i] != 0 && (rowSize[i] == 0 || !t.Has(cursor, size_t(rows[i]) * rowSize[i])))
            return Fail(reason, "its " + TableName(i) + " runs past the end of its metadata");
        cursor += size_t(rows[i]) * rowSize[i];
    }
    for (int i = 0; i < kTableCount; ++i)
    {
        uint32_t lastList[8] = {};
        for (uint32_t r = 0; r < rows[i]; ++r)
        {
            size_t at = tableStart[i] + size_t(r) * rowSize[i];
            int listColumn = 0;
            for (const Column& c : schema[size_t(i)])
            {
                const size_t size = columnSize(c);
                const uint32_t value = size == 1 ? t.data[at] : size == 2 ? t.U16(at) : t.U32(at);
                at += size;
                const std::string where = "row " + std::to_string(r + 1) + " of its " + TableName(i);
                switch (c.kind)
                {
                    case kString:
                        if (value >= strings.size && !(value == 0 && strings.size == 0))
                            return Fail(reason, where + " names a string past its string heap");
                        break;
                    case kGuid:
                        if (value > guids.size / 16)
                            return Fail(reason, where + " names a GUID past its GUID heap");
                        break;
                    case kBlob:
                    {
                        if (value == 0 && blob.size == 0)
                            break;
                        if (value >= blob.size)
                            return Fail(reason, where + " names a blob past its blob heap");
                        // The blob's length, compressed, and the blob itself.
                        const uint8_t first = blob.data[value];
                        size_t header = 1, length = first;
                        if ((first & 0x80) == 0)
                            length = first;
                        else if ((first & 0xC0) == 0x80 && blob.Has(value, 2))
                            header = 2, length = size_t(first & 0x3F) << 8 | blob.data[value + 1];
                        else if ((first & 0xE0) == 0xC0 && blob.Has(value, 4))
                            header = 4, length = size_t(first & 0x1F) << 24 | size_t(blob.data[value + 1]) << 16 |
                                                 size_t(blob.data[value + 2]) << 8 | blob.data[value + 3];
                        else
                            return Fail(reason, where + " names a blob whose length is damaged");
                        if (!blob.Has(value + header, length))
                            return Fail(reason, where + " names a blob that runs past its blob heap");
                        // The signatures the runtime reads as it meets them.
                        Signature sig{blob.data + value + header, blob.data + value + header + length, rows};
                        bool well = true;
                        if (i == kField)
                            well = sig.Field();
                        else if (i == kMethodDef)
                            well = sig.Method();
                        else if (i == kProperty)
                            well = sig.Property();
                        else if (i == kTypeSpec)
                            well = sig.Type();
                        else if (i == kMethodSpec)
                            well = sig.Instantiation();
                        else if (i == kStandAloneSig)
                            well = length > 0 && (blob.data[value + header] == 0x07 ? sig.Locals() : sig.Method());
                        else if (i == kMemberRef)
                            well = length > 0 && (blob.data[value + header] == 0x06 ? sig.Field() : sig.Method());
                        if (!well)
                            return Fail(reason, where + " has a damaged signature");
                        break;
                    }
                    case kIndex:
                        if (value > rows[c.target])
                            return Fail(reason, where + " points past the rows of " + TableName(c.target));
                        break;
                    case kList:
                        // A run from this row to the next one's start: in order,
                        // and at most one past the last row.
                        if (value == 0 || value > rows[c.target] + 1 || value < lastList[listColumn])
                            return Fail(reason, where + " has a damaged run of " + TableName(c.target));
                        lastList[listColumn++] = value;
                        break;
                    case kCodedIndex:
                    {
                        const Coded& coded = kCoded[c.target];
                        const uint32_t tag = value & ((1u << coded.bits) - 1), row = value >> coded.bits;
                        // Null is the whole value 0, never a tag with row 0.
                        if (tag >= coded.tables.size() || (row == 0 && value != 0) ||
                            (row != 0 && (coded.tables[tag] == kNone || row > rows[coded.tables[tag]])))
                            return Fail(reason, where + " has a damaged coded index");
                        // No type derives from the module's own type (the first).
                        if (i == kTypeDef && c.target == kTypeDefOrRef && tag == 0 && row == 1)
                            return Fail(reason, where + " derives from the module's type");
                        break;
                    }
                    default:
                        break;
                }
            }
        }
    }

    // Every method body in the file, its code and its extra sections.
    for (uint32_t r = 0; r < rows[kMethodDef]; ++r)
    {
        const uint32_t rva = t.U32(tableStart[kMethodDef] + size_t(r) * rowSize[kMethodDef]);
        if (rva == 0)
            continue;
        const std::string where = "the body of method " + std::to_string(r + 1);
        size_t body = 0, room = 0;
        if (!image.Map(rva, body, room))
            return Fail(reason, where + " is outside the file");
        const uint8_t format = f.data[body] & 3;
        if (format == 2)
        {
            if (size_t(f.data[body] >> 2) + 1 > room)
                return Fail(reason, where + " runs past its section");
            continue;
        }
        if (format != 3 || room < 12)
            return Fail(reason, where + " has a damaged header");
        const uint32_t flags = f.U16(body);
        const size_t headerSize = size_t(flags >> 12) * 4;
        const uint32_t codeSize = f.U32(body + 4);
        const uint32_t locals = f.U32(body + 8);
        if (headerSize < 12 || headerSize + size_t(codeSize) > room)
            return Fail(reason, where + " runs past its section");
        if (locals != 0 && ((locals >> 24) != kStandAloneSig || (locals & 0xFFFFFF) == 0 || (locals & 0xFFFFFF) > rows[kStandAloneSig]))
            return Fail(reason, where + " names damaged local variables");
        if (flags & 0x8)
        {
            // The extra sections (exception clauses) follow the code, 4-aligned.
            size_t extra = (headerSize + size_t(codeSize) + 3) & ~size_t(3);
            for (;;)
            {
                if (extra + 4 > room)
                    return Fail(reason, where + " has extra sections past its section");
                const uint8_t kind = f.data[body + extra];
                const size_t size = (kind & 0x40) ? (f.U32(body + extra) >> 8) : f.data[body + extra + 1];
                if (size < 4 || extra + size > room)
                    return Fail(reason, where + " has damaged extra sections");
                extra += (size + 3) & ~size_t(3);
                if (!(kind & 0x80))
                    break;
            }
        }
    }
    return true;
}
