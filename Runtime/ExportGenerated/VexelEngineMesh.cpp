// Internal calls of VexelEngine.Mesh and VexelEngine.MeshFilter.
#include "Runtime/ExportGenerated/InternalCallDeclarations.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>
#include <vector>

namespace
{
    // Resolves the wrapper for the mesh calls below, raising when no engine mesh stands behind it.
    // Callers may use the reference at once, because the raise doesn't return.
    Mesh& SelfMesh(MonoObject* self)
    {
        Mesh* mesh = ScriptingObjectToNative<Mesh>(self);
        if (mesh == nullptr)
            RaiseNullException();
        return *mesh;
    }

    // The mesh filter counterpart of SelfMesh, with the same raise for a dead wrapper.
    MeshFilter& SelfFilter(MonoObject* self)
    {
        MeshFilter* filter = ScriptingObjectToNative<MeshFilter>(self);
        if (filter == nullptr)
            RaiseNullException();
        return *filter;
    }

    // Gives the getters a table to read element classes from even when the scripting classes
    // aren't loaded: a static empty table stands in, so reading a field such as Common().vector3
    // does not dereference a null table.
    const CommonScriptingClasses& Common()
    {
        static const CommonScriptingClasses empty = {};
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        return common != nullptr ? *common : empty;
    }

    // Copies a mesh channel into a new managed array. The elements are handed over as raw memory,
    // so elementClass must have the same layout as the channel's element type; a mismatched pair
    // would give scripts garbled values.
    template<class T, class Array>
    MonoArray* ChannelToArray(const Array& channel, MonoClass* elementClass)
    {
        // An empty channel passes null with length 0, so the result doesn't depend on what data()
        // returns for an empty container.
        return CreateScriptingArray(channel.empty() ? nullptr : channel.data(), int(channel.size()), elementClass);
    }

    // Views a managed array as native elements for the setters. No conversion takes place, so T
    // must match the managed element layout. Both results agree: null and empty arrays give count
    // 0 and a null pointer, and a positive count comes with a pointer to the first element.
    template<class T>
    const T* ArrayData(MonoArray* array, int& count)
    {
        // Set on both paths, so a caller needn't rely on its own initial value.
        count = array != nullptr ? GetScriptingArrayLength(array) : 0;
        return count > 0 ? GetScriptingArrayStart<T>(array) : nullptr;
    }

    // Shared by the index getters. The engine's unsigned indices are handed out under the managed
    // int class, which has the same 32-bit width.
    MonoArray* IndicesToArray(const std::vector<UInt32>& indices)
    {
        return CreateScriptingArray(indices.empty() ? nullptr : indices.data(), int(indices.size()), Common().int32);
    }

    // The managed MeshCombineRecord: mesh reference, submesh index, matrix.
    // Its layout is the runtime's, checked once per loaded engine assembly.
    struct CombineRecordLayout
    {
        // The assembly image the other fields were worked out for; it is the cache key, and a
        // different image forces a new lookup.
        MonoImage* image = nullptr;
        // Stays false until the three fields are found and fit within the record; the size and
        // offsets may be used only when it is true.
        bool valid = false;
        // Distance in bytes from one array element to the next, as the runtime reports it.
        int size = 0;
        // This offset and the two below count from the start of an unboxed record, as it lies
        // inside an array.
        int meshOffset = 0;
        int subMeshOffset = 0;
        int transformOffset = 0;
    };

