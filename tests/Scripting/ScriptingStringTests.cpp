#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(ScriptingStrings, TemporaryUTF8Text)
{
    EXPECT_STREQ(ScriptingStringToTemporaryUTF8(nullptr).c_str(), "");
    EXPECT_STREQ(ScriptingStringToTemporaryUTF8(CreateScriptingString("Fire1")).c_str(), "Fire1");
    EXPECT_STREQ(ScriptingStringToTemporaryUTF8(CreateScriptingString("\xc3\xa9t\xc3\xa9")).c_str(), "\xc3\xa9t\xc3\xa9");
    // Short texts are copied four characters at a time: a character past
    // ASCII, or a NUL, at every place of a group and in the tail, and the
    // lengths around the inline buffer's.
    const std::string ascii = "OnBenchValue";
    for (size_t at = 0; at < ascii.size(); ++at)
    {
        const std::string wide = ascii.substr(0, at) + "\xc3\xa9" + ascii.substr(at + 1);
        EXPECT_EQ(std::string(ScriptingStringToTemporaryUTF8(CreateScriptingString(wide.c_str())).c_str()), wide) << at;
        std::u16string withNul(ascii.begin(), ascii.end());
        withNul[at] = 0;
        MonoString* nul = mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(withNul.data()), int(withNul.size()));
        EXPECT_EQ(std::string(ScriptingStringToTemporaryUTF8(nul).c_str()), ascii.substr(0, at)) << at;
    }
    for (size_t length : {0, 1, 3, 4, 5, 8, 62, 63, 64, 65})
    {
        const std::string text(length, 'x');
        EXPECT_EQ(std::string(ScriptingStringToTemporaryUTF8(CreateScriptingString(text.c_str())).c_str()), text) << length;
    }
}

TEST(ScriptingArrays, ReadInPlaceAndArraysOfWrappers)
{
    const float values[2] = {1.5f, -2.0f};
    MonoArray* array = CreateScriptingArray(values, 2, mono_get_single_class());
    float* data = GetScriptingArrayStart<float>(array);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[1], -2.0f);
    data[0] = 3.0f; // the storage itself, not a copy
    EXPECT_EQ(mono_array_get(array, float, 0), 3.0f);
    EXPECT_EQ(GetScriptingArrayStart<float>(nullptr), nullptr);

    Object* object = Object::CreateObjectFromClassID(Object::StringToClassID("TextAsset"), 0, nullptr, kCreateLocked);
    Object* objects[2] = {object, nullptr};
    MonoClass* objectClass = mono_class_from_name(EngineImage(), "VexelEngine", "Object");
    MonoArray* wrappers = CreateScriptingArrayOfObjects(objects, 2, objectClass);
    ASSERT_EQ(GetScriptingArrayLength(wrappers), 2);
    EXPECT_EQ(mono_array_get(wrappers, MonoObject*, 0), GetOrCreateScriptingObject(object));
    EXPECT_EQ(mono_array_get(wrappers, MonoObject*, 1), nullptr);
    EXPECT_EQ(mono_object_get_class(reinterpret_cast<MonoObject*>(wrappers)), mono_array_class_get(objectClass, 1));
    DestroySingleObject(object);
}

// Short ASCII names go through the stack buffer, the rest through the
// runtime's converter: both give the property the engine knows by that name.
TEST(ScriptingStrings, PropertyNamesAcrossTheStackBufferBoundary)
{
    const std::string cases[] = {
        "_MainTex",
        std::string(255, 'p'),           // the longest the buffer takes
        std::string(256, 'q'),           // one past it
        std::string(254, 'r') + "\xc3\xa9", // short, but not ASCII
        "",
    };
    for (const std::string& text : cases)
    {
        FastPropertyName name = PropertyNameFromScriptingString(CreateScriptingStringFromStdString(text));
        EXPECT_EQ(name.index, FastPropertyName(text.c_str()).index) << text.size();
        EXPECT_EQ(std::string(name.GetName()), text);
    }
    EXPECT_EQ(PropertyNameFromScriptingString(nullptr).index, FastPropertyName("").index);
}
