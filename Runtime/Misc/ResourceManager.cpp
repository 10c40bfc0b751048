/*
 * Looks up project resources by path and the engine's own assets by name and class, and serializes
 * the tables of an asset bundle. For built-in assets, InitializeResources turns a fixed table into
 * records with instance IDs and sorts them; GetResource then binary-searches the records and loads
 * the object on demand. Initialization has to come first, because an empty record list answers
 * null to every request. The manager also remembers whether the default-resources file is usable
 * and which failures it has logged, so a request repeated every frame does not flood the log.
 */
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// ResourceManager

ResourceManager::ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    // The base fields go first, then the container; this call order is the field order every
    // transfer function sees, so moving a line changes the layout.
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
}

// Only the requested path is lower-cased, not the stored keys, so a key containing a capital could
// never be found. "Textures/Wood" searches for "textures/wood". Several objects may share one
// path, hence a range; for an unknown path both iterators are equal. The iterators point into
// m_Container itself, so an entry must not be erased while a caller still walks the range.
ResourceManager::Range ResourceManager::GetPathRange(const std::string& path)
{
    return m_Container.equal_range(ToLower(path));
}

// Asks the context on every call and caches nothing, so callers follow a change of the manager in
// that slot.
ResourceManager* GetResourceManagerPtr()
{
    return dynamic_vexel_cast<ResourceManager>(GetManagerPtrFromContext(ManagerContext::kResourceManager));
}

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)
IMPLEMENT_CLASS(ResourceManager)

// ---------------------------------------------------------------------------
// AssetBundle

AssetBundle::AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
    // Set at construction, so a bundle carries the bit from the start. Nothing need refer to a
    // bundle while its assets are in use, and without the bit the collector could unload it.
    SetHideFlagsBits(4);
}

template<class TransferFunction>
void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version is declared before any of the bundle's own fields are transferred, so it covers
    // all four of them.
    transfer.SetVersion(2);
    // The AssetInfo entries in the container and in m_MainAsset index into this table:
    // preloadIndex 3 with preloadSize 2 means entries 3 and 4. Reordering the table therefore
    // invalidates those ranges.
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
}

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)
IMPLEMENT_CLASS(AssetBundle)

// ---------------------------------------------------------------------------
// Built-in resources

