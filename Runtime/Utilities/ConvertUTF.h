#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// UTF-8 to UTF-16 after the Unicode Consortium's reference converter.
// Text meshes and GUI texts lay out UTF-16 code units; engine strings are UTF-8.

typedef uint16_t UTF16;
typedef uint8_t UTF8;

enum ConversionResult
{
    conversionOK = 0,
    sourceExhausted = 1, // the input ends inside a sequence
    targetExhausted = 2,
    sourceIllegal = 3
};

enum ConversionFlags
{
    strictConversion = 0,
    lenientConversion = 1
};

// Converts whole sequences from *sourceStart up to sourceEnd. On return both
// positions point just past what was consumed and produced. A single unit is
// written without a target check: the caller's target must have room for one
// unit per remaining input byte.
ConversionResult ConvertUTF8toUTF16Core(const UTF8** sourceStart, const UTF8* sourceEnd, UTF16** targetStart,
                                        UTF16* targetEnd, ConversionFlags flags);

// Lenient conversion into `target`, which holds at least `byteCount` units.
// An illegal sequence anywhere gives false and a unit count of 0; a sequence cut
// off at the end of the input is dropped and the rest kept.
bool ConvertUTF8toUTF16(const char* source, int byteCount, UTF16* target, int& unitCount);

// As above for a whole string; `out` is empty after a failure.
bool ConvertUTF8ToUTF16String(const std::string& source, std::vector<UTF16>& out);
