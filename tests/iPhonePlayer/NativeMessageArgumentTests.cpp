// Message arguments made managed, in the real runtime.
#include "PlatformDependent/iPhonePlayer/NativeMessageQueue.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/ScriptingUtility.h"

#include <gtest/gtest.h>

namespace
{
    // Brings the managed runtime up before the first test of the program. The assertion is fatal,
    // so if the start fails googletest runs no tests at all, and nothing below calls into a
    // runtime that isn't there. AddGlobalTestEnvironment takes ownership of the object made with
    // new.
    struct Runtime : ::testing::Environment
    {
        void SetUp() override { ASSERT_TRUE(InitializeScriptingRuntime({}, "")); }
    };
    ::testing::Environment* const gRuntime = ::testing::AddGlobalTestEnvironment(new Runtime);

    // Builds from the inside out, one one-element array per level: Nested(0) is the plain string,
    // Nested(2) is [["bottom"]].
    MessageArgument Nested(int levels)
    {
        MessageArgument a;
        a.SetString("bottom");
        for (int i = 0; i < levels; ++i)
        {
            MessageArgument outer;
            outer.kind = MessageArgument::kArray;
            // The array takes a copy of the value so far, so a can then be overwritten with the
            // new outer level.
            outer.array.push_back(a);
            a = outer;
        }
        return a;
    }
}

TEST(NativeMessageArgument, KindsBecomeManagedValues)
{
    MessageArgument i;
    i.kind = MessageArgument::kInt;
    i.intValue = -7;
    MonoObject* boxedInt = MessageArgumentToScriptingObject(i);
    ASSERT_NE(nullptr, boxedInt);
    EXPECT_EQ(mono_get_int32_class(), mono_object_get_class(boxedInt));
    // mono_object_unbox gives a bare pointer into the object and knows nothing of the type read
    // through it, which is why the class is compared first.
    EXPECT_EQ(-7, *static_cast<int*>(mono_object_unbox(boxedInt)));

    MessageArgument f;
    f.kind = MessageArgument::kFloat;
    f.floatValue = 2.5f;
    MonoObject* boxedFloat = MessageArgumentToScriptingObject(f);
    ASSERT_NE(nullptr, boxedFloat);
    // 2.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(2.5f, *static_cast<float*>(mono_object_unbox(boxedFloat)));

    MessageArgument s;
    s.SetString(nullptr);
    MonoObject* empty = MessageArgumentToScriptingObject(s);
    ASSERT_NE(nullptr, empty); // a null argument arrives as the empty string
    EXPECT_EQ("", MonoStringToStdString(reinterpret_cast<MonoString*>(empty)));
    // Reusing the argument shows that a second SetString replaces the first text. The accented
    // letter lies outside ASCII, so the round trip depends on the encoding being converted both
    // ways.
    s.SetString("héllo");
    EXPECT_EQ("héllo", MonoStringToStdString(reinterpret_cast<MonoString*>(MessageArgumentToScriptingObject(s))));

    MessageArgument none;
    EXPECT_EQ(nullptr, MessageArgumentToScriptingObject(none));
    // A kind the conversion doesn't know gives null, just as the default argument does.
    none.kind = 9;
    EXPECT_EQ(nullptr, MessageArgumentToScriptingObject(none));
}

TEST(NativeMessageArgument, ArraysNestedPastTenLevelsEndInNull)
{
    MessageArgument pair;
    pair.kind = MessageArgument::kArray;
    // A string beside an int: the two share no narrower type, so the managed array has to be one
    // of plain objects.
    pair.array.resize(2);
    pair.array[0].SetString("a");
    pair.array[1].kind = MessageArgument::kInt;
    pair.array[1].intValue = 3;
    MonoArray* converted = reinterpret_cast<MonoArray*>(MessageArgumentToScriptingObject(pair));
    ASSERT_NE(nullptr, converted);
    EXPECT_EQ(mono_get_object_class(), mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(converted))));
    // A fatal check, because the element read below needs the array to have its length.
    ASSERT_EQ(2u, mono_array_length(converted));
    EXPECT_EQ("a", MonoStringToStdString(mono_array_get(converted, MonoString*, 0)));

    // Ten levels: the innermost value (the eleventh conversion) is null;
    // nine: it is still the string.
    for (int levels : {9, 10})
    {
        MonoObject* o = MessageArgumentToScriptingObject(Nested(levels));
        // Each step opens one array. With 9 levels the ninth step yields the string; with 10 the
        // tenth array still exists, but its element is null. The assertion comes before the read,
        // so a conversion that stops too early is reported with its level and not dereferenced.
        for (int level = 0; level < levels; ++level)
        {
            ASSERT_NE(nullptr, o) << levels << " " << level;
            o = mono_array_get(reinterpret_cast<MonoArray*>(o), MonoObject*, 0);
        }
        if (levels == 9)
            EXPECT_NE(nullptr, o);
        else
            EXPECT_EQ(nullptr, o);
    }
    // The counter unwinds: a plain value converts again.
    MessageArgument i;
    i.kind = MessageArgument::kInt;
    EXPECT_NE(nullptr, MessageArgumentToScriptingObject(i));
}
