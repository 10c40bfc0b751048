#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

// Assets found by name: the project's resources by path, and the engine's
// own built-in assets by file name and class.

// A multimap is stored as a map: an array of pairs, equal keys kept in order.
template<class K, class V, class Compare, class Allocator>
struct SerializeTraits<std::multimap<K, V, Compare, Allocator>> : SerializeTraitsArrayBase<std::multimap<K, V, Compare, Allocator>>
{
    typedef std::multimap<K, V, Compare, Allocator> value_type;
    static const char* GetTypeString(const value_type* = nullptr) { return "map"; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<K>::MightContainPPtr() || SerializeTraits<V>::MightContainPPtr();
    }

    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { transfer.TransferSTLStyleMap(data); }
};

// The project's resources by lower-case path ("mainData", context slot 14).
class ResourceManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ResourceManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(ResourceManager)
public:
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::iterator, Container::iterator> Range;

    ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // The collector must not keep resources alive because they are listed.
    bool IgnoreReferencesInAssetCollection() override { return true; }

    // The entries of the path, lower-cased first.
    Range GetPathRange(const std::string& path);
    Container& GetContainer() { return m_Container; }

private:
    Container m_Container;
};

ResourceManager* GetResourceManagerPtr();

// One asset of a bundle: its object and the range of the preload table it needs.
struct AssetInfo
{
    SInt32 preloadIndex = 0;
    SInt32 preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(preloadIndex, "preloadIndex", "int");
        transfer.TransferWithTypeString(preloadSize, "preloadSize", "int");
        transfer.Transfer(asset, "asset");
    }
};

// A script class a bundle's objects were built against.
struct AssetBundleScriptInfo
{
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    UInt32 hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(className, "className");
        transfer.Transfer(nameSpace, "nameSpace");
        transfer.Transfer(assemblyName, "assemblyName");
        transfer.Transfer(hash, "hash");
    }
};

// The assets a bundle holds, by name. Always kept by the unused-asset
// collector (hide flags 4), which does not follow its references: the
// bundle alone keeps none of its assets in memory.
class AssetBundle : public NamedObject
{
    REGISTER_DERIVED_CLASS(AssetBundle, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AssetBundle)
public:
    typedef std::multimap<std::string, AssetInfo> Container;

    AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode);
    bool IgnoreReferencesInAssetCollection() override { return true; }

    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    std::vector<PPtr<Object>> m_PreloadTable;
    AssetInfo m_MainAsset;
    Container m_Container;
};

// The engine's own assets in the default-resources file, by (file name, class).
class BuiltinResourceManager
{
public:
    struct Resource
    {
        const char* name;
        SInt32 classID;
        SInt32 localID;
        SInt32 instanceID;
    };

    // Once, at graphics start-up: the records, sorted by name then class,
    // and whether the default-resources file is there.
    void InitializeResources();
    // Null for a pair not in the table; a listed object the file lacks is
    // reported, once. Without the file, or with one that cannot be read as
    // a data file (cut, emptied, overwritten), every answer is null, the
    // file's absence or damage reported at the first.
    Object* GetResource(int classID, const std::string& name);

    const std::vector<Resource>& GetResources() const { return m_Resources; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }

private:
    bool OpensAsDataFile();

    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
    std::string m_MissingFile;
    bool m_MissingFileSaid = false;
    // Whether the file that is there opens as a data file: asked at the
    // first need (-1 until then), said once when it does not.
    int m_FileReadable = -1;
    bool m_UnreadableFileSaid = false;
    // The system's words for the last refused open, said once.
    std::string m_RefusalSaid;
    // The listed objects the file could not give, each said once: the GUI
    // asks for its skin and font every frame.
    std::set<std::pair<std::string, int>> m_SaidUnloadable;
};

BuiltinResourceManager& GetBuiltinResourceManager();

Object* GetBuiltinFont(const std::string& name);
Object* GetBuiltinShader(const std::string& name);
Object* GetBuiltinTexture(const std::string& name);
Object* GetBuiltinMaterial(const std::string& name);
Object* GetBuiltinMesh(const std::string& name);
Object* GetBuiltinScript(const std::string& name);
