#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Allocator/BlockArena.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "tests/Misc/GameObjectUtilityTestSupport.h"
#include "tests/Support/NoDescriptorLeft.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>

inline namespace resource_manager_tests
{
struct BuiltinResources : ::testing::Test
{
    std::string folder;
    void SetUp() override
    {
        StartEngineForComponentTests();
        char path[] = "/tmp/vexel-builtins-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(path));
        folder = path;
        InitPersistentManager();
        const std::string file = AppendPathName(folder, "vexel default resources");
        GetPersistentManager()->SetPathRemap(kBuiltinResourcesPath, file);

        // A font, a material and a texture under one name; no sphere mesh.
        Object* font = Object::CreateObjectFromClassID(ClassID_Font, 0, nullptr, kCreateLocked);
        Object* fontMaterial = Object::CreateObjectFromClassID(ClassID_Material, 0, nullptr, kCreateLocked);
        Object* diffuse = Object::CreateObjectFromClassID(ClassID_Material, 0, nullptr, kCreateLocked);
        Object* halo = Object::CreateObjectFromClassID(ClassID_Shader, 0, nullptr, kCreateLocked);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(10102, *font));
        ASSERT_TRUE(writer.AddObject(10100, *fontMaterial));
        ASSERT_TRUE(writer.AddObject(10302, *diffuse));
        ASSERT_TRUE(writer.AddObject(105, *halo));
        ASSERT_TRUE(writer.WriteToFile(file));
        for (Object* o : {font, fontMaterial, diffuse, halo})
            DestroySingleObject(o);
        GetBuiltinResourceManager().InitializeResources();
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        DeleteFileOrDirectory(folder);
    }
};
} // namespace

TEST_F(BuiltinResources, TheTableIsSortedByNameThenClass)
{
    const std::vector<BuiltinResourceManager::Resource>& resources = GetBuiltinResourceManager().GetResources();
    ASSERT_EQ(110u, resources.size());
    for (size_t i = 1; i < resources.size(); ++i)
    {
        int order = std::string(resources[i - 1].name).compare(resources[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && resources[i - 1].classID < resources[i].classID)) << resources[i].name;
    }
    for (const BuiltinResourceManager::Resource& resource : resources)
        EXPECT_NE(-1, resource.classID) << resource.name;
}

TEST_F(BuiltinResources, ResourcesResolveByNameAndClass)
{
    LineLog log;
    Object* font = GetBuiltinFont("Arial.ttf");
    Object* material = GetBuiltinMaterial("Arial.ttf");
    ASSERT_NE(nullptr, font);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(ClassID_Font, font->GetClassID());
    EXPECT_EQ(ClassID_Material, material->GetClassID());
    EXPECT_EQ(font, GetBuiltinFont("Arial.ttf"));
    EXPECT_NE(nullptr, GetBuiltinShader("Internal-Halo.shader"));
    EXPECT_NE(nullptr, GetBuiltinMaterial("Default-Diffuse.mat"));
    // Everything read from the file gets the four hide flags.
    EXPECT_EQ(15, font->GetHideFlags());

    // Names are case-sensitive; a pair not in the table is no error.
    EXPECT_EQ(nullptr, GetBuiltinShader("internal-halo.shader"));
    EXPECT_EQ(nullptr, GetBuiltinMaterial("Normal-Diffuse.shader"));
    EXPECT_TRUE(log.Lines().empty());

    // A listed object the file lacks: said once, however often it is asked
    // for (the GUI asks for its skin every frame).
    EXPECT_EQ(nullptr, GetBuiltinMesh("New-Sphere.fbx"));
    EXPECT_EQ(nullptr, GetBuiltinMesh("New-Sphere.fbx"));
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ("The resource New-Sphere.fbx could not be loaded from the resource file!", log.Lines()[0].message);
    EXPECT_EQ(692, log.Lines()[0].line);
}