    // Works out where the fields of a managed record lie and keeps the answer in a static. The
    // returned reference is to that static, so its contents change if a later call sees another
    // engine image.
    const CombineRecordLayout& GetCombineRecordLayout()
    {
        static CombineRecordLayout layout;
        MonoImage* image = GetEngineScriptingImage();
        // A failed check is cached too, so the error below is logged once per image and not on
        // each call. A null image isn't treated as cached: the lookup is tried again next time.
        if (layout.image == image && image != nullptr)
            return layout;
        // Starts from defaults so that offsets found for an earlier image can't survive a failed
        // lookup for this one.
        layout = CombineRecordLayout();
        layout.image = image;
        // Each lookup depends on the one before: a missing image or class makes the later pointers
        // null, and the record then stays invalid without further tests.
        MonoClass* klass = image ? mono_class_from_name(image, "VexelEngine", "MeshCombineRecord") : nullptr;
        MonoClassField* mesh = klass ? mono_class_get_field_from_name(klass, "mesh") : nullptr;
        MonoClassField* subMesh = klass ? mono_class_get_field_from_name(klass, "subMeshIndex") : nullptr;
        MonoClassField* transform = klass ? mono_class_get_field_from_name(klass, "transform") : nullptr;
        if (mesh && subMesh && transform)
        {
            uint32_t alignment = 0;
            layout.size = mono_class_value_size(klass, &alignment);
            // Field offsets of a value type count the boxed object's header.
            const int header = int(kScriptingObjectHeaderSize);
            // For example, with a 16-byte header, 8-byte pointers and a 64-byte matrix, reported
            // offsets 16, 24 and 28 become 0, 8 and 12.
            layout.meshOffset = int(mono_field_get_offset(mesh)) - header;
            layout.subMeshOffset = int(mono_field_get_offset(subMesh)) - header;
            layout.transformOffset = int(mono_field_get_offset(transform)) - header;
            // Each field must begin at or after 0 and end within the record, or reading it would
            // run into the next element. With offsets 0, 8 and 12 and a size of 80, the fields end
            // at 8, 12 and 76, so the record passes.
            layout.valid = layout.meshOffset >= 0 && layout.subMeshOffset >= 0 && layout.transformOffset >= 0 &&
                           layout.meshOffset + int(sizeof(void*)) <= layout.size && layout.subMeshOffset + 4 <= layout.size &&
                           layout.transformOffset + int(sizeof(Matrix4x4f)) <= layout.size;
        }
        // With no engine image loaded there is nothing to judge, so that case stays quiet.
        if (!layout.valid && image != nullptr)
            ErrorString("MeshCombineRecord does not have the layout the engine expects; meshes cannot be combined from scripts.");
        return layout;
    }
}

// Gives a mesh made by "new" in a script its engine object. If none can be created, the wrapper is
// left unconnected and later calls through SelfMesh raise.
void Mesh_CUSTOM_Internal_Create(MonoObject* mono)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    if (mesh == nullptr)
        return;
    // The mesh gets its default state before the wrapper is tied to it and before it is woken, so
    // neither step meets a half-initialised object.
    mesh->ResetToDefaults();
    ConnectScriptingWrapper(mono, mesh);
    mesh->WakeUp(4);
}

void Mesh_CUSTOM_INTERNAL_CALL_Clear(MonoObject* self) { SelfMesh(self).ClearData(); }
int Mesh_Get_Custom_PropVertexCount(MonoObject* self) { return SelfMesh(self).GetVertexCount(); }
int Mesh_Get_Custom_PropSubMeshCount(MonoObject* self) { return SelfMesh(self).GetSubMeshCount(); }

// A negative count would drop every submesh (or worse): refused, the mesh
// stays as it is.
void Mesh_Set_Custom_PropSubMeshCount(MonoObject* self, int value)
{
    Mesh& mesh = SelfMesh(self);
    // Zero passes this test and is handed on; only counts below it are refused.
    if (value < 0)
    {
        ErrorStringObject("Mesh.subMeshCount can't be set to a negative value.", &mesh);
        return;
    }
    mesh.SetSubMeshCount(value);
}

void Mesh_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB& value) { value = SelfMesh(self).GetBounds(); }
void Mesh_CUSTOM_INTERNAL_set_bounds(MonoObject* self, const AABB& value) { SelfMesh(self).SetBounds(value); }
void Mesh_CUSTOM_INTERNAL_CALL_RecalculateBounds(MonoObject* self) { SelfMesh(self).RecalculateBounds(); }
void Mesh_CUSTOM_INTERNAL_CALL_RecalculateNormals(MonoObject* self) { SelfMesh(self).RecalculateNormals(); }
void Mesh_CUSTOM_INTERNAL_CALL_Optimize(MonoObject* self) { SelfMesh(self).Optimize(); }

MonoArray* Mesh_Get_Custom_PropVertices(MonoObject* self) { return ChannelToArray<Vector3f>(SelfMesh(self).GetVertices(), Common().vector3); }
MonoArray* Mesh_Get_Custom_PropNormals(MonoObject* self) { return ChannelToArray<Vector3f>(SelfMesh(self).GetNormals(), Common().vector3); }
MonoArray* Mesh_Get_Custom_PropTangents(MonoObject* self) { return ChannelToArray<Vector4f>(SelfMesh(self).GetTangents(), Common().vector4); }
MonoArray* Mesh_Get_Custom_PropUv(MonoObject* self) { return ChannelToArray<Vector2f>(SelfMesh(self).GetUv(), Common().vector2); }
MonoArray* Mesh_Get_Custom_PropUv2(MonoObject* self) { return ChannelToArray<Vector2f>(SelfMesh(self).GetUv1(), Common().vector2); }
MonoArray* Mesh_Get_Custom_PropBoneWeights(MonoObject* self) { return ChannelToArray<BoneInfluence>(SelfMesh(self).GetBoneWeights(), Common().boneWeight); }
MonoArray* Mesh_Get_Custom_PropBindposes(MonoObject* self) { return ChannelToArray<Matrix4x4f>(SelfMesh(self).GetBindposes(), Common().matrix4x4); }

