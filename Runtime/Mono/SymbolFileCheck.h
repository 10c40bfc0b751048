#pragma once
// Whether a script assembly's symbol file (the compiler's ".mdb" beside it)
// can be handed to the managed runtime's symbol reader. The reader trusts
// the file: it divides by the line table's line range, indexes the source,
// method and compile-unit tables by the offsets and counts of the header
// and by the file numbers of the line tables, and walks every line table,
// string and variable-length list by the lengths in it, so one damaged byte
// ends the process at the first stack trace (or loses the trace's text).
// This is the file's layout as this engine knows it, the one place that
// says what a sound symbol file is: every field the reader goes by is
// checked here, whatever the data folder's record says of the bytes (the
// record says which bytes the build saw, not that they are sound).
#include <string>

// The length of a module identifier (a GUID), which the symbol file must
// share with its assembly.
constexpr size_t kSymbolFileModuleIDSize = 16;

// False, with what is wrong, when `bytes` are not a whole symbol file of the
// module whose identifier is `moduleID` (kSymbolFileModuleIDSize bytes, as
// the assembly's metadata holds it).
bool CheckSymbolFile(const std::string& bytes, const unsigned char* moduleID, std::string& reason);
