#pragma once
// Whether the bytes of an assembly hold together before the managed runtime
// is given them: the runtime trusts an image's metadata and stops the
// process (an assertion) at the first index past the end of a table or a
// heap, which one damaged byte of a script assembly is enough for. Checked
// here: the file's headers, the metadata's streams, every table's extent
// and every index its rows hold (heaps, tables, coded indexes), blob
// lengths, and that every method body lies in the file.
#include <string>

// False, with what is wrong, when the image would not hold together.
bool CheckAssemblyImage(const std::string& bytes, std::string& reason);