MonoArray* Mesh_Get_Custom_PropColors(MonoObject* self)
{
    // Colours are stored with 8-bit channels while scripts see floats, so this getter can't hand
    // out the channel's memory as ChannelToArray does. It converts into a temporary vector, which
    // lives until the managed array has been made.
    const MeshArray<ColorRGBA32>& colors = SelfMesh(self).GetColors();
    std::vector<ColorRGBAf> converted;
    // One allocation is enough, because the final size is known up front.
    converted.reserve(colors.size());
    for (const ColorRGBA32& c : colors)
        converted.push_back(ConvertColor32ToColorf(c));
    return CreateScriptingArray(converted.empty() ? nullptr : converted.data(), int(converted.size()), Common().color);
}

// Null vertices or tangents raise before the mesh is looked at; the other
// channels take null as "empty".
void Mesh_Set_Custom_PropVertices(MonoObject* self, MonoArray* value)
{
    // An empty array is not null: it passes and reaches SetVertices as a null pointer with count
    // 0.
    if (value == nullptr)
        RaiseNullReferenceFormatted("%s", "");
    int count = 0;
    const Vector3f* data = ArrayData<Vector3f>(value, count);
    SelfMesh(self).SetVertices(data, count);
}

void Mesh_Set_Custom_PropTangents(MonoObject* self, MonoArray* value)
{
    // Follows the vertices setter: null is an error, whereas an empty array goes on with count 0.
    if (value == nullptr)
        RaiseNullReferenceFormatted("%s", "");
    int count = 0;
    const Vector4f* data = ArrayData<Vector4f>(value, count);
    SelfMesh(self).SetTangents(data, count);
}

void Mesh_Set_Custom_PropNormals(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = SelfMesh(self);
    int count = 0;
    // A null array yields null and 0 here, which is how the setters for normals, UVs, colours,
    // bone weights and bind poses receive "empty".
    const Vector3f* data = ArrayData<Vector3f>(value, count);
    mesh.SetNormals(data, count);
}

void Mesh_Set_Custom_PropUv(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = SelfMesh(self);
    int count = 0;
    const Vector2f* data = ArrayData<Vector2f>(value, count);
    mesh.SetUv(data, count);
}

void Mesh_Set_Custom_PropUv2(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = SelfMesh(self);
    int count = 0;
    const Vector2f* data = ArrayData<Vector2f>(value, count);
    mesh.SetUv1(data, count);
}

void Mesh_Set_Custom_PropColors(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = SelfMesh(self);
    int count = 0;
    // Scripts supply float colours, and this overload of SetColors takes them as they are; the
    // conversion to stored colours isn't done here.
    const ColorRGBAf* data = ArrayData<ColorRGBAf>(value, count);
    mesh.SetColors(data, count);
}

void Mesh_Set_Custom_PropBoneWeights(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = SelfMesh(self);
    int count = 0;
    const BoneInfluence* data = ArrayData<BoneInfluence>(value, count);
    mesh.SetBoneWeights(data, count);
}

void Mesh_Set_Custom_PropBindposes(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = SelfMesh(self);
    int count = 0;
    // The matrices are read in place as Matrix4x4f, the same type the getter hands out with the
    // managed matrix class.
    const Matrix4x4f* data = ArrayData<Matrix4x4f>(value, count);
    mesh.SetBindposes(data, count);
}

MonoArray* Mesh_Get_Custom_PropTriangles(MonoObject* self)
{
    std::vector<UInt32> indices;
    // Without a submesh argument this asks for the mesh's triangles as a whole;
    // Mesh_CUSTOM_GetTriangles asks for a single submesh.
    SelfMesh(self).GetTriangles(indices);
    return IndicesToArray(indices);
}

MonoArray* Mesh_CUSTOM_GetTriangles(MonoObject* self, int submesh)
{
    std::vector<UInt32> indices;
    // The submesh index isn't checked here but passed straight on, as in the other calls that take
    // one.
    SelfMesh(self).GetTriangles(indices, submesh);
    return IndicesToArray(indices);
}

MonoArray* Mesh_CUSTOM_GetTriangleStrip(MonoObject* self, int submesh)
{
    std::vector<UInt32> indices;
    SelfMesh(self).GetTriangleStrip(indices, submesh);
    return IndicesToArray(indices);
}

// Replaces the mesh's submeshes with a single one holding the given indices. A mesh that had three
// submeshes ends with one; a null array leaves that one with a count of 0.
void Mesh_Set_Custom_PropTriangles(MonoObject* self, MonoArray* value)
{
    Mesh& mesh = SelfMesh(self);
    int count = 0;
    const UInt32* data = ArrayData<UInt32>(value, count);
    // Must come before SetTriangles, which writes to submesh 0: on a mesh with no submeshes that
    // index would not exist yet.
    mesh.SetSubMeshCount(1);
    mesh.SetTriangles(data, count, 0, false);
}

