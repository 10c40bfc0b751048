/*
 * Checks that the native table of internal calls and the extern methods of the engine assembly
 * agree. A scan of the assembly's method metadata builds a map keyed by full method name. One test
 * compares those names with the table in both directions; the other asks the runtime which
 * function each method resolves to and compares the pointers. The second depends on the table
 * having been registered with the runtime beforehand.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Scripting/InternalCalls.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    // Every method of the engine assembly that is declared extern and bound
    // by name to a native function.
    std::map<std::string, MonoMethod*> ManagedInternalCalls()
    {
        std::map<std::string, MonoMethod*> calls;
        MonoImage* image = EngineImage();
        const int rows = mono_image_get_table_rows(image, MONO_TABLE_METHOD);
        for (int i = 0; i < rows; i++)
        {
            // Rows count from one in a metadata token, so index 0 becomes token 0x06000001. Using
            // i alone would ask for the invalid row 0 and miss the last method.
            MonoMethod* method = mono_get_method(image, MONO_TOKEN_METHOD_DEF | (i + 1), nullptr);
            if (method == nullptr)
                continue;
            uint32_t implementationFlags = 0;
            mono_method_get_flags(method, &implementationFlags);
            if ((implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
                continue;
            MonoClass* klass = mono_method_get_class(method);
            // The key has the form Namespace.Class::Method without a signature, so overloads would
            // share one key and the last one read would stay.
            std::string name = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) + "::" + mono_method_get_name(method);
            calls[name] = method;
        }
        return calls;
    }
}

TEST(InternalCallTable, MatchesTheEngineAssemblyInBothDirections)
{
    std::map<std::string, MonoMethod*> managed = ManagedInternalCalls();
    // With an empty map the loop over the managed names would pass without checking anything.
    ASSERT_FALSE(managed.empty());

    size_t count = 0;
    const InternalCallEntry* table = GetInternalCallTable(count);
    std::set<std::string> registered;
    for (size_t i = 0; i < count; i++)
    {
        EXPECT_TRUE(registered.insert(table[i].name).second) << "registered twice: " << table[i].name;
        EXPECT_NE(table[i].function, nullptr) << table[i].name;
        EXPECT_EQ(std::string(table[i].name).rfind("VexelEngine.", 0), 0u) << table[i].name;
    }

    for (const auto& call : managed)
        EXPECT_TRUE(registered.count(call.first)) << "extern without registration: " << call.first;
    for (const std::string& name : registered)
        EXPECT_TRUE(managed.count(name)) << "registration without managed declaration: " << name;
}

TEST(InternalCallTable, RuntimeResolvesEveryManagedExtern)
{
    size_t count = 0;
    const InternalCallEntry* table = GetInternalCallTable(count);
    std::map<std::string, const void*> functions;
    for (size_t i = 0; i < count; i++)
        functions[table[i].name] = table[i].function;
    for (const auto& call : ManagedInternalCalls())
    {
        void* bound = mono_lookup_internal_call(call.second);
        EXPECT_NE(bound, nullptr) << call.first;
        // For a name the table lacks, operator[] inserts a null pointer, so a method bound to some
        // other function fails here.
        EXPECT_EQ(bound, functions[call.first]) << call.first;
    }
}