// A data folder without the default-resources file: the first built-in
// asked for names the file by its path, once; every built-in then answers
// null without a message of its own (the GUI asks for its skin and font
// every frame), and a folder whose game asks for none hears nothing. The
// file back in place, the next initialisation serves it again.
TEST_F(BuiltinResources, AMissingFileIsSaidOnceByItsPathAndLookupsAreQuiet)
{
    const std::string file = AppendPathName(folder, "vexel default resources");
    const std::string aside = file + " aside";
    ASSERT_EQ(0, std::rename(file.c_str(), aside.c_str()));
    LineLog log;
    GetBuiltinResourceManager().InitializeResources();
    EXPECT_EQ(nullptr, GetBuiltinShader("no such.shader"));
    EXPECT_TRUE(log.Lines().empty());
    const struct
    {
        int classID;
        const char* name;
    } asked[] = {{ClassID_MonoBehaviour, "GameSkin/GameSkin.guiskin"}, {ClassID_Font, "Arial.ttf"},
                 {ClassID_Shader, "Internal-Halo.shader"}, {ClassID_Mesh, "New-Sphere.fbx"}};
    for (int round = 0; round < 2; ++round)
        for (const auto& a : asked)
            EXPECT_EQ(nullptr, GetBuiltinResourceManager().GetResource(a.classID, a.name)) << a.name;
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ("The built-in resources file \"" + file + "\" is missing: GameSkin/GameSkin.guiskin and the engine's other "
              "built-in shaders, meshes, font and GUI skin cannot be loaded.", log.Lines()[0].message);

    ASSERT_EQ(0, std::rename(aside.c_str(), file.c_str()));
    GetBuiltinResourceManager().InitializeResources();
    EXPECT_NE(nullptr, GetBuiltinFont("Arial.ttf"));
    EXPECT_EQ(1u, log.Lines().size());
}

// A default-resources file that is there but is no data file (cut to half,
// overwritten with random bytes, emptied) goes the way a missing one does:
// named once by its path at the first built-in asked for, every lookup then
// null and quiet; the file whole again, the next initialisation serves it.
TEST_F(BuiltinResources, ADamagedFileIsSaidOnceByItsPathAndLookupsAreQuiet)
{
    const std::string file = AppendPathName(folder, "vexel default resources");
    std::string whole;
    ASSERT_TRUE(ReadStringFromFile(&whole, file));
    const struct
    {
        const char* damage;
        std::string bytes;
    } cases[] = {{"cut to half", whole.substr(0, whole.size() / 2)},
                 {"random bytes", [&] {
                      std::string bytes(whole.size(), '\0');
                      unsigned state = 7;
                      for (char& c : bytes)
                          c = char((state = state * 1103515245u + 12345u) >> 16);
                      return bytes;
                  }()},
                 {"emptied", std::string()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.damage);
        CleanupPersistentManager();
        InitPersistentManager();
        GetPersistentManager()->SetPathRemap(kBuiltinResourcesPath, file);
        ASSERT_TRUE(WriteBytesToFile(c.bytes.data(), int(c.bytes.size()), file));
        LineLog log;
        GetBuiltinResourceManager().InitializeResources();
        EXPECT_TRUE(log.Lines().empty()) << "nothing is said before a built-in is needed";
        for (int round = 0; round < 3; ++round)
        {
            EXPECT_EQ(nullptr, GetBuiltinResourceManager().GetResource(ClassID_MonoBehaviour, "GameSkin/GameSkin.guiskin"));
            EXPECT_EQ(nullptr, GetBuiltinFont("Arial.ttf"));
            EXPECT_EQ(nullptr, GetBuiltinShader("Internal-Halo.shader"));
        }
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_EQ("The built-in resources file \"" + file + "\" could not be read (truncated, damaged or not a data file): "
                  "GameSkin/GameSkin.guiskin and the engine's other built-in shaders, meshes, font and GUI skin cannot be loaded.",
                  log.Lines()[0].message);

        CleanupPersistentManager();
        InitPersistentManager();
        GetPersistentManager()->SetPathRemap(kBuiltinResourcesPath, file);
        ASSERT_TRUE(WriteBytesToFile(whole.data(), int(whole.size()), file));
        GetBuiltinResourceManager().InitializeResources();
        EXPECT_NE(nullptr, GetBuiltinFont("Arial.ttf"));
        EXPECT_EQ(1u, log.Lines().size());
    }
}

