#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <gtest/gtest.h>

TEST(ScriptingStrings, InvalidUTF8GivesAnEmptyStringNeverNull)
{
    const char* const invalid[] = {
        "\xff\xfe",         // bytes that never occur
        "ab\xc0\xaf",       // overlong "/"
        "\xe2\x82",         // cut multi-byte sequence
        "\xed\xa0\x80",     // surrogate
        "\xf4\x90\x80\x80", // above U+10FFFF
    };
    for (const char* text : invalid)
    {
        MonoString* string = CreateScriptingString(text);
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(mono_string_length(string), 0);
    }
    EXPECT_EQ(mono_string_length(CreateScriptingString(nullptr)), 0);
}

TEST(ScriptingStrings, RoundTripsAcrossTheShortASCIIBoundary)
{
    const std::string cases[] = {
        "",
        "h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80", // two-, three- and four-byte sequences
        std::string(256, 'a'),                       // narrowed directly
        std::string(257, 'b'),                       // through the runtime's converter
        std::string(255, 'c') + "\xc3\xa9",          // 256 units, one of them not ASCII
    };
    for (const std::string& text : cases)
    {
        MonoString* string = CreateScriptingStringFromStdString(text);
        EXPECT_EQ(MonoStringToStdString(string), text);
    }
    EXPECT_EQ(mono_string_length(CreateScriptingStringFromStdString(std::string(257, 'b'))), 257);
    EXPECT_EQ(MonoStringToStdString(nullptr), "");
}

TEST(ScriptingArrays, CopiesElementsOrMakesAnEmptyArray)
{
    const int values[3] = {7, -1, 42};
    MonoArray* array = CreateScriptingArray(values, 3, mono_get_int32_class());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(GetScriptingArrayLength(array), 3);
    EXPECT_EQ(mono_array_get(array, int, 0), 7);
    EXPECT_EQ(mono_array_get(array, int, 1), -1);
    EXPECT_EQ(mono_array_get(array, int, 2), 42);

    MonoArray* empty = CreateScriptingArray(nullptr, 5, mono_get_int32_class());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetScriptingArrayLength(empty), 0);
}