void Mesh_CUSTOM_SetTriangles(MonoObject* self, MonoArray* triangles, int submesh)
{
    Mesh& mesh = SelfMesh(self);
    int count = 0;
    const UInt32* data = ArrayData<UInt32>(triangles, count);
    // The last argument tells a triangle list (false) from a strip (true). The number of submeshes
    // is left alone here, unlike in the triangles property.
    mesh.SetTriangles(data, count, submesh, false);
}

void Mesh_CUSTOM_SetTriangleStrip(MonoObject* self, MonoArray* triangles, int submesh)
{
    Mesh& mesh = SelfMesh(self);
    int count = 0;
    const UInt32* data = ArrayData<UInt32>(triangles, count);
    mesh.SetTriangles(data, count, submesh, true);
}

void Mesh_CUSTOM_SetTrianglesDontRebuildCollisionTriangles(MonoObject* self, MonoArray* triangles, ScriptingBool strip, int submesh)
{
    Mesh& mesh = SelfMesh(self);
    int count = 0;
    const UInt32* data = ArrayData<UInt32>(triangles, count);
    // Goes to SetSubMeshIndices instead of SetTriangles, and so names the strip form with a flag:
    // nonzero strip gives kSubMeshIndicesStrip, zero gives no flags.
    mesh.SetSubMeshIndices(data, count, submesh, strip ? kSubMeshIndicesStrip : 0);
}

// Copies the managed records into native CombineInstance entries, then lets CombineMeshes build
// the result in the target mesh. A null array is not an error: the target is combined from an
// empty list.
void Mesh_CUSTOM_CombineMeshes(MonoObject* self, MonoArray* combine, ScriptingBool mergeSubMeshes, ScriptingBool useMatrices)
{
    std::vector<CombineInstance> parts;
    if (combine != nullptr)
    {
        const CombineRecordLayout& layout = GetCombineRecordLayout();
        // Without a known layout the records can't be read. The target keeps its contents, and the
        // reason was logged when the layout was checked.
        if (!layout.valid)
            return;
        const int count = GetScriptingArrayLength(combine);
        const char* base = static_cast<const char*>(GetScriptingArrayData(combine, layout.size));
        parts.resize(size_t(count));
        for (int i = 0; i < count; ++i)
        {
            // Steps by the runtime's record size, not by a native struct's: with a size of 80,
            // record 2 starts at byte 160. The casts make the product a size_t, so a long array
            // can't overflow int.
            const char* record = base + size_t(i) * size_t(layout.size);
            MonoObject* meshObject = *reinterpret_cast<MonoObject* const*>(record + layout.meshOffset);
            // An entry without a live mesh keeps its place with a null pointer; CombineMeshes is
            // the one to deal with it.
            parts[size_t(i)].mesh = ScriptingObjectToNative<Mesh>(meshObject);
            parts[size_t(i)].subMeshIndex = *reinterpret_cast<const int*>(record + layout.subMeshOffset);
            parts[size_t(i)].transform = *reinterpret_cast<const Matrix4x4f*>(record + layout.transformOffset);
        }
    }
    Mesh* mesh = ScriptingObjectToNative<Mesh>(self);
    if (mesh == nullptr)
        RaiseNullException();
    CombineMeshes(parts, *mesh, mergeSubMeshes != 0, useMatrices != 0);
}

MonoObject* MeshFilter_Get_Custom_PropSharedMesh(MonoObject* self)
{
    // The filter stores a reference by ID, so it has to be resolved to an object before a wrapper
    // can be found or made for it.
    return GetOrCreateScriptingObject(SelfFilter(self).GetSharedMesh().Dereference());
}

void MeshFilter_Set_Custom_PropSharedMesh(MonoObject* self, MonoObject* value)
{
    MeshFilter& filter = SelfFilter(self);
    // Takes the ID from the wrapper without asking for the engine object, so the reference is set
    // even if the mesh is not alive. A null value gives ID 0, which clears it.
    filter.SetSharedMesh(PPtr<Mesh>(value != nullptr ? GetScriptingWrapperFields(value).instanceID : 0));
}

void MeshFilter_Set_Custom_PropMesh(MonoObject* self, MonoObject* value)
{
    MeshFilter& filter = SelfFilter(self);
    // Goes through the live object, unlike the sharedMesh setter: a wrapper whose mesh is gone
    // stores ID 0 here instead of its old ID.
    Mesh* mesh = ScriptingObjectToNative<Mesh>(value);
    filter.SetSharedMesh(PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0));
}
