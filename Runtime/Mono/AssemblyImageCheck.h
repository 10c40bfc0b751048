#pragma once
// Whether the bytes of an assembly hold together before the managed runtime
// is given them: the runtime trusts an image's metadata and stops the
// process (an assertion, or a fault in code it compiled) at the first index
// past the end of a table or a heap, which one damaged byte of a script
// assembly is enough for. Checked here: the file's headers, the metadata's
// streams, every table's extent and every index its rows hold (heaps,
// tables, coded indexes), blob lengths, and every method body down to its
// instructions (each token, argument, local and branch target, and the
// exception clauses). And whether an assembly is the one it is taken for:
// a whole, valid assembly of another name, or one without the types that
// its users name in it, is the wrong file under a right name.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What an assembly is and what it takes from the others: its own name,
// the types it defines (and forwards), and, for each assembly it
// references, that assembly's name and the types named in it. A type's
// name is "Namespace.Name", a nested one "Namespace.Outer/Inner".
struct AssemblyIdentity
{
    struct Reference
    {
        std::string name;
        std::set<std::string> types;
        // The methods and fields named in it, as "Type::name".
        std::set<std::string> members;
    };
    std::string name;
    std::set<std::string> types;
    // Its methods and fields, as "Type::name", each type's under the names
    // of the types of this assembly that derive from it too.
    std::set<std::string> members;
    std::vector<Reference> references;
    // Where each method's code lies in the file: (offset, size).
    std::vector<std::pair<size_t, size_t>> methodCode;
};

// False, with what is wrong, when the image would not hold together. When
// it does and identity is given, identity is filled in.
bool CheckAssemblyImage(const std::string& bytes, std::string& reason, AssemblyIdentity* identity = nullptr);

// False, with what is wrong, when an assembly read from a file is not the
// one the file's name (without ".dll") names.
bool CheckAssemblyIsNamed(const AssemblyIdentity& assembly, const std::string& name, std::string& reason);

// False, with what is wrong, when an assembly lacks a type its user names
// in it, or a method or field (by name) of one of its types.
bool CheckAssemblyServes(const AssemblyIdentity& user, const AssemblyIdentity& used, std::string& reason);


// Where an image's metadata lies in its file, for tools and tests that
// change one column of one row: each table (by its number in the standard,
// ECMA-335 II.22) with the file offset of its first row, its row size, its
// row count and each column's offset in a row and size; the heaps' offsets
// and sizes. False when the image's headers do not lead to its tables.
struct AssemblyLayout
{
    struct Table
    {
        size_t start = 0, rowSize = 0;
        uint32_t rows = 0;
        std::vector<std::pair<size_t, size_t>> columns; // (offset in the row, size)
    };
    std::vector<Table> tables;
    size_t strings = 0, stringsSize = 0, blobs = 0, blobsSize = 0, tablesStream = 0, tablesSize = 0;
};
bool ReadAssemblyLayout(const std::string& bytes, AssemblyLayout& layout);