// An intact file that the machine will not open (no descriptor left) is
// not damaged: said once in the system's words, and served as soon as a
// descriptor is free again rather than refused for the run.
TEST_F(BuiltinResources, AnOpenTheMachineRefusesIsSaidInItsWordsAndTriedAgain)
{
    const std::string file = AppendPathName(folder, "vexel default resources");
    LineLog log;
    {
        NoDescriptorLeft full;
        ASSERT_TRUE(full.Held());
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(nullptr, GetBuiltinFont("Arial.ttf"));
    }
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ("The built-in resources file \"" + file + "\" could not be opened: " + strerror(EMFILE) +
                  ": Arial.ttf and the engine's other built-in shaders, meshes, font and GUI skin cannot be loaded now.",
              log.Lines()[0].message);
    EXPECT_NE(nullptr, GetBuiltinFont("Arial.ttf"));
    EXPECT_EQ(1u, log.Lines().size());
}

TEST(ResourceManager, PathsAreLookedUpInLowerCaseWithEveryEntryKept)
{
    StartEngineForComponentTests();
    ResourceManager* manager = CreateObjectFromCode<ResourceManager>();
    Object* a = Object::CreateObjectFromClassID(ClassID_Material, 0, nullptr, kCreateLocked);
    Object* b = Object::CreateObjectFromClassID(ClassID_Material, 0, nullptr, kCreateLocked);
    manager->GetContainer().insert({"ui/button", PPtr<Object>(a)});
    manager->GetContainer().insert({"ui/button", PPtr<Object>(b)});
    ResourceManager::Range range = manager->GetPathRange("UI/Button");
    ASSERT_EQ(2, std::distance(range.first, range.second));
    EXPECT_EQ(a->GetInstanceID(), range.first->second.GetInstanceID());
    EXPECT_EQ(b->GetInstanceID(), std::next(range.first)->second.GetInstanceID());
    range = manager->GetPathRange("ui/none");
    EXPECT_EQ(range.first, range.second);
    EXPECT_TRUE(manager->IgnoreReferencesInAssetCollection());
    for (Object* o : {static_cast<Object*>(manager), a, b})
        DestroySingleObject(o);
}

// A renderer without a material gets its own copy of the built-in diffuse
// material, which joins its shader's list although the source never built a
// property sheet (so the shader reaches the copy when it changes).
TEST_F(BuiltinResources, AMissingMaterialStandsForTheBuiltinDiffuse)
{
    Vexel::Material* diffuse = dynamic_vexel_cast<Vexel::Material>(GetBuiltinMaterial("Default-Diffuse.mat"));
    Shader* shader = dynamic_vexel_cast<Shader>(GetBuiltinShader("Internal-Halo.shader"));
    ASSERT_NE(nullptr, diffuse);
    ASSERT_NE(nullptr, shader);
    diffuse->SetShader(shader);
    ASSERT_FALSE(diffuse->HasBuiltProperties());
    Object* renderer = CreateObjectFromCode<Shader>(); // any object stands for a renderer here
    Vexel::Material* own = Vexel::Material::GetInstantiatedMaterial(nullptr, renderer, true);
    ASSERT_NE(nullptr, own);
    EXPECT_NE(diffuse, own);
    EXPECT_EQ(std::string(diffuse->GetName()) + " (Instance)", own->GetName());
    EXPECT_EQ(shader, own->GetShader());
    EXPECT_EQ(renderer->GetInstanceID(), own->GetOwner());
    EXPECT_EQ(own, Vexel::Material::GetInstantiatedMaterial(own, renderer, true));
    bool linked = false;
    IntrusiveList& users = shader->GetMaterialUsers();
    for (IntrusiveListNode* node = users.front(); node != nullptr && node != users.back()->GetNext(); node = node->GetNext())
        linked = linked || node->GetOwner() == own;
    EXPECT_TRUE(linked) << "the copy is in its shader's material list";
    DestroySingleObject(own);
    DestroySingleObject(renderer);
}

