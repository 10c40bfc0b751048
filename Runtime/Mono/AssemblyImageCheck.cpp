#include "Runtime/Mono/AssemblyImageCheck.h"

#include <algorithm>
#include <cctype>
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

    // DEFAULT and VARARG: the conventions of managed code.
    const uint32_t kManagedConventions = 1u << 0 | 1u << 5;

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
            // A class, a value type, a generic instance's type and a
            // custom modifier name a type definition or reference, never a
            // TypeSpec row (ECMA-335 II.23.2.7, II.23.2.12): one that
            // names itself sends the runtime's reader round until its stack
            // overflows.
            static const int kTables[2] = {kTypeDef, kTypeRef};
            const uint32_t tag = value & 3, row = value >> 2;
            return tag < 2 && row >= 1 && row <= rows[kTables[tag]];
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
        // allowed: the calling conventions (a bit each, by the low four
        // bits' value) this kind of signature may have: a method's own and
        // a reference to one, the managed ones only (ECMA-335 II.23.2.1,
        // II.23.2.2; the runtime takes an unmanaged one there for a
        // platform call and asserts that the method is one); a stand-alone
        // call site and a function pointer, any (II.23.2.3).
        bool Method(uint32_t allowed = 0x3F)
        {
            if (at >= end)
                return false;
            const uint8_t convention = *at++;
            if ((convention & 0x80) || (convention & 0x0F) > 5 || !(allowed >> (convention & 0x0F) & 1))
                return false;
            // An explicit "this" is one there is (II.23.2.1).
            if ((convention & 0x40) && !(convention & 0x20))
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
        // What a call of a method of this signature takes from the stack
        // ("this" included) and whether it leaves a value there.
        bool Shape(uint32_t& pops, bool& returns)
        {
            if (at >= end)
                return false;
            const uint8_t convention = *at++;
            uint32_t generic = 0, count = 0;
            if ((convention & 0x10) && !Compressed(generic))
                return false;
            if (!Compressed(count))
                return false;
            pops = count + ((convention & 0x20) && !(convention & 0x40) ? 1 : 0);
            while (at < end && (*at == 0x1f || *at == 0x20))
            {
                ++at;
                if (!Compressed(generic))
                    return false;
            }
            returns = at < end && *at != 0x01;
            return at < end;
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

    // What a method body's instructions are judged against: the tables'
    // row counts and facts read from their rows, and the user-string heap
    // with the offsets at which its entries start.
    struct CallShape
    {
        uint32_t pops = 0;
        bool returns = false;
    };

    struct CodeFacts
    {
        std::vector<CallShape> methodShape, memberShape, signatureShape; // per method, member reference, stand-alone signature
        std::vector<uint32_t> methodSpecOf;                               // per generic instance: its method's token
        const uint32_t* rows = nullptr;
        std::vector<uint32_t> methodArguments; // per method, "this" included
        std::vector<bool> memberIsField;       // per member reference
        std::vector<int64_t> localCount;       // per stand-alone signature; -1: not locals
        std::vector<uint8_t> methodConstructor; // per method: 1 an instance constructor, 2 a type's
        std::vector<uint8_t> memberConstructor; // the same per member reference
        Reader userStrings{nullptr, 0};
        std::vector<bool> userStringStarts;
        // Per type definition: whether it is a value type (derives from
        // the class libraries' System.ValueType or System.Enum).
        std::vector<bool> typeIsValue;
        std::vector<bool> fieldIsStatic; // per field definition
    };

    // An instruction's operand (ECMA-335, partition III): its size and what
    // it names.
    enum Operand
    {
        kNoOperand, kInt8, kInt32, kInt64, kFloat32, kFloat64, kArgument8, kLocal8, kArgument16, kLocal16, kBranch8, kBranch32,
        kSwitch, kMethodToken, kFieldToken, kTypeToken, kAnyToken, kSignatureToken, kStringToken, kUndefined
    };

    Operand OneByteOperand(uint8_t op)
    {
        if (op <= 0x0D || (op >= 0x14 && op <= 0x1E) || op == 0x25 || op == 0x26 || op == 0x2A || (op >= 0x46 && op <= 0x6E) ||
            op == 0x76 || op == 0x7A || (op >= 0x82 && op <= 0x8B) || op == 0x8E || (op >= 0x90 && op <= 0xA2) ||
            (op >= 0xB3 && op <= 0xBA) || op == 0xC3 || (op >= 0xD1 && op <= 0xDC) || op == 0xDF || op == 0xE0)
            return kNoOperand;
        if (op >= 0x2B && op <= 0x37)
            return kBranch8;
        if (op >= 0x38 && op <= 0x44)
            return kBranch32;
        if (op >= 0x7B && op <= 0x80)
            return kFieldToken;
        switch (op)
        {
            case 0x0E: case 0x0F: case 0x10: return kArgument8;
            case 0x11: case 0x12: case 0x13: return kLocal8;
            case 0x1F: return kInt8;
            case 0x20: return kInt32;
            case 0x21: return kInt64;
            case 0x22: return kFloat32;
            case 0x23: return kFloat64;
            case 0x27: case 0x28: case 0x6F: case 0x73: return kMethodToken;
            case 0x29: return kSignatureToken;
            case 0x45: return kSwitch;
            case 0x70: case 0x71: case 0x74: case 0x75: case 0x79: case 0x81: case 0x8C: case 0x8D: case 0x8F: case 0xA3: case 0xA4:
            case 0xA5: case 0xC2: case 0xC6:
                return kTypeToken;
            case 0x72: return kStringToken;
            case 0xD0: return kAnyToken;
            case 0xDD: return kBranch32;
            case 0xDE: return kBranch8;
            default: return kUndefined;
        }
    }

    // The instructions after the 0xFE prefix.
    Operand TwoByteOperand(uint8_t op)
    {
        switch (op)
        {
            case 0x00: case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x0F: case 0x11: case 0x13: case 0x14:
            case 0x17: case 0x18: case 0x1A: case 0x1D: case 0x1E:
                return kNoOperand;
            case 0x06: case 0x07: return kMethodToken;
            case 0x09: case 0x0A: case 0x0B: return kArgument16;
            case 0x0C: case 0x0D: case 0x0E: return kLocal16;
            case 0x12: case 0x19: return kInt8;
            case 0x15: case 0x16: case 0x1C: return kTypeToken;
            default: return kUndefined;
        }
    }

    size_t OperandSize(Operand operand)
    {
        switch (operand)
        {
            case kInt8: case kArgument8: case kLocal8: case kBranch8: return 1;
            case kArgument16: case kLocal16: return 2;
            case kInt64: case kFloat64: return 8;
            case kNoOperand: case kUndefined: return 0;
            default: return 4;
        }
    }

    bool RowOf(uint32_t token, int table, const CodeFacts& facts)
    {
        const uint32_t row = token & 0xFFFFFF;
        return int(token >> 24) == table && row >= 1 && row <= facts.rows[table];
    }

    // Whether a token names a row of a table its instruction may name: a
    // method token no field's reference, a field token no method's.
    bool TokenFits(Operand operand, uint32_t token, const CodeFacts& facts)
    {
        const bool memberRef = RowOf(token, kMemberRef, facts);
        const bool type = RowOf(token, kTypeDef, facts) || RowOf(token, kTypeRef, facts) || RowOf(token, kTypeSpec, facts);
        const bool method = RowOf(token, kMethodDef, facts) || RowOf(token, kMethodSpec, facts);
        const bool field = RowOf(token, kField, facts);
        switch (operand)
        {
            case kMethodToken: return method || (memberRef && !facts.memberIsField[(token & 0xFFFFFF) - 1]);
            case kFieldToken: return field || (memberRef && facts.memberIsField[(token & 0xFFFFFF) - 1]);
            case kTypeToken: return type;
            case kAnyToken: return type || method || field || memberRef;
            case kSignatureToken: return RowOf(token, kStandAloneSig, facts) && facts.localCount[(token & 0xFFFFFF) - 1] < 0;
            case kStringToken:
            {
                // An entry of the user-string heap, from its start.
                const uint32_t offset = token & 0xFFFFFF;
                return (token >> 24) == 0x70 && offset < facts.userStrings.size && facts.userStringStarts[offset];
            }
            default: return true;
        }
    }

    // Whether a method token names an instance constructor (1), a type's
    // constructor (2) or neither (0).
    uint8_t ConstructorKind(uint32_t token, const CodeFacts& facts)
    {
        const uint32_t row = token & 0xFFFFFF;
        if (RowOf(token, kMethodDef, facts))
            return facts.methodConstructor[row - 1];
        if (RowOf(token, kMemberRef, facts))
            return facts.memberConstructor[row - 1];
        return 0;
    }

    struct Instruction
    {
        uint32_t offset;
        uint16_t op; // 0xFE00 and the second byte for the two-byte ones
        uint32_t value;
        uint32_t firstTarget, targets; // into the list of branch targets
    };

    // What an instruction takes from the stack and leaves on it; false for
    // a call whose method's shape is unknown.
    bool StackEffect(const Instruction& ins, bool returnsValue, const CodeFacts& facts, int64_t& pops, int64_t& pushes)
    {
        const uint16_t op = ins.op;
        pops = 0;
        pushes = 0;
        auto shapeOf = [&](uint32_t token, CallShape& shape) {
            if (RowOf(token, kMethodSpec, facts))
                token = facts.methodSpecOf[(token & 0xFFFFFF) - 1];
            if (RowOf(token, kMethodDef, facts))
                shape = facts.methodShape[(token & 0xFFFFFF) - 1];
            else if (RowOf(token, kMemberRef, facts))
                shape = facts.memberShape[(token & 0xFFFFFF) - 1];
            else
                return false;
            return true;
        };
        CallShape shape;
        switch (op)
        {
            case 0x28: case 0x6F: // call, callvirt
                if (!shapeOf(ins.value, shape))
                    return false;
                pops = shape.pops;
                pushes = shape.returns;
                return true;
            case 0x73: // newobj: the object is made, not taken
                if (!shapeOf(ins.value, shape) || shape.pops == 0)
                    return false;
                pops = shape.pops - 1;
                pushes = 1;
                return true;
            case 0x29: // calli: the arguments and the function's address
                shape = facts.signatureShape[(ins.value & 0xFFFFFF) - 1];
                pops = shape.pops + 1;
                pushes = shape.returns;
                return true;
            case 0x2A:
                pops = returnsValue ? 1 : 0;
                return true;
            case 0x25: pops = 1; pushes = 2; return true;
            case 0x70: case 0x81: case 0x7D: case 0xDF: pops = 2; return true;
            case 0x8F: pops = 2; pushes = 1; return true;
            case 0xA3: pops = 2; pushes = 1; return true;
            case 0xA4: pops = 3; return true;
            case 0x7B: case 0x7C: pops = 1; pushes = 1; return true;
            case 0x7E: case 0x7F: case 0x72: case 0xD0: pushes = 1; return true;
            case 0x80: case 0x26: case 0x7A: case 0x45: pops = 1; return true;
            case 0xFE00: case 0xFE06: case 0xFE09: case 0xFE0A: case 0xFE0C: case 0xFE0D: case 0xFE1C: pushes = 1; return true;
            case 0xFE01: case 0xFE02: case 0xFE03: case 0xFE04: case 0xFE05: pops = 2; pushes = 1; return true;
            case 0xFE07: case 0xFE0F: case 0xFE1D: pops = 1; pushes = 1; return true;
            case 0xFE0B: case 0xFE0E: case 0xFE11: case 0xFE15: pops = 1; return true;
            case 0xFE17: case 0xFE18: pops = 3; return true;
            case 0xFE12: case 0xFE13: case 0xFE14: case 0xFE16: case 0xFE19: case 0xFE1A: case 0xFE1E: return true;
            default: break;
        }
        if (op <= 0x01 || op == 0x27 || op == 0x2B || op == 0x38 || op == 0xDC || op == 0xDD || op == 0xDE)
            return true;
        if ((op >= 0x02 && op <= 0x09) || op == 0x0E || op == 0x0F || op == 0x11 || op == 0x12 || (op >= 0x14 && op <= 0x23))
        {
            pushes = 1;
            return true;
        }
        if ((op >= 0x0A && op <= 0x0D) || op == 0x10 || op == 0x13 || op == 0x2C || op == 0x2D || op == 0x39 || op == 0x3A)
        {
            pops = 1;
            return true;
        }
        if ((op >= 0x2E && op <= 0x37) || (op >= 0x3B && op <= 0x44) || (op >= 0x51 && op <= 0x57))
        {
            pops = 2;
            return true;
        }
        if ((op >= 0x58 && op <= 0x64) || (op >= 0x90 && op <= 0x9A) || (op >= 0xD6 && op <= 0xDB))
        {
            pops = 2;
            pushes = 1;
            return true;
        }
        if ((op >= 0x9B && op <= 0xA2))
        {
            pops = 3;
            return true;
        }
        // The rest take one value and leave one: loads through an address,
        // conversions, casts, boxes, arrays' lengths.
        pops = 1;
        pushes = 1;
        return true;
    }

    bool EndsFlow(uint16_t op)
    {
        return op == 0x2A || op == 0x7A || op == 0xFE1A || op == 0xDC || op == 0xFE11 || op == 0x27 || op == 0x2B || op == 0x38 ||
               op == 0xDD || op == 0xDE;
    }

    // The stack's depth at every instruction, one pass in order as the
    // runtime's compiler takes them: the same wherever paths meet, never
    // below empty nor above the body's maximum, empty where a method
    // returns or jumps and where a protected block starts. seeds: depths
    // known before (the starts of blocks and handlers).
    bool CheckStack(const std::vector<Instruction>& list, const std::vector<uint32_t>& targets, size_t size,
                    const std::vector<std::pair<uint32_t, int64_t>>& seeds, uint32_t maxStack, bool returnsValue, const CodeFacts& facts,
                    std::string& why)
    {
        std::vector<int64_t> depth(size + 1, -1);
        for (const auto& seed : seeds)
        {
            if (depth[seed.first] >= 0 && depth[seed.first] != seed.second)
                return Fail(why, " has exception clauses that disagree at offset " + std::to_string(seed.first));
            depth[seed.first] = seed.second;
        }
        // Code no path reaches (a branch a compiler left after a throw)
        // says nothing of the depths where it branches to.
        std::vector<int32_t> indexAt(size + 1, -1);
        for (size_t i = 0; i < list.size(); ++i)
            indexAt[list[i].offset] = int32_t(i);
        std::vector<bool> live(list.size(), false);
        std::vector<int32_t> work = {0};
        for (const auto& seed : seeds)
            work.push_back(indexAt[seed.first]);
        while (!work.empty())
        {
            const int32_t i = work.back();
            work.pop_back();
            if (i < 0 || live[size_t(i)])
                continue;
            live[size_t(i)] = true;
            const Instruction& ins = list[size_t(i)];
            if (!EndsFlow(ins.op) && size_t(i) + 1 < list.size())
                work.push_back(i + 1);
            for (uint32_t t = 0; t < ins.targets; ++t)
                work.push_back(indexAt[targets[ins.firstTarget + t]]);
        }
        int64_t current = 0;
        bool reached = true;
        for (size_t i = 0; i < list.size(); ++i)
        {
            const Instruction& ins = list[i];
            if (!live[i])
            {
                reached = false;
                continue;
            }
            const std::string at = " at offset " + std::to_string(ins.offset);
            if (!reached)
                current = depth[ins.offset] >= 0 ? depth[ins.offset] : 0;
            else if (depth[ins.offset] >= 0 && depth[ins.offset] != current)
                return Fail(why, " reaches an instruction with two stack depths" + at);
            depth[ins.offset] = current;
            int64_t pops = 0, pushes = 0;
            if (!StackEffect(ins, returnsValue, facts, pops, pushes))
                return Fail(why, " calls a method of unknown shape" + at);
            if (ins.op == 0xDD || ins.op == 0xDE || ins.op == 0xDC)
                current = 0; // leave and endfinally empty the stack
            else if (current < pops)
                return Fail(why, " takes more from the stack than it holds" + at);
            else
                current += pushes - pops;
            if (current > int64_t(maxStack))
                return Fail(why, " fills the stack past its maximum" + at);
            if ((ins.op == 0x2A || ins.op == 0x27) && current != 0)
                return Fail(why, " returns with values left on the stack" + at);
            for (uint32_t t = 0; t < ins.targets; ++t)
            {
                const uint32_t target = targets[ins.firstTarget + t];
                if (depth[target] >= 0 && depth[target] != current)
                    return Fail(why, " branches to an instruction with another stack depth" + at);
                depth[target] = current;
            }
            reached = !EndsFlow(ins.op);
        }
        // Past its last instruction the runtime runs whatever follows the
        // body, or throws at every call.
        if (reached && !list.empty())
            return Fail(why, " runs off the end of its code");
        return true;
    }

    // Every instruction of a method's code: a defined opcode whose operand
    // lies in the code, every token naming a row or a string that is there,
    // every argument and local within the method's, and every branch (a
    // switch's included) landing on an instruction's start. starts gets
    // the offsets at which instructions start, for the exception clauses.
    bool CheckCode(const uint8_t* code, size_t size, uint32_t arguments, int64_t locals, uint32_t maxStack, const CodeFacts& facts,
                   std::vector<bool>& starts, std::vector<Instruction>& list, std::vector<uint32_t>& targets, std::string& why)
    {
        starts.assign(size + 1, false);
        list.clear();
        targets.clear();
        std::vector<std::pair<size_t, int64_t>> branches; // from, to
        size_t at = 0, instructions = 0;
        while (at < size)
        {
            const size_t start = at;
            starts[start] = true;
            ++instructions;
            Operand operand = OneByteOperand(code[at]);
            uint16_t op = code[at];
            if (code[at] == 0xFE)
            {
                if (at + 1 >= size)
                    return Fail(why, " has an instruction cut off at offset " + std::to_string(start));
                operand = TwoByteOperand(code[at + 1]);
                op = uint16_t(0xFE00 | code[at + 1]);
                ++at;
            }
            const size_t firstBranch = branches.size();
            ++at;
            if (operand == kUndefined)
                return Fail(why, " has an unknown instruction at offset " + std::to_string(start));
            const size_t operandSize = OperandSize(operand);
            if (size - at < operandSize)
                return Fail(why, " has an instruction cut off at offset " + std::to_string(start));
            const uint8_t* o = code + at;
            const uint32_t value = operandSize == 1 ? o[0] : operandSize == 2 ? uint32_t(o[0] | o[1] << 8)
                : operandSize >= 4 ? uint32_t(o[0] | o[1] << 8 | o[2] << 16 | uint32_t(o[3]) << 24) : 0;
            at += operandSize;
            switch (operand)
            {
                case kArgument8: case kArgument16:
                    if (value >= arguments)
                        return Fail(why, " names argument " + std::to_string(value) + " it does not have at offset " + std::to_string(start));
                    break;
                case kLocal8: case kLocal16:
                    if (int64_t(value) >= locals)
                        return Fail(why, " names local " + std::to_string(value) + " it does not have at offset " + std::to_string(start));
                    break;
                case kBranch8:
                    branches.push_back({start, int64_t(at) + int8_t(value)});
                    break;
                case kBranch32:
                    branches.push_back({start, int64_t(at) + int32_t(value)});
                    break;
                case kSwitch:
                {
                    // The count, then as many targets, all inside the code.
                    if (value > (size - at) / 4)
                        return Fail(why, " has a switch of more targets than its code holds at offset " + std::to_string(start));
                    const size_t next = at + size_t(value) * 4;
                    for (uint32_t i = 0; i < value; ++i)
                    {
                        const uint8_t* t = code + at + size_t(i) * 4;
                        branches.push_back({start, int64_t(next) + int32_t(uint32_t(t[0] | t[1] << 8 | t[2] << 16 | uint32_t(t[3]) << 24))});
                    }
                    at = next;
                    break;
                }
                case kMethodToken: case kFieldToken: case kTypeToken: case kAnyToken: case kSignatureToken: case kStringToken:
                    if (!TokenFits(operand, value, facts))
                        return Fail(why, " names a damaged token at offset " + std::to_string(start));
                    // cpobj, ldobj, stobj, initobj and sizeof copy a value
                    // type's bytes: one of the assembly's own classes there
                    // stops the runtime's compiler.
                    if ((op == 0x70 || op == 0x71 || op == 0x81 || op == 0xFE15 || op == 0xFE1C) && RowOf(value, kTypeDef, facts) &&
                        !facts.typeIsValue[(value & 0xFFFFFF) - 1])
                        return Fail(why, " copies a class as a value at offset " + std::to_string(start));
                    // An instance's field is loaded, stored or addressed
                    // through an object, a static one without: the other
                    // way the runtime's compiler reads past the object, or
                    // a layout the data was saved with is another.
                    if (operand == kFieldToken && RowOf(value, kField, facts) &&
                        facts.fieldIsStatic[(value & 0xFFFFFF) - 1] != (op >= 0x7E && op <= 0x80))
                        return Fail(why, std::string(op >= 0x7E && op <= 0x80 ? " reaches an instance's field without an object"
                                                                              : " reaches a static field through an object") +
                                             " at offset " + std::to_string(start));
                    if (operand == kMethodToken)
                    {
                        // newobj makes an object with an instance
                        // constructor; call may run one on an object there
                        // is (a base's, a value's); nothing else calls one,
                        // and nothing calls a type's constructor.
                        const uint8_t constructor = ConstructorKind(value, facts);
                        const bool newObject = code[start] == 0x73, call = code[start] == 0x28;
                        if (newObject ? constructor != 1 : constructor == 2 || (constructor == 1 && !call))
                            return Fail(why, " names a damaged token at offset " + std::to_string(start));
                    }
                    break;
                default:
                    break;
            }
            list.push_back({uint32_t(start), op, value, uint32_t(firstBranch), uint32_t(branches.size() - firstBranch)});
        }
        for (const auto& branch : branches)
        {
            if (branch.second < 0 || size_t(branch.second) >= size || !starts[size_t(branch.second)])
                return Fail(why, " branches off its instructions at offset " + std::to_string(branch.first));
            targets.push_back(uint32_t(branch.second));
        }
        // Nothing pushes more than one value an instruction (an exception
        // handler starts with one): a deeper stack is a damaged header.
        if (maxStack > 8 && maxStack > instructions + 1)
            return Fail(why, " claims a stack deeper than its code can use");
        starts[size] = true;
        return true;
    }
}

namespace
{
    // A stream of the metadata: where it lies within the metadata.
    struct Stream
    {
        size_t offset = 0, size = 0;
        bool found = false;
    };

    // The image as its headers lay it out: its sections, its metadata and
    // the streams in it, and each table's row count, row size and start
    // within the tables stream. Each step below fills its part, and the
    // ones after it read only what an earlier one found to lie in the file.
    struct Metadata
    {
        Image image;
        Reader meta{nullptr, 0};
        Stream tables, strings, blobs, guids, userStrings;
        Reader t{nullptr, 0}; // the tables stream
        uint32_t rows[64] = {};
        size_t stringIndex = 2, guidIndex = 2, blobIndex = 2;
        size_t firstRow = 0; // where the tables' rows start in the stream
        size_t tableStart[kTableCount] = {};
        size_t rowSize[kTableCount] = {};

        size_t IndexSize(int table) const { return rows[table] < 0x10000 ? 2u : 4u; }
        size_t CodedSize(int kind) const
        {
            uint32_t most = 0;
            for (int table : kCoded[kind].tables)
                if (table != kNone)
                    most = std::max(most, rows[table]);
            return most < (1u << (16 - kCoded[kind].bits)) ? 2u : 4u;
        }
        size_t ColumnSize(const Column& c) const
        {
            switch (c.kind)
            {
                case kU1: return 1;
                case kU2: return 2;
                case kU4: return 4;
                case kString: return stringIndex;
                case kGuid: return guidIndex;
                case kBlob: return blobIndex;
                case kIndex:
                case kList: return IndexSize(c.target);
                case kCodedIndex: return CodedSize(c.target);
            }
            return 0;
        }
        uint32_t Value(size_t at, size_t size) const { return size == 1 ? uint32_t(t.data[at]) : size == 2 ? t.U16(at) : t.U32(at); }
        // A column of a row (from 0) of a table that lies in the stream.
        uint32_t Cell(int table, uint32_t row, size_t column) const
        {
            size_t at = tableStart[table] + size_t(row) * rowSize[table];
            for (size_t c = 0; c < column; ++c)
                at += ColumnSize(Schema()[size_t(table)][c]);
            return Value(at, ColumnSize(Schema()[size_t(table)][column]));
        }
        // A string of the string heap, cut at the heap's end.
        const char* StringAt(uint32_t offset, size_t& most) const
        {
            most = strings.size - offset;
            return reinterpret_cast<const char*>(meta.data + strings.offset + offset);
        }
    };

    // The file's headers, down to the metadata's root: an executable's
    // header, the optional header and its data directories, the sections,
    // the runtime's header.
    bool ReadHeaders(Metadata& m, std::string& reason)
    {
        Image& image = m.image;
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
        const size_t directoryCount =
            f.Has(optional + (magic == 0x20b ? 108 : 92), 4) ? f.U32(optional + (magic == 0x20b ? 108 : 92)) : 0;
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
                    // A portable symbol store, beside the file or inside it:
                    // the runtime would read it (and stop the process at a
                    // damaged one's first mark) with no check of this engine.
                    // The compiler writes none; symbols are the ".mdb" files.
                    const uint32_t type = f.U32(at + entry + 12), major = f.U16(at + entry + 8), minor = f.U16(at + entry + 10);
                    if ((type == 2 && major == 0x100 && minor == 0x504d) || (type == 17 && major >= 0x100 && minor == 0x100))
                        return Fail(reason, "its debug directory names a portable symbol store, which the runtime would read unchecked");
                }
        }

        size_t cli = 0, left = 0;
        if (!image.Map(f.U32(directories + 14 * 8), cli, left) || left < 72)
            return Fail(reason, "its runtime header is outside the file");
        size_t root = 0;
        const uint32_t rootSize = f.U32(cli + 12);
        if (!image.Map(f.U32(cli + 8), root, left) || left < rootSize || rootSize < 20)
            return Fail(reason, "its metadata is outside the file");
        m.meta = Reader{f.data + root, rootSize};
        return true;
    }

    // The metadata's root and its streams, each within the metadata; the
    // tables stream must be there.
    bool ReadStreams(Metadata& m, std::string& reason)
    {
        const Reader& meta = m.meta;
        if (meta.U32(0) != 0x424A5342)
            return Fail(reason, "its metadata has no signature");
        const uint32_t versionLength = meta.U32(12);
        if (!meta.Has(16, size_t(versionLength) + 4))
            return Fail(reason, "its metadata header is cut off");
        size_t at = 16 + versionLength;
        const uint32_t streamCount = meta.U16(at + 2);
        at += 4;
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
                m.tables = stream;
            else if (streamName == "#Strings")
                m.strings = stream;
            else if (streamName == "#Blob")
                m.blobs = stream;
            else if (streamName == "#GUID")
                m.guids = stream;
            else if (streamName == "#US")
                m.userStrings = stream;
        }
        if (!m.tables.found)
            return Fail(reason, "it has no metadata tables");
        return true;
    }

    // The tables stream's header (the heaps' index sizes, which tables are
    // there and their row counts), then every table within the stream.
    bool LayOutTables(Metadata& m, std::string& reason)
    {
        m.t = Reader{m.meta.data + m.tables.offset, m.tables.size};
        const Reader& t = m.t;
        if (!t.Has(0, 24))
            return Fail(reason, "its metadata tables are cut off");
        const uint32_t heapSizes = t.data[6];
        const uint64_t valid = uint64_t(t.U32(8)) | uint64_t(t.U32(12)) << 32;
        size_t cursor = 24;
        for (int i = 0; i < 64; ++i)
        {
            if (!(valid >> i & 1))
                continue;
            if (i >= kTableCount)
                return Fail(reason, "it has an unknown " + TableName(i));
            if (!t.Has(cursor, 4))
                return Fail(reason, "its table row counts are cut off");
            m.rows[i] = t.U32(cursor);
            cursor += 4;
        }
        if (heapSizes & 0x40)
            cursor += 4;
        m.stringIndex = heapSizes & 0x01 ? 4 : 2;
        m.guidIndex = heapSizes & 0x02 ? 4 : 2;
        m.blobIndex = heapSizes & 0x04 ? 4 : 2;
        for (int i = 0; i < kTableCount; ++i)
        {
            for (const Column& c : Schema()[size_t(i)])
                m.rowSize[i] += m.ColumnSize(c);
            m.tableStart[i] = cursor;
            if (m.rows[i] != 0 && (m.rowSize[i] == 0 || !t.Has(cursor, size_t(m.rows[i]) * m.rowSize[i])))
                return Fail(reason, "its " + TableName(i) + " runs past the end of its metadata");
            cursor += size_t(m.rows[i]) * m.rowSize[i];
        }
        return true;
    }

    // A blob a row names: its compressed length and the blob itself within
    // the heap, and the signature it holds, read as the runtime reads it;
    // what the method bodies' walk needs of the row goes into code.
    bool CheckBlob(const Metadata& m, int i, uint32_t r, uint32_t value, const std::string& where, CodeFacts& code, std::string& reason)
    {
        const Reader blob{m.blobs.found ? m.meta.data + m.blobs.offset : nullptr, m.blobs.found ? m.blobs.size : 0};
        if (value == 0 && blob.size == 0)
            return true;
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
            header = 4, length = size_t(first & 0x1F) << 24 | size_t(blob.data[value + 1]) << 16 | size_t(blob.data[value + 2]) << 8 |
                                 blob.data[value + 3];
        else
            return Fail(reason, where + " names a blob whose length is damaged");
        if (!blob.Has(value + header, length))
            return Fail(reason, where + " names a blob that runs past its blob heap");
        // The signatures the runtime reads as it meets them.
        const uint8_t* start = blob.data + value + header;
        Signature sig{start, start + length, m.rows};
        bool well = true;
        if (i == kField)
            well = sig.Field();
        else if (i == kMethodDef)
            well = sig.Method(kManagedConventions);
        else if (i == kProperty)
            well = sig.Property();
        else if (i == kTypeSpec)
            well = sig.Type();
        else if (i == kMethodSpec)
            well = sig.Instantiation();
        else if (i == kStandAloneSig)
            well = length > 0 && (start[0] == 0x07 ? sig.Locals() : sig.Method());
        else if (i == kMemberRef)
            well = length > 0 && (start[0] == 0x06 ? sig.Field() : sig.Method(kManagedConventions));
        if (!well)
            return Fail(reason, where + " has a damaged signature");
        // What the method bodies' walk needs of the row.
        Signature facts{start, start + length, m.rows};
        const uint8_t leading = length > 0 ? start[0] : 0;
        if (i == kMethodDef)
        {
            // An instance method's "this" is argument 0 unless the
            // signature lists it itself.
            CallShape& shape = code.methodShape[r];
            if (!facts.Shape(shape.pops, shape.returns))
                return Fail(reason, where + " has a damaged signature");
            code.methodArguments[r] = shape.pops;
        }
        else if (i == kMemberRef)
        {
            code.memberIsField[r] = leading == 0x06;
            CallShape& shape = code.memberShape[r];
            if (leading != 0x06 && !facts.Shape(shape.pops, shape.returns))
                return Fail(reason, where + " has a damaged signature");
        }
        else if (i == kStandAloneSig && leading == 0x07)
        {
            uint32_t count = 0;
            ++facts.at;
            if (facts.Compressed(count))
                code.localCount[r] = int64_t(count);
        }
        else if (i == kStandAloneSig)
        {
            CallShape& shape = code.signatureShape[r];
            if (!facts.Shape(shape.pops, shape.returns))
                return Fail(reason, where + " has a damaged signature");
        }
        return true;
    }

    // Every column of every row: each index within what it points into
    // (a heap, a table, a run of a table, the tables of a coded index),
    // each blob whole with its signature. What the method bodies' walk
    // needs of the rows goes into code.
    bool CheckRows(const Metadata& m, CodeFacts& code, std::string& reason)
    {
        const uint32_t* rows = m.rows;
        const auto& schema = Schema();
        code.rows = rows;
        code.methodArguments.assign(rows[kMethodDef], 0);
        code.memberIsField.assign(rows[kMemberRef], false);
        code.localCount.assign(rows[kStandAloneSig], -1);
        code.methodShape.assign(rows[kMethodDef], CallShape());
        code.memberShape.assign(rows[kMemberRef], CallShape());
        code.signatureShape.assign(rows[kStandAloneSig], CallShape());
        code.methodSpecOf.assign(rows[kMethodSpec], 0);
        code.methodConstructor.assign(rows[kMethodDef], 0);
        code.memberConstructor.assign(rows[kMemberRef], 0);
        std::vector<uint32_t> typeExtends(rows[kTypeDef], 0); // coded TypeDefOrRef
        std::vector<bool> typeRefIsValueBase(rows[kTypeRef], false);
        for (int i = 0; i < kTableCount; ++i)
        {
            uint32_t lastList[8] = {};
            for (uint32_t r = 0; r < rows[i]; ++r)
            {
                size_t at = m.tableStart[i] + size_t(r) * m.rowSize[i];
                int listColumn = 0;
                uint32_t rowStrings[2] = {};
                int stringColumn = 0;
                for (const Column& c : schema[size_t(i)])
                {
                    const size_t size = m.ColumnSize(c);
                    const uint32_t value = m.Value(at, size);
                    at += size;
                    const std::string where = "row " + std::to_string(r + 1) + " of its " + TableName(i);
                    // A constant field (literal) whose value is not there: the
                    // runtime stops as it lists the constants (an enum's values).
                    if (i == kField && &c == &schema[size_t(i)][0] && (value & 0x0040) != 0 && (value & 0x8000) == 0)
                        return Fail(reason, where + " is a constant without a value");
                    if (i == kTypeRef && c.kind == kString && stringColumn < 2)
                        rowStrings[stringColumn++] = value;
                    if (i == kTypeDef && c.kind == kCodedIndex && c.target == kTypeDefOrRef)
                        typeExtends[r] = value;
                    switch (c.kind)
                    {
                        case kString:
                            if (value >= m.strings.size && !(value == 0 && m.strings.size == 0))
                                return Fail(reason, where + " names a string past its string heap");
                            // A method's name (its only string): whether it is a
                            // constructor, which only some calls may name.
                            if ((i == kMethodDef || i == kMemberRef) && value < m.strings.size)
                            {
                                size_t most = 0;
                                const char* name = m.StringAt(value, most);
                                const uint8_t kind = strncmp(name, ".ctor", most) == 0 && strnlen(name, most) == 5    ? 1
                                                     : strncmp(name, ".cctor", most) == 0 && strnlen(name, most) == 6 ? 2
                                                                                                                       : 0;
                                (i == kMethodDef ? code.methodConstructor : code.memberConstructor)[r] = kind;
                            }
                            break;
                        case kGuid:
                            if (value > m.guids.size / 16)
                                return Fail(reason, where + " names a GUID past its GUID heap");
                            break;
                        case kBlob:
                            if (!CheckBlob(m, i, r, value, where, code, reason))
                                return false;
                            break;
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
                            if (i == kMethodSpec && tag < 2)
                                code.methodSpecOf[r] = (tag == 0 ? uint32_t(kMethodDef) : uint32_t(kMemberRef)) << 24 | row;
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
                if (i == kTypeRef && rowStrings[0] < m.strings.size && rowStrings[1] < m.strings.size)
                {
                    size_t nameMost = 0, spaceMost = 0;
                    const char* name = m.StringAt(rowStrings[0], nameMost);
                    const char* space = m.StringAt(rowStrings[1], spaceMost);
                    typeRefIsValueBase[r] = std::string(space, strnlen(space, spaceMost)) == "System" &&
                                            (std::string(name, strnlen(name, nameMost)) == "ValueType" ||
                                             std::string(name, strnlen(name, nameMost)) == "Enum");
                }
            }
        }
        code.fieldIsStatic.assign(rows[kField], false);
        for (uint32_t r = 0; r < rows[kField]; ++r)
            code.fieldIsStatic[r] = (m.t.U16(m.tableStart[kField] + size_t(r) * m.rowSize[kField]) & 0x0010) != 0;
        code.typeIsValue.assign(rows[kTypeDef], false);
        for (uint32_t r = 0; r < rows[kTypeDef]; ++r)
        {
            // TypeDefOrRef: two tag bits, 1 a type reference.
            const uint32_t tag = typeExtends[r] & 3, row = typeExtends[r] >> 2;
            code.typeIsValue[r] = tag == 1 && row >= 1 && row <= rows[kTypeRef] && typeRefIsValueBase[row - 1];
        }
        return true;
    }

    // The runtime finds a row's constant, attributes, layout, semantics and
    // the like by a binary search on these tables' key columns: out of
    // order, a search misses rows that are there.
    bool CheckKeyOrder(const Metadata& m, std::string& reason)
    {
        static const std::pair<int, size_t> kSortedBy[] = {
            {kInterfaceImpl, 0}, {kConstant, 2}, {kCustomAttribute, 0}, {kFieldMarshal, 0}, {kDeclSecurity, 1}, {kClassLayout, 2},
            {kFieldLayout, 1}, {kMethodSemantics, 2}, {kMethodImpl, 0}, {kImplMap, 1}, {kFieldRVA, 1}, {kNestedClass, 0},
            {kGenericParam, 2}, {kGenericParamConstraint, 0}};
        for (const auto& sorted : kSortedBy)
            for (uint32_t r = 1; r < m.rows[sorted.first]; ++r)
                if (m.Cell(sorted.first, r, sorted.second) < m.Cell(sorted.first, r - 1, sorted.second))
                    return Fail(reason, "row " + std::to_string(r + 1) + " of its " + TableName(sorted.first) + " is out of order");
        return true;
    }

    // A field, parameter or property that says it has a default value has
    // it: the runtime reads a missing one from the blob heap's offset 0 and
    // faults (an enum's values listed).
    bool CheckDefaults(const Metadata& m, std::string& reason)
    {
        const uint32_t* rows = m.rows;
        std::vector<uint8_t> constantOf[3] = {std::vector<uint8_t>(rows[kField], 0), std::vector<uint8_t>(rows[kParam], 0),
                                              std::vector<uint8_t>(rows[kProperty], 0)};
        for (uint32_t r = 0; r < rows[kConstant]; ++r)
        {
            const uint32_t parent = m.Cell(kConstant, r, 2), tag = parent & 3, row = parent >> 2;
            if (tag < 3 && row >= 1 && row <= constantOf[tag].size())
                constantOf[tag][row - 1] = 1;
        }
        const struct
        {
            int table;
            uint32_t hasDefault;
            const char* what;
        } owners[3] = {{kField, 0x8000, "field"}, {kParam, 0x1000, "parameter"}, {kProperty, 0x1000, "property"}};
        for (int k = 0; k < 3; ++k)
            for (uint32_t r = 0; r < rows[owners[k].table]; ++r)
                if ((m.Cell(owners[k].table, r, 0) & owners[k].hasDefault) != 0 && !constantOf[k][r])
                    return Fail(reason, std::string(owners[k].what) + " " + std::to_string(r + 1) + " has a default value it does not have");
        return true;
    }

    // The user strings' entries, each a compressed length and that many
    // bytes, one after another: where each starts.
    void MarkUserStrings(const Metadata& m, CodeFacts& code)
    {
        code.userStrings = Reader{m.userStrings.found ? m.meta.data + m.userStrings.offset : nullptr,
                                  m.userStrings.found ? m.userStrings.size : 0};
        code.userStringStarts.assign(code.userStrings.size, false);
        for (size_t entry = 0; entry < code.userStrings.size;)
        {
            Signature length{code.userStrings.data + entry, code.userStrings.data + code.userStrings.size, m.rows};
            uint32_t bytesLong = 0;
            if (!length.Compressed(bytesLong) || size_t(length.end - length.at) < bytesLong)
                break;
            code.userStringStarts[entry] = true;
            entry = size_t(length.at - code.userStrings.data) + bytesLong;
        }
    }

    // A method body's extra sections, which follow its code 4-aligned: the
    // exception clauses' regions are runs of whole instructions of the
    // code. A protected block starts with an empty stack; a handler with
    // the exception (a filter too), a finally or fault block with nothing:
    // seeds gets those depths.
    bool CheckExceptionClauses(const Reader& f, size_t body, size_t room, size_t headerSize, size_t codeSize, uint32_t flags,
                               const std::vector<bool>& starts, const CodeFacts& code, std::vector<std::pair<uint32_t, int64_t>>& seeds,
                               const std::string& where, std::string& reason)
    {
        seeds.clear();
        size_t extra = (headerSize + codeSize + 3) & ~size_t(3);
        for (bool more = flags & 0x8; more;)
        {
            if (extra + 4 > room)
                return Fail(reason, where + " has extra sections past its section");
            const uint8_t kind = f.data[body + extra];
            const bool fat = kind & 0x40;
            const size_t size = fat ? (f.U32(body + extra) >> 8) : f.data[body + extra + 1];
            if (size < 4 || size > room - extra)
                return Fail(reason, where + " has damaged extra sections");
            if (kind & 0x01)
            {
                const size_t clauseSize = fat ? 24 : 12;
                if ((size - 4) % clauseSize != 0)
                    return Fail(reason, where + " has damaged exception clauses");
                for (size_t c = body + extra + 4; c < body + extra + size; c += clauseSize)
                {
                    const uint32_t kindOfClause = fat ? f.U32(c) : f.U16(c);
                    const size_t tryStart = fat ? f.U32(c + 4) : f.U16(c + 2);
                    const size_t tryLength = fat ? f.U32(c + 8) : f.data[c + 4];
                    const size_t handlerStart = fat ? f.U32(c + 12) : f.U16(c + 5);
                    const size_t handlerLength = fat ? f.U32(c + 16) : f.data[c + 7];
                    const uint32_t last = fat ? f.U32(c + 20) : f.U32(c + 8);
                    auto run = [&](size_t from, size_t length) {
                        return length > 0 && from < codeSize && length <= codeSize - from && starts[from] && starts[from + length];
                    };
                    bool ok = (kindOfClause == 0 || kindOfClause == 1 || kindOfClause == 2 || kindOfClause == 4) &&
                              run(tryStart, tryLength) && run(handlerStart, handlerLength);
                    if (ok && kindOfClause == 0)
                        ok = TokenFits(kTypeToken, last, code);
                    else if (ok && kindOfClause == 1)
                        ok = last < handlerStart && starts[last];
                    if (!ok)
                        return Fail(reason, where + " has a damaged exception clause");
                    seeds.push_back({uint32_t(tryStart), 0});
                    seeds.push_back({uint32_t(handlerStart), kindOfClause <= 1 ? 1 : 0});
                    if (kindOfClause == 1)
                        seeds.push_back({last, 1});
                }
            }
            extra += (size + 3) & ~size_t(3);
            more = kind & 0x80;
        }
        return true;
    }

    // Every method body in the file: its header within its section, its
    // locals, its code down to each instruction, its exception clauses and
    // the stack's depth along every path. methodCode gets where each
    // method's code lies.
    bool CheckMethodBodies(const Metadata& m, const CodeFacts& code, std::vector<std::pair<size_t, size_t>>& methodCode,
                           std::string& reason)
    {
        const Reader& f = m.image.file;
        std::vector<bool> starts;
        std::vector<Instruction> list;
        std::vector<uint32_t> targets;
        std::vector<std::pair<uint32_t, int64_t>> seeds;
        for (uint32_t r = 0; r < m.rows[kMethodDef]; ++r)
        {
            const uint32_t rva = m.t.U32(m.tableStart[kMethodDef] + size_t(r) * m.rowSize[kMethodDef]);
            if (rva == 0)
                continue;
            const std::string where = "the body of method " + std::to_string(r + 1);
            size_t body = 0, room = 0;
            if (!m.image.Map(rva, body, room))
                return Fail(reason, where + " is outside the file");
            const uint8_t format = f.data[body] & 3;
            size_t headerSize = 1, codeSize = f.data[body] >> 2;
            uint32_t flags = 0, locals = 0, maxStack = 8;
            if (format == 2)
            {
                if (headerSize + codeSize > room)
                    return Fail(reason, where + " runs past its section");
            }
            else
            {
                if (format != 3 || room < 12)
                    return Fail(reason, where + " has a damaged header");
                flags = f.U16(body);
                headerSize = size_t(flags >> 12) * 4;
                maxStack = f.U16(body + 2);
                codeSize = f.U32(body + 4);
                locals = f.U32(body + 8);
                if (headerSize < 12 || headerSize > room || codeSize > room - headerSize)
                    return Fail(reason, where + " runs past its section");
            }
            int64_t localCount = 0;
            if (locals != 0)
            {
                const uint32_t row = locals & 0xFFFFFF;
                if ((locals >> 24) != kStandAloneSig || row == 0 || row > m.rows[kStandAloneSig] || code.localCount[row - 1] < 0)
                    return Fail(reason, where + " names damaged local variables");
                localCount = code.localCount[row - 1];
            }
            if (codeSize == 0)
                return Fail(reason, where + " has no code");
            std::string why;
            if (!CheckCode(f.data + body + headerSize, codeSize, code.methodArguments[r], localCount, maxStack, code, starts, list, targets,
                           why))
                return Fail(reason, where + why);
            methodCode.push_back({body + headerSize, codeSize});
            if (!CheckExceptionClauses(f, body, room, headerSize, codeSize, flags, starts, code, seeds, where, reason))
                return false;
            if (!CheckStack(list, targets, codeSize, seeds, maxStack, code.methodShape[r].returns, code, why))
                return Fail(reason, where + why);
        }
        return true;
    }

    // What the assembly is and what it takes from the others, from an image
    // the steps above passed (every index below was checked by them).
    void ReadIdentity(const Metadata& m, std::vector<std::pair<size_t, size_t>> methodCode, AssemblyIdentity& identity)
    {
        const uint32_t* rows = m.rows;
        auto text = [&](uint32_t offset) {
            if (!m.strings.found || offset >= m.strings.size)
                return std::string();
            size_t most = 0;
            const char* from = m.StringAt(offset, most);
            return std::string(from, strnlen(from, most));
        };
        auto full = [&](uint32_t nameSpace, uint32_t name) {
            const std::string space = text(nameSpace);
            return space.empty() ? text(name) : space + "." + text(name);
        };
        auto cell = [&](int table, uint32_t row, size_t column) { return m.Cell(table, row, column); };
        identity = AssemblyIdentity();
        identity.methodCode = std::move(methodCode);
        if (rows[kAssembly] > 0)
            identity.name = text(cell(kAssembly, 0, 7));
        for (uint32_t r = 0; r < rows[kAssemblyRef]; ++r)
            identity.references.push_back({text(cell(kAssemblyRef, r, 6)), {}, {}});

        // Defined types, nested ones under their enclosing type's name.
        std::vector<uint32_t> enclosing(rows[kTypeDef] + 1, 0);
        for (uint32_t r = 0; r < rows[kNestedClass]; ++r)
        {
            const uint32_t nested = cell(kNestedClass, r, 0);
            if (nested >= 1 && nested <= rows[kTypeDef])
                enclosing[nested] = cell(kNestedClass, r, 1);
        }
        std::vector<std::string> typeName(rows[kTypeDef] + 1);
        for (uint32_t r = 1; r <= rows[kTypeDef]; ++r)
        {
            std::string name = text(cell(kTypeDef, r - 1, 1));
            uint32_t outer = r;
            int depth = 0;
            while (enclosing[outer] != 0 && enclosing[outer] <= rows[kTypeDef] && ++depth < 64)
            {
                outer = enclosing[outer];
                name = text(cell(kTypeDef, outer - 1, 1)) + "/" + name;
            }
            const std::string space = text(cell(kTypeDef, outer - 1, 2));
            typeName[r] = space.empty() ? name : space + "." + name;
            identity.types.insert(typeName[r]);
        }
        // Each type's fields and methods (the runs its row starts), under its
        // name and the names of the types here that derive from it, as the
        // runtime finds a member through its user's type and that type's
        // bases.
        if (rows[kFieldPtr] == 0 && rows[kMethodPtr] == 0)
        {
            std::vector<std::vector<std::string>> own(rows[kTypeDef] + 1);
            for (uint32_t r = 1; r <= rows[kTypeDef]; ++r)
                for (const auto& run : {std::make_pair(4, int(kField)), std::make_pair(5, int(kMethodDef))})
                {
                    const uint32_t first = cell(kTypeDef, r - 1, size_t(run.first));
                    const uint32_t end = r < rows[kTypeDef] ? cell(kTypeDef, r, size_t(run.first)) : rows[run.second] + 1;
                    for (uint32_t n = first; n < end && n <= rows[run.second]; ++n)
                        own[r].push_back(text(cell(run.second, n - 1, run.second == kField ? 1 : 3)));
                }
            for (uint32_t r = 1; r <= rows[kTypeDef]; ++r)
            {
                uint32_t base = r;
                for (int depth = 0; depth < 64 && base >= 1 && base <= rows[kTypeDef]; ++depth)
                {
                    for (const std::string& member : own[base])
                        identity.members.insert(typeName[r] + "::" + member);
                    // TypeDefOrRef: tag 0 a type of this assembly.
                    const uint32_t extends = cell(kTypeDef, base - 1, 3);
                    base = (extends & 3) == 0 ? extends >> 2 : 0;
                }
            }
        }
        // Forwarded types count as the assembly's own: it answers for them.
        for (uint32_t r = 0; r < rows[kExportedType]; ++r)
            identity.types.insert(full(cell(kExportedType, r, 3), cell(kExportedType, r, 2)));

        std::vector<std::string> refName(rows[kTypeRef]);
        std::vector<uint32_t> refAssembly(rows[kTypeRef], 0);
        // Types named in other assemblies: a nested one through its
        // enclosing type's reference, up to the assembly that scopes it.
        for (uint32_t r = 0; r < rows[kTypeRef]; ++r)
        {
            std::string name = text(cell(kTypeRef, r, 1));
            uint32_t row = r, scope = cell(kTypeRef, r, 0);
            int depth = 0;
            while ((scope & 3) == 3 && (scope >> 2) >= 1 && ++depth < 64)
            {
                row = (scope >> 2) - 1;
                name = text(cell(kTypeRef, row, 1)) + "/" + name;
                scope = cell(kTypeRef, row, 0);
            }
            const uint32_t assembly = scope >> 2;
            if ((scope & 3) != 2 || assembly < 1 || assembly > rows[kAssemblyRef])
                continue;
            const std::string space = text(cell(kTypeRef, row, 2));
            refName[r] = space.empty() ? name : space + "." + name;
            refAssembly[r] = assembly;
            identity.references[assembly - 1].types.insert(refName[r]);
        }
        // Members named through those types (MemberRefParent: tag 1 a type
        // reference).
        for (uint32_t r = 0; r < rows[kMemberRef]; ++r)
        {
            const uint32_t parent = cell(kMemberRef, r, 0), row = parent >> 3;
            if ((parent & 7) == 1 && row >= 1 && row <= rows[kTypeRef] && refAssembly[row - 1] != 0)
                identity.references[refAssembly[row - 1] - 1].members.insert(refName[row - 1] + "::" + text(cell(kMemberRef, r, 1)));
        }
    }
}

namespace
{
    // The tables by the standard's names, for the rules' refusals.
    const char* const kTableNames[kTableCount] = {
        "Module", "TypeRef", "TypeDef", "FieldPtr", "Field", "MethodPtr", "MethodDef", "ParamPtr", "Param", "InterfaceImpl",
        "MemberRef", "Constant", "CustomAttribute", "FieldMarshal", "DeclSecurity", "ClassLayout", "FieldLayout", "StandAloneSig",
        "EventMap", "EventPtr", "Event", "PropertyMap", "PropertyPtr", "Property", "MethodSemantics", "MethodImpl", "ModuleRef",
        "TypeSpec", "ImplMap", "FieldRVA", "EncLog", "EncMap", "Assembly", "AssemblyProcessor", "AssemblyOS", "AssemblyRef",
        "AssemblyRefProcessor", "AssemblyRefOS", "File", "ExportedType", "ManifestResource", "NestedClass", "GenericParam",
        "MethodSpec", "GenericParamConstraint"};

    std::string RowName(int table, uint32_t row)
    {
        return "row " + std::to_string(row + 1) + " of its " + kTableNames[table] + " table";
    }

    // Which index columns may be null (ECMA-335 II.22, each table's
    // column list). Every column that points into a table is here: an
    // index column of a table not listed is one the standard leaves no
    // room for a null in. The rows that say "runtime" are where Mono
    // assumes more than the standard: it reads a null there as row -1 or
    // takes it for a kind it "should not reach", and stops the process.
    struct NullRule
    {
        int table;
        size_t column;
        bool mayBeNull;
        const char* why; // the refusal's words for a null one
    };
    const NullRule kNullRules[] = {
        {kTypeRef, 0, true, nullptr},  // ResolutionScope: null for a type exported by another module (II.22.38)
        {kTypeDef, 3, true, nullptr},  // Extends: null for interfaces, <Module> and System.Object (II.22.37)
        {kTypeDef, 4, false, "its field list is null (II.22.37)"},
        {kTypeDef, 5, false, "its method list is null (II.22.37)"},
        {kMethodDef, 5, false, "its parameter list is null (II.22.26)"},
        {kInterfaceImpl, 0, false, "its class is null (II.22.23)"},
        {kInterfaceImpl, 1, false, "its interface is null (II.22.23)"},
        {kMemberRef, 0, false, "its class is null (II.22.25; the runtime decodes it as row -1 and asserts)"},
        {kConstant, 2, false, "its parent is null (II.22.9)"},
        {kCustomAttribute, 0, false, "its parent is null (II.22.10)"},
        {kCustomAttribute, 1, false, "its constructor is null (II.22.10; the runtime takes it for a kind it should not reach)"},
        {kFieldMarshal, 0, false, "its parent is null (II.22.17)"},
        {kDeclSecurity, 1, false, "its parent is null (II.22.11)"},
        {kClassLayout, 2, false, "its parent is null (II.22.8)"},
        {kFieldLayout, 1, false, "its field is null (II.22.16)"},
        {kEventMap, 0, false, "its parent is null (II.22.12)"},
        {kEventMap, 1, false, "its event list is null (II.22.12)"},
        {kEvent, 2, true, nullptr},    // EventType may be null (II.22.13)
        {kPropertyMap, 0, false, "its parent is null (II.22.35)"},
        {kPropertyMap, 1, false, "its property list is null (II.22.35)"},
        {kMethodSemantics, 1, false, "its method is null (II.22.28)"},
        {kMethodSemantics, 2, false, "its association is null (II.22.28)"},
        {kMethodImpl, 0, false, "its class is null (II.22.27)"},
        {kMethodImpl, 1, false, "its body is null (II.22.27)"},
        {kMethodImpl, 2, false, "its declaration is null (II.22.27)"},
        {kImplMap, 1, false, "its member is null (II.22.22)"},
        {kImplMap, 3, false, "its import scope is null (II.22.22)"},
        {kFieldRVA, 1, false, "its field is null (II.22.18)"},
        {kExportedType, 4, false, "its implementation is null (II.22.14)"},
        {kManifestResource, 3, true, nullptr}, // Implementation: null for a resource of this file (II.22.24)
        {kNestedClass, 0, false, "its nested class is null (II.22.32)"},
        {kNestedClass, 1, false, "its enclosing class is null (II.22.32)"},
        {kGenericParam, 2, false, "its owner is null (II.22.20)"},
        {kMethodSpec, 0, false, "its method is null (II.22.29)"},
        {kGenericParamConstraint, 0, false, "its owner is null (II.22.21)"},
        {kGenericParamConstraint, 1, false, "its constraint is null (II.22.21)"},
        {kFieldPtr, 0, false, "it is null"},
        {kMethodPtr, 0, false, "it is null"},
        {kParamPtr, 0, false, "it is null"},
        {kEventPtr, 0, false, "it is null"},
        {kPropertyPtr, 0, false, "it is null"},
        {kAssemblyRefProcessor, 1, true, nullptr}, // never read (II.22.7)
        {kAssemblyRefOS, 3, true, nullptr},        // never read (II.22.6)
    };

    bool CheckNullRules(const Metadata& m, std::string& reason)
    {
        // Every index column must have its rule: a column without one is a
        // missing row of this table, not a null let through by default.
        for (int i = 0; i < kTableCount; ++i)
            for (size_t c = 0; c < Schema()[size_t(i)].size(); ++c)
            {
                const ColumnKind kind = Schema()[size_t(i)][c].kind;
                if (kind != kIndex && kind != kList && kind != kCodedIndex)
                    continue;
                const NullRule* rule = nullptr;
                for (const NullRule& r : kNullRules)
                    if (r.table == i && r.column == c)
                        rule = &r;
                if (rule == nullptr)
                    return Fail(reason, std::string("the check has no rule for column ") + std::to_string(c) + " of the " + kTableNames[i] +
                                            " table");
                if (rule->mayBeNull)
                    continue;
                for (uint32_t r = 0; r < m.rows[i]; ++r)
                    if (m.Cell(i, r, c) == 0)
                        return Fail(reason, RowName(i, r) + ": " + rule->why);
            }
        return true;
    }

    // Flags that say a row elsewhere holds what they announce (II.23.1:
    // FieldAttributes, ParamAttributes, PropertyAttributes,
    // MethodAttributes): the runtime looks the row up when it sees the
    // flag and asserts that it found one.
    struct FlagRule
    {
        int table;        // whose flags
        size_t flagColumn;
        uint32_t flag;
        int holder;       // the table that must hold a row for it
        size_t keyColumn; // the holder's column naming the owner
        int coded;        // -1: a plain index into `table`; else the coded kind
        uint32_t tag;     // the owner's tag in that coded index
        const char* says; // the refusal's words
    };
    const FlagRule kFlagRules[] = {
        {kField, 0, 0x1000, kFieldMarshal, 0, kHasFieldMarshal, 0, "is flagged HasFieldMarshal with no FieldMarshal row (II.22.15)"},
        {kParam, 0, 0x2000, kFieldMarshal, 0, kHasFieldMarshal, 1,
         "is flagged HasFieldMarshal with no FieldMarshal row (II.22.33; the runtime asserts on it at a delegate's marshalling)"},
        {kField, 0, 0x8000, kConstant, 2, kHasConstant, 0, "has a default value it does not have (HasDefault, no Constant row: II.22.15)"},
        {kParam, 0, 0x1000, kConstant, 2, kHasConstant, 1, "has a default value it does not have (HasDefault, no Constant row: II.22.33)"},
        {kProperty, 0, 0x1000, kConstant, 2, kHasConstant, 2, "has a default value it does not have (HasDefault, no Constant row: II.22.34)"},
        {kField, 0, 0x0100, kFieldRVA, 1, -1, 0, "is flagged HasFieldRVA with no FieldRVA row (II.22.15)"},
        {kField, 0, 0x2000, kImplMap, 1, kMemberForwarded, 0, "is flagged PinvokeImpl with no ImplMap row (II.22.15)"},
        {kMethodDef, 2, 0x2000, kImplMap, 1, kMemberForwarded, 1, "is flagged PinvokeImpl with no ImplMap row (II.22.26)"},
    };

    bool CheckFlagRules(const Metadata& m, std::string& reason)
    {
        for (const FlagRule& rule : kFlagRules)
        {
            std::vector<bool> held(m.rows[rule.table], false);
            for (uint32_t r = 0; r < m.rows[rule.holder]; ++r)
            {
                const uint32_t value = m.Cell(rule.holder, r, rule.keyColumn);
                uint32_t row = value;
                if (rule.coded >= 0)
                {
                    const uint32_t bits = uint32_t(kCoded[rule.coded].bits);
                    if ((value & ((1u << bits) - 1)) != rule.tag)
                        continue;
                    row = value >> bits;
                }
                if (row >= 1 && row <= held.size())
                    held[row - 1] = true;
            }
            for (uint32_t r = 0; r < m.rows[rule.table]; ++r)
                if ((m.Cell(rule.table, r, rule.flagColumn) & rule.flag) != 0 && !held[r])
                    return Fail(reason, RowName(rule.table, r) + " " + rule.says);
        }
        return true;
    }

    // A blob of the heap, whole (CheckRows saw every blob a row names).
    bool BlobAt(const Metadata& m, uint32_t offset, const uint8_t*& start, const uint8_t*& end)
    {
        if (!m.blobs.found || offset >= m.blobs.size)
            return false;
        Signature length{m.meta.data + m.blobs.offset + offset, m.meta.data + m.blobs.offset + m.blobs.size, m.rows};
        uint32_t size = 0;
        if (!length.Compressed(size) || size_t(length.end - length.at) < size)
            return false;
        start = length.at;
        end = length.at + size;
        return true;
    }

    std::string StringOf(const Metadata& m, uint32_t offset)
    {
        if (!m.strings.found || offset >= m.strings.size)
            return std::string();
        size_t most = 0;
        const char* from = m.StringAt(offset, most);
        return std::string(from, strnlen(from, most));
    }

    // A custom attribute's value (II.23.3): the prolog 0x0001, the fixed
    // arguments as its constructor's parameters lay them out, the count of
    // named ones and each of them, and nothing after. Where an argument's
    // size is not known here (an enum of another assembly), the rest
    // cannot be read and is left to the probe.
    struct AttributeValue
    {
        const Metadata& m;
        const uint8_t* at;
        const uint8_t* end;
        bool unknown = false; // a size this check cannot know: stop, accepting

        bool Take(size_t n)
        {
            if (size_t(end - at) < n)
                return false;
            at += n;
            return true;
        }
        bool SerString()
        {
            if (at >= end)
                return false;
            if (*at == 0xFF)
                return Take(1);
            Signature length{at, end, m.rows};
            uint32_t size = 0;
            if (!length.Compressed(size))
                return false;
            at = length.at;
            return Take(size);
        }
        // A value of an element type (II.23.1.16) given as a byte.
        bool Element(uint8_t type)
        {
            switch (type)
            {
                case 0x02: case 0x04: case 0x05: return Take(1);
                case 0x03: case 0x06: case 0x07: return Take(2);
                case 0x08: case 0x09: case 0x0C: return Take(4);
                case 0x0A: case 0x0B: case 0x0D: return Take(8);
                case 0x0E: case 0x50: return SerString(); // string, System.Type
                default: return false;
            }
        }
        // A named argument's or a boxed value's type (FieldOrPropType,
        // II.23.3): an element type, a vector of one (0x1D, then the
        // element's), an enum by name (0x55, whose size is the enum's, not
        // known here), or a boxed object (0x51).
        struct Tag
        {
            uint8_t type = 0, element = 0;
        };
        bool TypeOf(Tag& tag)
        {
            if (at >= end)
                return false;
            tag.type = *at++;
            if (tag.type == 0x1D)
            {
                if (at >= end)
                    return false;
                tag.element = *at++;
            }
            if (tag.type == 0x55 || tag.element == 0x55)
            {
                unknown = true;
                return SerString();
            }
            return true;
        }
        bool ValueOf(const Tag& tag)
        {
            if (unknown)
                return true;
            if (tag.type == 0x51)
                return Tagged();
            if (tag.type != 0x1D)
                return Element(tag.type);
            if (!Take(4))
                return false;
            const uint32_t count = uint32_t(at[-4]) | uint32_t(at[-3]) << 8 | uint32_t(at[-2]) << 16 | uint32_t(at[-1]) << 24;
            if (count == 0xFFFFFFFF)
                return true;
            if (count > size_t(end - at))
                return false;
            for (uint32_t i = 0; i < count && !unknown; ++i)
                if (!(tag.element == 0x51 ? Tagged() : Element(tag.element)))
                    return false;
            return true;
        }
        // A boxed value: its type, then its value.
        bool Tagged()
        {
            if (++depth > 16)
                return false;
            Tag tag;
            const bool ok = TypeOf(tag) && ValueOf(tag);
            --depth;
            return ok;
        }
        int depth = 0;
        // A fixed argument of a parameter type read from the constructor's
        // signature.
        bool Fixed(Signature& type)
        {
            if (type.at >= type.end)
                return false;
            const uint8_t element = *type.at++;
            if ((element >= 0x02 && element <= 0x0E))
                return Element(element);
            if (element == 0x1C) // object: boxed
                return Tagged();
            if (element == 0x1D)
            {
                if (!Take(4))
                    return false;
                const uint32_t count = uint32_t(at[-4]) | uint32_t(at[-3]) << 8 | uint32_t(at[-2]) << 16 | uint32_t(at[-1]) << 24;
                const uint8_t* elementType = type.at;
                if (count == 0xFFFFFFFF)
                {
                    // The element type is still to be passed over.
                    Signature skip{elementType, type.end, m.rows};
                    if (!skip.Type())
                        return false;
                    type.at = skip.at;
                    return true;
                }
                if (count > size_t(end - at))
                    return false;
                for (uint32_t i = 0; i < count && !unknown; ++i)
                {
                    type.at = elementType;
                    if (!Fixed(type))
                        return false;
                }
                if (count == 0)
                {
                    Signature skip{elementType, type.end, m.rows};
                    if (!skip.Type())
                        return false;
                    type.at = skip.at;
                }
                return true;
            }
            if (element == 0x11 || element == 0x12)
            {
                uint32_t token = 0;
                if (!type.Compressed(token))
                    return false;
                const uint32_t tag = token & 3, row = token >> 2;
                if (element == 0x12 && tag == 1 && row >= 1 && row <= m.rows[kTypeRef] &&
                    StringOf(m, m.Cell(kTypeRef, row - 1, 2)) == "System" && StringOf(m, m.Cell(kTypeRef, row - 1, 1)) == "Type")
                    return SerString();
                // An enum: of this assembly, its one instance field's type.
                if (element == 0x11 && tag == 0 && row >= 1 && row <= m.rows[kTypeDef] && m.rows[kFieldPtr] == 0)
                {
                    const uint32_t first = m.Cell(kTypeDef, row - 1, 4);
                    const uint32_t last = row < m.rows[kTypeDef] ? m.Cell(kTypeDef, row, 4) : m.rows[kField] + 1;
                    for (uint32_t f = first; f < last && f <= m.rows[kField]; ++f)
                    {
                        if (m.Cell(kField, f - 1, 0) & 0x0010)
                            continue;
                        const uint8_t *s = nullptr, *e = nullptr;
                        if (BlobAt(m, m.Cell(kField, f - 1, 2), s, e) && e - s >= 2 && s[0] == 0x06)
                            return Element(s[1]);
                        return false;
                    }
                    return false;
                }
                unknown = true;
                return true;
            }
            unknown = true;
            return true;
        }
    };

    // The constructor's signature blob of an attribute row, or false when
    // the constructor is no constructor: a method of this assembly or a
    // reference to one of a type, named ".ctor" (II.22.10). Mono reads a
    // reference of another parent as a kind it should not reach.
    bool AttributeConstructor(const Metadata& m, uint32_t type, uint32_t& signature, std::string& why)
    {
        const uint32_t tag = type & 7, row = type >> 3;
        if (tag == 2 && row >= 1 && row <= m.rows[kMethodDef])
        {
            if (StringOf(m, m.Cell(kMethodDef, row - 1, 3)) != ".ctor")
                return Fail(why, "its constructor is a method that is no constructor (II.22.10)");
            signature = m.Cell(kMethodDef, row - 1, 4);
            return true;
        }
        if (tag == 3 && row >= 1 && row <= m.rows[kMemberRef])
        {
            const uint32_t parent = m.Cell(kMemberRef, row - 1, 0) & 7;
            if (parent != 0 && parent != 1 && parent != 4)
                return Fail(why, "its constructor is a member of no type (II.22.10; the runtime takes it for a kind it should not reach)");
            if (StringOf(m, m.Cell(kMemberRef, row - 1, 1)) != ".ctor")
                return Fail(why, "its constructor is a member that is no constructor (II.22.10)");
            signature = m.Cell(kMemberRef, row - 1, 2);
            return true;
        }
        return Fail(why, "its constructor is damaged (II.22.10)");
    }

    bool CheckAttributeValues(const Metadata& m, std::string& reason)
    {
        for (uint32_t r = 0; r < m.rows[kCustomAttribute]; ++r)
        {
            std::string why;
            uint32_t constructor = 0;
            if (!AttributeConstructor(m, m.Cell(kCustomAttribute, r, 1), constructor, why))
                return Fail(reason, RowName(kCustomAttribute, r) + ": " + why);
            const uint8_t *sigStart = nullptr, *sigEnd = nullptr, *start = nullptr, *end = nullptr;
            if (!BlobAt(m, constructor, sigStart, sigEnd))
                return Fail(reason, RowName(kCustomAttribute, r) + ": its constructor's signature is damaged (II.22.10)");
            const uint32_t value = m.Cell(kCustomAttribute, r, 2);
            if (!BlobAt(m, value, start, end))
                return Fail(reason, RowName(kCustomAttribute, r) + ": its value is damaged (II.23.3)");
            // A row may carry no value (the blob index 0, or an empty blob):
            // the runtime then calls the constructor without arguments.
            if (start == end)
                continue;
            AttributeValue reader{m, start, end};
            if (end - start < 2 || start[0] != 0x01 || start[1] != 0x00)
                return Fail(reason, RowName(kCustomAttribute, r) + ": its value does not start with the prolog 0x0001 (II.23.3; the runtime asserts on it)");
            reader.at += 2;
            Signature ctor{sigStart, sigEnd, m.rows};
            uint32_t count = 0, generic = 0;
            const uint8_t convention = ctor.at < ctor.end ? *ctor.at++ : 0xFF;
            if (convention == 0xFF || ((convention & 0x10) && !ctor.Compressed(generic)) || !ctor.Compressed(count) || ctor.at >= ctor.end ||
                *ctor.at++ != 0x01)
                return Fail(reason, RowName(kCustomAttribute, r) + ": its constructor's signature is no constructor's (II.23.3)");
            bool ok = true;
            for (uint32_t i = 0; ok && i < count && !reader.unknown; ++i)
                ok = reader.Fixed(ctor);
            if (ok && !reader.unknown)
            {
                ok = reader.Take(2);
                const uint32_t named = ok ? uint32_t(reader.at[-2] | reader.at[-1] << 8) : 0;
                // Each: a field (0x53) or a property (0x54), its type, its
                // name, its value.
                for (uint32_t i = 0; ok && i < named && !reader.unknown; ++i)
                {
                    AttributeValue::Tag tag;
                    ok = reader.at < reader.end && (*reader.at == 0x53 || *reader.at == 0x54);
                    if (ok)
                        ++reader.at;
                    ok = ok && reader.TypeOf(tag) && reader.SerString() && reader.ValueOf(tag);
                }
                if (ok && !reader.unknown && reader.at != reader.end)
                    ok = false;
            }
            if (!ok)
                return Fail(reason, RowName(kCustomAttribute, r) + ": its value does not read as its constructor's arguments (II.23.3)");
        }
        return true;
    }

    // A marshalling descriptor (II.23.4), read as the runtime reads one:
    // a native type it knows, and the counts and strings that type takes.
    bool CheckMarshalling(const Metadata& m, std::string& reason)
    {
        for (uint32_t r = 0; r < m.rows[kFieldMarshal]; ++r)
        {
            const uint8_t *at = nullptr, *end = nullptr;
            if (!BlobAt(m, m.Cell(kFieldMarshal, r, 1), at, end) || at == end)
                return Fail(reason, RowName(kFieldMarshal, r) + ": its descriptor is missing (II.22.17)");
            Signature s{at, end, m.rows};
            const uint8_t native = *s.at++;
            uint32_t value = 0;
            bool ok = true;
            switch (native)
            {
                case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0B:
                case 0x0C: case 0x0F: case 0x13: case 0x14: case 0x15: case 0x16: case 0x19: case 0x1A: case 0x1B: case 0x1C:
                case 0x1F: case 0x20: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x28: case 0x2B: case 0x2D: case 0x30:
                    break;
                case 0x17: case 0x1E: // by-value string and array: their size
                    ok = s.Compressed(value);
                    if (ok && native == 0x1E && s.at < s.end)
                        ++s.at; // the element's type
                    break;
                case 0x1D: // safe array: its element's variant type, if any
                    if (s.at < s.end)
                        ok = s.Compressed(value);
                    break;
                case 0x2A: // array: element type, then parameter, count, flags (each optional)
                    if (s.at < s.end)
                        ++s.at;
                    for (int i = 0; ok && i < 3 && s.at < s.end; ++i)
                        ok = s.Compressed(value);
                    break;
                case 0x2C: // custom: four strings, each a compressed length and its bytes
                    for (int i = 0; ok && i < 4; ++i)
                    {
                        ok = s.Compressed(value) && size_t(s.end - s.at) >= value;
                        if (ok)
                            s.at += value;
                    }
                    break;
                default:
                    ok = false;
            }
            if (!ok)
                return Fail(reason, RowName(kFieldMarshal, r) + ": its descriptor is damaged (II.23.4)");
        }
        return true;
    }

    // A generic method's signature counts its own generic parameters
    // (II.23.2.1), and a method that has some is a generic one: the
    // runtime sizes the one by the other.
    bool CheckGenericCounts(const Metadata& m, std::string& reason)
    {
        std::vector<uint32_t> owned(m.rows[kMethodDef], 0);
        for (uint32_t r = 0; r < m.rows[kGenericParam]; ++r)
        {
            const uint32_t owner = m.Cell(kGenericParam, r, 2), row = owner >> 1;
            if ((owner & 1) == 1 && row >= 1 && row <= owned.size())
                ++owned[row - 1];
        }
        for (uint32_t r = 0; r < m.rows[kMethodDef]; ++r)
        {
            const uint8_t *at = nullptr, *end = nullptr;
            if (!BlobAt(m, m.Cell(kMethodDef, r, 4), at, end) || at == end)
                continue;
            Signature s{at + 1, end, m.rows};
            uint32_t count = 0;
            if ((at[0] & 0x10) && !s.Compressed(count))
                continue;
            if (count != owned[r])
                return Fail(reason, RowName(kMethodDef, r) + ": its signature names " + std::to_string(count) + " generic parameters and it has " +
                                        std::to_string(owned[r]) + " (II.23.2.1)");
        }
        return true;
    }
}

bool CheckAssemblyImage(const std::string& bytes, std::string& reason, AssemblyIdentity* identity)
{
    Metadata m;
    m.image.file = Reader{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    CodeFacts code;
    std::vector<std::pair<size_t, size_t>> methodCode;
    if (!ReadHeaders(m, reason) || !ReadStreams(m, reason) || !LayOutTables(m, reason) || !CheckRows(m, code, reason) ||
        !CheckKeyOrder(m, reason) || !CheckDefaults(m, reason) || !CheckNullRules(m, reason) || !CheckFlagRules(m, reason) ||
        !CheckAttributeValues(m, reason) || !CheckMarshalling(m, reason) || !CheckGenericCounts(m, reason))
        return false;
    MarkUserStrings(m, code);
    if (!CheckMethodBodies(m, code, methodCode, reason))
        return false;
    if (identity != nullptr)
        ReadIdentity(m, std::move(methodCode), *identity);
    return true;
}

bool ReadAssemblyLayout(const std::string& bytes, AssemblyLayout& layout)
{
    Metadata m;
    m.image.file = Reader{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    std::string reason;
    if (!ReadHeaders(m, reason) || !ReadStreams(m, reason) || !LayOutTables(m, reason))
        return false;
    const size_t meta = size_t(m.meta.data - m.image.file.data);
    layout = AssemblyLayout();
    layout.tablesStream = meta + m.tables.offset;
    layout.tablesSize = m.tables.size;
    layout.strings = meta + m.strings.offset;
    layout.stringsSize = m.strings.found ? m.strings.size : 0;
    layout.blobs = meta + m.blobs.offset;
    layout.blobsSize = m.blobs.found ? m.blobs.size : 0;
    for (int i = 0; i < kTableCount; ++i)
    {
        AssemblyLayout::Table table;
        table.start = layout.tablesStream + m.tableStart[i];
        table.rowSize = m.rowSize[i];
        table.rows = m.rows[i];
        size_t at = 0;
        for (const Column& c : Schema()[size_t(i)])
        {
            table.columns.push_back({at, m.ColumnSize(c)});
            at += m.ColumnSize(c);
        }
        layout.tables.push_back(table);
    }
    return true;
}

namespace
{
    bool SameName(const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }
}

bool CheckAssemblyIsNamed(const AssemblyIdentity& assembly, const std::string& name, std::string& reason)
{
    // The runtime finds assemblies by name regardless of case, as the
    // file systems the scripts were first built on did.
    if (SameName(assembly.name, name))
        return true;
    reason = assembly.name.empty() ? "it is a module, not the assembly " + name
                                   : "it is the assembly " + assembly.name + ", not " + name;
    return false;
}

bool CheckAssemblyServes(const AssemblyIdentity& user, const AssemblyIdentity& used, std::string& reason)
{
    for (const AssemblyIdentity::Reference& reference : user.references)
    {
        if (!SameName(reference.name, used.name))
            continue;
        for (const std::string& type : reference.types)
            if (used.types.count(type) == 0)
            {
                reason = "it has no type " + type + " that " + (user.name.empty() ? std::string("its user") : user.name) + " uses";
                return false;
            }
        // Only where its members are known (an assembly whose tables keep
        // their rows in order).
        if (used.members.empty())
            continue;
        for (const std::string& member : reference.members)
            if (used.members.count(member) == 0)
            {
                reason = "it has no member " + member + " that " + (user.name.empty() ? std::string("its user") : user.name) + " uses";
                return false;
            }
    }
    return true;
}