namespace
{
// One line of the fixed table, before its class name is resolved. The strings are literals that
// live as long as the program, which lets Resource keep the bare name pointer without copying it.
struct BuiltinRow
{
    // Must match the object's local ID inside the default-resources file; the numbers are neither
    // consecutive nor sorted.
    SInt32 localID;
    const char* name;
    // Turned into a class ID during initialization; it has to be a name that StringToClassID
    // knows.
    const char* className;
};

// In the order the engine has always registered them: instance IDs are
// handed out in this order.
const BuiltinRow kBuiltinRows[] = {
    {6, "Normal-VertexLit.shader", "Shader"}, {1, "Normal-DiffuseFast.shader", "Shader"}, {7, "Normal-Diffuse.shader", "Shader"},
    {2, "Normal-Bumped.shader", "Shader"}, {3, "Normal-Glossy.shader", "Shader"}, {4, "Normal-BumpSpec.shader", "Shader"},
    {5, "Normal-DiffuseDetail.shader", "Shader"}, {14, "Illumin-VertexLit.shader", "Shader"}, {10, "Illumin-Diffuse.shader", "Shader"},
    {11, "Illumin-Bumped.shader", "Shader"}, {12, "Illumin-Glossy.shader", "Shader"}, {13, "Illumin-BumpSpec.shader", "Shader"},
    {24, "Reflect-VertexLit.shader", "Shader"}, {25, "Reflect-BumpNolight.shader", "Shader"}, {20, "Reflect-Diffuse.shader", "Shader"},
    {21, "Reflect-Bumped.shader", "Shader"}, {26, "Reflect-BumpVertexLit.shader", "Shader"}, {22, "Reflect-Glossy.shader", "Shader"},
    {23, "Reflect-BumpSpec.shader", "Shader"}, {34, "Alpha-VertexLit.shader", "Shader"}, {30, "Alpha-Diffuse.shader", "Shader"},
    {31, "Alpha-Bumped.shader", "Shader"}, {32, "Alpha-Glossy.shader", "Shader"}, {33, "Alpha-BumpSpec.shader", "Shader"},
    {50, "AlphaTest-VertexLit.shader", "Shader"}, {51, "AlphaTest-Diffuse.shader", "Shader"}, {52, "AlphaTest-Bumped.shader", "Shader"},
    {53, "AlphaTest-Glossy.shader", "Shader"}, {54, "AlphaTest-BumpSpec.shader", "Shader"}, {8, "Normal-Parallax.shader", "Shader"},
    {9, "Normal-ParallaxSpec.shader", "Shader"}, {15, "Illumin-Parallax.shader", "Shader"}, {16, "Illumin-ParallaxSpec.shader", "Shader"},
    {27, "Reflect-Parallax.shader", "Shader"}, {28, "Reflect-ParallaxSpec.shader", "Shader"}, {35, "Alpha-Parallax.shader", "Shader"},
    {36, "Alpha-ParallaxSpec.shader", "Shader"}, {60, "Shadow-ScreenBlur.shader", "Shader"}, {61, "Camera-DepthTexture.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"}, {63, "Internal-PrePassLighting.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"}, {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"}, {100, "Decal.shader", "Shader"}, {101, "Flare.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"}, {103, "skybox cubed.shader", "Shader"}, {104, "skybox.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"}, {200, "Particle Add.shader", "Shader"}, {201, "Particle AddMultiply.shader", "Shader"},
    {202, "Particle AddSmooth.shader", "Shader"}, {203, "Particle Alpha Blend.shader", "Shader"}, {205, "Particle Multiply.shader", "Shader"},
    {206, "Particle MultiplyDouble.shader", "Shader"}, {207, "Particle Premultiply Blend.shader", "Shader"},
    {208, "Particle VertexLit Blended.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {9000, "Internal-GUITextureClip.shader", "Shader"}, {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"}, {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10100, "Arial.ttf", "Material"}, {10101, "Font.shader", "Shader"}, {10102, "Arial.ttf", "Font"}, {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"}, {10206, "New-Cylinder.fbx", "Mesh"}, {10207, "New-Sphere.fbx", "Mesh"}, {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"}, {10200, "Sphere.fbx", "Mesh"}, {10203, "Cylinder.fbx", "Mesh"}, {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10300, "Default-Particle.psd", "Texture2D"}, {10301, "Default-Particle.mat", "Material"}, {10302, "Default-Diffuse.mat", "Material"},
    {10401, "EscToExit_back.png", "Texture2D"}, {10402, "EscToExit_text.png", "Texture2D"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11001, "GameSkin/box.png", "Texture2D"}, {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"}, {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"}, {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"}, {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"}, {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"}, {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"}, {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"}, {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"}, {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"}, {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"}, {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"}, {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"}, {11026, "GameSkin/textfield hover.png", "Texture2D"},
    {12000, "Terrain", "MonoScript"}, {12001, "GUISkin", "MonoScript"},
};

// Orders by name and then by class ID, because a name alone is not unique: "Arial.ttf" is listed
// as Material, Font and Texture2D. strcmp compares bytes, so the order, and with it the lookup, is
// case-sensitive. Sorting and searching must both use this function.
bool ResourceLess(const BuiltinResourceManager::Resource& a, const BuiltinResourceManager::Resource& b)
{
    int order = std::strcmp(a.name, b.name);
    return order != 0 ? order < 0 : a.classID < b.classID;
}
} // namespace

// Can be run again: the records are rebuilt from scratch and every remembered failure is
// forgotten, so the file is judged anew and each message may appear once more.
void BuiltinResourceManager::InitializeResources()
{
    // Set before the loop, since each instance ID is derived from this path together with the
    // local ID.
    m_ResourcePath = "Library/vexel default resources";
    m_Resources.clear();
    PersistentManager* pm = GetPersistentManager();
    for (const BuiltinRow& row : kBuiltinRows)
    {
        Resource resource;
        resource.name = row.name;
        resource.classID = Object::StringToClassID(row.className);
        resource.localID = row.localID;
        // Asked for in table order, before the sort below, so that sorting the records cannot
        // change which ID an asset receives. Without a persistent manager the ID stays 0.
        resource.instanceID = pm ? pm->InstanceIDForPathAndLocalID(m_ResourcePath, row.localID) : 0;
        m_Resources.push_back(resource);
    }
    // GetResource uses lower_bound, which gives meaningless results on an unsorted list.
    std::sort(m_Resources.begin(), m_Resources.end(), &ResourceLess);

    // A data folder without the file has none of the engine's own assets;
    // decided here, said at the first need of one (a folder whose game
    // needs none stays quiet).
    m_MissingFile.clear();
    m_MissingFileSaid = false;
    // -1 means not yet asked, 0 that the file did not open as a data file, 1 that it did. Opening
    // is put off until the first lookup of a listed asset.
    m_FileReadable = -1;
    m_UnreadableFileSaid = false;
    m_RefusalSaid.clear();
    m_SaidUnloadable.clear();
    if (pm != nullptr)
    {
        // The absolute path is stored because a non-empty m_MissingFile serves both as the flag
        // GetResource tests and as the text it prints.
        const std::string file = pm->AbsolutePathOf(m_ResourcePath);
        if (!IsFileCreated(file))
            m_MissingFile = file;
    }
}

// Tells whether the default-resources file can be used as a data file. With no persistent manager
// it answers true, so GetResource blames the single asset rather than the file.
bool BuiltinResourceManager::OpensAsDataFile()
{
    PersistentManager* pm = GetPersistentManager();
    if (pm == nullptr)
        return true;
    // The lock covers both the test for an open stream and the opening, so no other thread can
    // come between them. There must be no return before Unlock.
    pm->Lock();
    // Opened here it stays open for the reads that follow.
    const bool opened = pm->IsStreamOpen(m_ResourcePath) || pm->OpenSerializedFile(m_ResourcePath) != nullptr;
    pm->Unlock();
    return opened;
}

// Checks run from cheap to costly: the table, the missing file, whether the file opens, then the
// object itself. A pair that is not in the table returns null silently, before the file is
// touched, so asking for an unknown name never produces an error about the file.
Object* BuiltinResourceManager::GetResource(int classID, const std::string& name)
{
    // Borrows the characters of name for the search only; the two zeros are not compared.
    Resource key = {name.c_str(), classID, 0, 0};
    std::vector<Resource>::iterator found = std::lower_bound(m_Resources.begin(), m_Resources.end(), key, &ResourceLess);
    // lower_bound gives the first record not less than the key, which may be the end or a
    // neighbour. Asking for "Cube.fbx" as a Shader lands on another record, and the class or name
    // test rejects it. The end test has to come first, as the others dereference the iterator.
    if (found == m_Resources.end() || found->classID != classID || name != found->name)
        return nullptr;
    // Decided during initialization and not checked again here, so a file that appears later is
    // noticed only after InitializeResources runs again.
    if (!m_MissingFile.empty())
    {
        // Once, by the file's path, rather than once per asset and frame.
        if (!m_MissingFileSaid)
            ErrorString("The built-in resources file \"" + m_MissingFile + "\" is missing: " + name +
                        " and the engine's other built-in shaders, meshes, font and GUI skin cannot be loaded.");
        m_MissingFileSaid = true;
        return nullptr;
    }
    // A file that is there but does not open as a data file (cut, emptied,
    // overwritten) gives nothing: said as a missing one is, once by its
    // path, not once per asset and frame.
    if (m_FileReadable < 0)
        m_FileReadable = OpensAsDataFile() ? 1 : 0;
    // Refused by the machine (no descriptor left): said once in its own
    // words, and the file is tried again at the next ask rather than taken
    // for damaged for the run.
    if (m_FileReadable == 0)
        if (const std::string refused = FileOpenRefusal(m_ResourcePath); !refused.empty())
        {
            // Back to not yet asked, so the next lookup calls OpensAsDataFile again. The message
            // is repeated only when the system's words differ from the last ones.
            m_FileReadable = -1;
            if (m_RefusalSaid != refused)
                ErrorString("The built-in resources file \"" + GetPersistentManager()->AbsolutePathOf(m_ResourcePath) +
                            "\" could not be opened: " + refused + ": " + name +
                            " and the engine's other built-in shaders, meshes, font and GUI skin cannot be loaded now.");
            m_RefusalSaid = refused;
            return nullptr;
        }
    if (m_FileReadable == 1)
        m_RefusalSaid.clear();
    // Reached with 0 only when the system does open the file, so its content is at fault. The 0 is
    // kept and the data file is not tried again, though each later lookup still asks for a refusal
    // first.
    if (m_FileReadable == 0)
    {
        if (!m_UnreadableFileSaid)
            ErrorString("The built-in resources file \"" + GetPersistentManager()->AbsolutePathOf(m_ResourcePath) +
                        "\" could not be read (truncated, damaged or not a data file): " + name +
                        " and the engine's other built-in shaders, meshes, font and GUI skin cannot be loaded.");
        m_UnreadableFileSaid = true;
        return nullptr;
    }
    Object* object = ResolveReferenceInstanceID(found->instanceID);
    // The file could hold an object of another class under this ID; it is treated as not loadable,
    // so callers may rely on the class they asked for. Failures are remembered by name and class,
    // so the same name with a different class is reported separately.
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    // Logged at the line log readers know it by.
    if (m_SaidUnloadable.insert(std::make_pair(name, classID)).second)
        LOG_AT_UNIT("The resource " + name + " could not be loaded from the resource file!", kError, "Runtime/Misc/ResourceManager", 692, 0);
    return nullptr;
}

// Built on the first call and shared by all callers; its record list is empty until
// InitializeResources has run.
BuiltinResourceManager& GetBuiltinResourceManager()
{
    static BuiltinResourceManager manager;
    return manager;
}

// These wrappers only fix the class, which decides between rows of the same name: "Arial.ttf"
// gives row 10102 here, 10103 through GetBuiltinTexture and 10100 through GetBuiltinMaterial. The
// "GameSkin/GameSkin.guiskin" row is a MonoBehaviour, which has no wrapper, so it needs
// GetResource directly.
Object* GetBuiltinFont(const std::string& name) { return GetBuiltinResourceManager().GetResource(ClassID_Font, name); }
Object* GetBuiltinShader(const std::string& name) { return GetBuiltinResourceManager().GetResource(ClassID_Shader, name); }
Object* GetBuiltinTexture(const std::string& name) { return GetBuiltinResourceManager().GetResource(ClassID_Texture2D, name); }
Object* GetBuiltinMaterial(const std::string& name) { return GetBuiltinResourceManager().GetResource(ClassID_Material, name); }
Object* GetBuiltinMesh(const std::string& name) { return GetBuiltinResourceManager().GetResource(ClassID_Mesh, name); }
Object* GetBuiltinScript(const std::string& name) { return GetBuiltinResourceManager().GetResource(ClassID_MonoScript, name); }