TEST_F(BuiltinResources, PrimitivesCarryTheirComponentsMeshAndMaterial)
{
    static std::vector<std::string> calls;
    calls.clear();
    GetPrimitiveServices().SetSharedMesh = [](Vexel::Component& filter, SInt32 id) {
        calls.push_back(std::string(filter.GetClassName()) + ":mesh:" + std::to_string(id));
    };
    GetPrimitiveServices().SetMaterial = [](Vexel::Component& renderer, int slot, SInt32 id) {
        calls.push_back(std::string(renderer.GetClassName()) + ":material" + std::to_string(slot) + ":" + std::to_string(id));
    };
    LineLog log;
    Vexel::GameObject* cube = CreatePrimitive(3);
    ASSERT_NE(nullptr, cube);
    EXPECT_STREQ("Cube", cube->GetName());
    EXPECT_TRUE(cube->IsActive());
    EXPECT_EQ((std::vector<std::string>{"Transform", "MeshFilter", "BoxCollider", "MeshRenderer"}), ComponentNames(*cube));
    Object* diffuse = GetBuiltinMaterial("Default-Diffuse.mat");
    ASSERT_NE(nullptr, diffuse);
    // The file has no cube mesh: the reference stays empty, with the message.
    EXPECT_EQ((std::vector<std::string>{"MeshFilter:mesh:0", "MeshRenderer:material0:" + std::to_string(diffuse->GetInstanceID())}), calls);
    EXPECT_EQ(1u, log.Lines().size());

    Vexel::GameObject* cylinder = CreatePrimitive(2);
    ASSERT_NE(nullptr, cylinder);
    EXPECT_NE(nullptr, cylinder->QueryComponentByClassID(ClassID_CapsuleCollider));
    size_t before = GetInstanceIDMapSize();
    EXPECT_EQ(nullptr, CreatePrimitive(5));
    EXPECT_EQ(nullptr, CreatePrimitive(-1));
    EXPECT_EQ(before, GetInstanceIDMapSize());
    DestroyObjectImmediate(cube);
    DestroyObjectImmediate(cylinder);
    GetPrimitiveServices() = PrimitiveServices{};
}

TEST(AssetBundle, KeptByTheCollectorAndRoundTripsItsContainer)
{
    StartEngineForComponentTests();
    AssetBundle* bundle = CreateObjectFromCode<AssetBundle>();
    EXPECT_EQ(4, bundle->GetHideFlags());
    EXPECT_TRUE(bundle->IgnoreReferencesInAssetCollection());
    Object* material = Object::CreateObjectFromClassID(ClassID_Material, 0, nullptr, kCreateLocked);
    bundle->m_PreloadTable.push_back(PPtr<Object>(material));
    AssetInfo info;
    info.preloadIndex = 0;
    info.preloadSize = 1;
    info.asset = material;
    bundle->m_Container.insert({"paint", info});
    bundle->m_Container.insert({"paint", AssetInfo()});
    bundle->m_MainAsset = info;
    AssetBundleScriptInfo script;
    script.className = "Enemy";
    script.hash = 7;
    bundle->m_ScriptCompatibility.push_back(script);

    // Through the clone, which writes and reads the object's own transfer.
    AssetBundle* copy = dynamic_vexel_cast<AssetBundle>(CloneObject(*bundle));
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(2u, copy->m_Container.size());
    EXPECT_EQ(material->GetInstanceID(), copy->m_Container.begin()->second.asset.GetInstanceID());
    EXPECT_EQ(0, std::next(copy->m_Container.begin())->second.asset.GetInstanceID());
    EXPECT_EQ(1, copy->m_MainAsset.preloadSize);
    ASSERT_EQ(1u, copy->m_ScriptCompatibility.size());
    EXPECT_EQ("Enemy", copy->m_ScriptCompatibility[0].className);
    EXPECT_EQ(7u, copy->m_ScriptCompatibility[0].hash);
    ASSERT_EQ(1u, copy->m_PreloadTable.size());
    for (Object* o : {static_cast<Object*>(bundle), static_cast<Object*>(copy), material})
        DestroySingleObject(o);
    gFrameArena.Reset(false);
}
