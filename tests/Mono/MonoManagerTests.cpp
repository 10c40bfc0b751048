/*
 * Checks the manager once its assemblies are loaded: which slots hold an image, and how file
 * names, images and class names lead to one another. Both tests only read the manager that
 * GetMonoManager returns, so loading must have happened before they run. Slot numbers are
 * positions in the name list, where the empty name in the middle keeps its place.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/Mono/MonoManager.h"

#include <gtest/gtest.h>

TEST(MonoManager, ReadManagerLoadsTheListedAssemblies)
{
    MonoManager& manager = GetMonoManager();
    EXPECT_EQ(manager.GetAssemblyNames(), (std::vector<std::string>{"VexelEngine.dll", "", "Assembly-TestScripts.dll"}));
    ASSERT_EQ(manager.GetImageCount(), 3);
    EXPECT_NE(manager.GetImage(MonoManager::kEngineAssembly), nullptr);
    EXPECT_EQ(manager.GetImage(MonoManager::kUnusedAssembly), nullptr);
    EXPECT_NE(manager.GetImage(MonoManager::kFirstScriptAssembly), nullptr);
    EXPECT_EQ(GetCommonScriptingClassesPtr(), &manager.GetCommonClasses());
    EXPECT_EQ(GetEngineScriptingImage(), manager.GetImage(MonoManager::kEngineAssembly));
}

TEST(MonoManager, AssemblyAndClassLookups)
{
    MonoManager& manager = GetMonoManager();
    EXPECT_EQ(manager.GetAssemblyIndexFromName("Assembly-TestScripts.dll"), 2);
    EXPECT_EQ(manager.GetAssemblyIndexFromName("Missing.dll"), -1);
    EXPECT_EQ(manager.GetAssemblyIndexFromImage(TestScriptsImage()), 2);
    // A null image finds slot 1, whose image is null, and not -1: a found index does not prove
    // that an image is loaded.
    EXPECT_EQ(manager.GetAssemblyIndexFromImage(nullptr), 1);
    EXPECT_EQ(manager.GetAssemblyPath(2), "Managed/Assembly-TestScripts.dll");

    MonoClass* target = manager.FindClassInAssemblies("VexelTests", "Target");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(manager.FindClassInAssemblies("VexelEngine", "StackTraceUtility"), mono_class_from_name(EngineImage(), "VexelEngine", "StackTraceUtility"));
    EXPECT_EQ(manager.FindClassInAssemblies("VexelTests", "Missing"), nullptr);

    EXPECT_EQ(manager.GetScriptClass("Target", "VexelTests", "Assembly-TestScripts.dll"), target);
    // Not a listed file name: a full assembly name of a loaded assembly.
    EXPECT_EQ(manager.GetScriptClass("Target", "VexelTests", "Assembly-TestScripts, Version=0.0.0.0"), target);
    // Target exists in a loaded assembly, yet an unknown assembly name gives null: the lookup does
    // not fall back to the other assemblies.
    EXPECT_EQ(manager.GetScriptClass("Target", "VexelTests", "NotLoaded"), nullptr);
    EXPECT_EQ(manager.GetScriptClass("Missing", "VexelTests", "Assembly-TestScripts.dll"), nullptr);
}
