/*
 * Turns the key-frame curves of clips into writes to live objects and materials. CurveIDMap
 * numbers the distinct curve IDs of an Animation's clips, and that number indexes both the bound
 * curves and the curve array of a state. Sample drives a frame: rebind if flagged, sort the states
 * if flagged, pick the mixing states, blend them into the targets, then notify the affected
 * transforms. Bindings hold raw addresses, so a destroyed target or moved script instance must
 * lead to a rebind before the next write. SampleAnimation instead binds and writes one curve at a
 * time, without states or weights.
 */
#include "Runtime/Animation/AnimationBinder.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

// Shifts the hash by four bits per character and folds the top four bits back into bits 4 to 7, so
// the result stays below 2^28. For "ab" it goes from 0x61 to 0x610 + 0x62 = 0x672.
uint32_t HashCurveString(const char* text)
{
    uint32_t h = 0;
    // Read as signed, a byte from 0x80 up is sign-extended. Plain char would make the hash depend
    // on the platform's char signedness.
    for (const signed char* c = reinterpret_cast<const signed char*>(text); *c != 0; ++c)
    {
        h = (h << 4) + uint32_t(int32_t(*c));
        uint32_t g = h & 0xF0000000u;
        h ^= g ^ (g >> 24);
    }
    return h;
}

void CurveID::CalculateHash()
{
    hash = HashCurveString(path) ^ HashCurveString(attribute) ^ uint32_t(classID);
    // Hashes 0 and 1 are taken: they mark the empty and deleted keys of CurveIDMap, and 0 in a
    // clip's record means not hashed yet. Moving both to 2 costs at worst a collision, which
    // operator== resolves.
    if (hash == 0 || hash == 1)
        hash = 2;
}

bool CurveID::operator==(const CurveID& o) const
{
    // The strings are still compared because different names can share a hash. Both IDs need their
    // hash filled in first: one left at 0 would not equal its hashed twin.
    return hash == o.hash && classID == o.classID && script == o.script && std::strcmp(path, o.path) == 0 &&
           std::strcmp(attribute, o.attribute) == 0;
}

CurveIDMap::CurveIDMap()
{
    // The table needs its two marker keys before the first insert, and they may not be equal. They
    // differ in the hash alone, which is enough because operator== compares it.
    m_Indices.set_empty_key(CurveID("", 0, "", nullptr, 0));
    m_Indices.set_deleted_key(CurveID("", 0, "", nullptr, 1));
    m_Indices.resize(1024);
}

// The number returned is the ID's position in m_IDs. An ID already present gives its old number,
// so clips that animate the same value share one binding.
int CurveIDMap::Insert(const CurveID& id)
{
    auto found = m_Indices.find(id);
    if (found != m_Indices.end())
        return found->second;
    int index = int(m_IDs.size());
    m_Indices[id] = index;
    m_IDs.push_back(id);
    return index;
}

int CurveIDMap::Find(const CurveID& id) const
{
    auto found = m_Indices.find(id);
    return found != m_Indices.end() ? found->second : -1;
}

// Drops the IDs whose keep entry is false and renumbers the rest in their old order; keep needs an
// entry per ID. With {true, false, true} the third ID goes from 2 to 1. Numbers handed out earlier
// are stale afterwards, so parallel arrays have to be compacted the same way.
void CurveIDMap::Compact(const std::vector<bool>& keep)
{
    std::vector<CurveID> kept;
    for (size_t i = 0; i < m_IDs.size(); ++i)
    {
        if (keep[i])
        {
            m_Indices[m_IDs[i]] = int(kept.size());
            kept.push_back(m_IDs[i]);
        }
        else
            m_Indices.erase(m_IDs[i]);
    }
    m_IDs.swap(kept);
}

// ---------------------------------------------------------------------------

namespace
{
// While this is null, script fields without a byte offset stay unbound.
AnimatableScriptFieldCheck s_ScriptFieldCheck = nullptr;
}

void SetAnimatableScriptFieldCheck(AnimatableScriptFieldCheck check)
{
    s_ScriptFieldCheck = check;
}

AnimationBinder& GetAnimationBinder()
{
    static AnimationBinder binder;
    return binder;
}

AnimationBinder::~AnimationBinder()
{
    ClearCache();
}

// The map owns its trees through raw pointers, so a cached tree returned earlier by GetTypeTree
// dangles after this call.
void AnimationBinder::ClearCache()
{
    for (auto& entry : m_TypeTreeCache)
        delete entry.second;
    m_TypeTreeCache.clear();
}

// The result points into the cache or at the caller's scratch, so scratch has to outlive its use.
// A cached tree is built from the first object seen of its class and reused for later ones; its
// byte offsets carry over to them, its direct pointers do not.
const TypeTree* AnimationBinder::GetTypeTree(Object& target, int classID, TypeTree& scratch)
{
    // Each script has fields of its own: their trees are not kept.
    if (classID == ClassID_MonoBehaviour)
    {
        BuildObjectTypeTree(target, scratch);
        return &scratch;
    }
    TypeTree*& cached = m_TypeTreeCache[classID];
    if (cached == nullptr)
    {
        cached = new TypeTree();
        BuildObjectTypeTree(target, *cached);
    }
    return cached;
}

namespace
{
// The first letter after the property's dot decides. A lone r is red, while r with more letters is
// a texture rotation. Scale and offset share one four-part vector, with x or y read from the last
// letter of the attribute: a suffix "offset.y" gives component 3. Unknown letters and an empty
// suffix return false.
int MaterialComponentFromSuffix(const char* attribute, const char* suffix, int& kind, int& component)
{
    const char last = attribute[std::strlen(attribute) - 1];
    switch (suffix[0])
    {
    case 'a':
    case 'w': kind = BoundCurve::kBindMaterialColor; component = 3; return true;
    case 'b':
    case 'z': kind = BoundCurve::kBindMaterialColor; component = 2; return true;
    case 'g':
    case 'y': kind = BoundCurve::kBindMaterialColor; component = 1; return true;
    case 'x': kind = BoundCurve::kBindMaterialColor; component = 0; return true;
    case 'r':
        if (suffix[1] == 0)
        {
            kind = BoundCurve::kBindMaterialColor;
            component = 0;
        }
        else
        {
            kind = BoundCurve::kBindMaterialTextureRotation;
            component = 0;
        }
        return true;
    case 's': kind = BoundCurve::kBindMaterialScaleOffset; component = last == 'x' ? 0 : 1; return true;
    case 'o': kind = BoundCurve::kBindMaterialScaleOffset; component = last == 'x' ? 2 : 3; return true;
    default: return false;
    }
}
} // namespace

// On false, out is left with kUnbound and a null target. On success the caller still has to set
// targetObject, which is not touched here.
bool AnimationBinder::BindAttribute(int classID, Object& target, const char* attribute, BoundCurve& out)
{
    out.target = nullptr;
    out.kind = BoundCurve::kUnbound;
    out.propertyID = 0;
    out.component = 0;

    if (classID == ClassID_Material)
    {
        // In "[2]._Color.g" atoi reads 2 and stops at the bracket, which leaves property _Color
        // and component 1. Without a bracket the index is 0.
        int materialIndex = 0;
        const char* rest = attribute;
        if (attribute[0] == '[')
        {
            const char* dot = std::strchr(attribute, '.');
            if (dot == nullptr)
                return false;
            materialIndex = std::atoi(attribute + 1);
            rest = dot + 1;
        }
        const char* dot = std::strchr(rest, '.');
        std::string property;
        int kind = BoundCurve::kBindMaterialFloat, component = 0;
        if (dot == nullptr)
            property = rest;
        else
        {
            property.assign(rest, size_t(dot - rest));
            if (!MaterialComponentFromSuffix(attribute, dot + 1, kind, component))
                return false;
        }
        out.kind = kind;
        out.component = component;
        out.propertyID = FastPropertyName(property.c_str()).index;
        // A material has no address to keep, so target carries its index. The range is not checked
        // here but in GetBoundMaterial, at the time of the write.
        out.target = reinterpret_cast<void*>(intptr_t(materialIndex));
        return true;
    }

    TypeTree scratch;
    const TypeTree* tree = GetTypeTree(target, classID, scratch);
    const TypeTree* node = FindTypeTreeNodeByPath(*tree, attribute);
    if (node == nullptr)
        return false;
    void* address = nullptr;
    // The offset counts from this target, so it holds even if the tree was cached from another
    // object. A direct pointer belongs to the one instance its tree was built from, hence its use
    // for scripts alone, whose trees are built anew on each call.
    if (node->m_ByteOffset != -1)
        address = reinterpret_cast<char*>(&target) + node->m_ByteOffset;
    else if (classID == ClassID_MonoBehaviour && node->m_DirectPtr != nullptr && s_ScriptFieldCheck != nullptr &&
             s_ScriptFieldCheck(target, node->m_DirectPtr))
        address = node->m_DirectPtr;
    if (address == nullptr)
        return false;
    // Three Transform paths bind as a whole vector or quaternion. Otherwise the node has to be a
    // float or a one-byte bool, and other types are refused because the write code has no case for
    // them.
    int kind = BoundCurve::kUnbound;
    if (classID == ClassID_Transform && std::strcmp(attribute, "m_LocalPosition") == 0)
        kind = BoundCurve::kBindTransformPosition;
    else if (classID == ClassID_Transform && std::strcmp(attribute, "m_LocalScale") == 0)
        kind = BoundCurve::kBindTransformScale;
    else if (classID == ClassID_Transform && std::strcmp(attribute, "m_LocalRotation") == 0)
        kind = BoundCurve::kBindTransformRotation;
    else if (node->m_Type == "float")
        kind = BoundCurve::kBindFloat;
    else if (node->m_Type == "bool" || (node->m_Type == "UInt8" && (node->m_MetaFlag & 0x100) != 0))
        kind = BoundCurve::kBindBool;
    if (kind == BoundCurve::kUnbound)
        return false;
    out.kind = kind;
    out.target = address;
    return true;
}

// An empty path means the root itself. transform is an output as well and can be set although the
// result is null, when the node exists but lacks the component.
Vexel::Component* AnimationBinder::FindComponent(const CurveID& id, Transform& root, Transform*& transform)
{
    transform = id.path[0] == 0 ? &root : root.FindRelativePath(id.path);
    if (transform == nullptr)
        return nullptr;
    Vexel::GameObject& go = transform->GetGameObject();
    // Materials are reached through the renderer, which then becomes the target object of the
    // binding.
    if (id.classID == ClassID_Material)
        return go.QueryComponentByClassID(ClassID_Renderer);
    return FindMonoBehaviourOfScriptClass(go, id.classID, id.script);
}

// Works without a CurveIDMap, so the ID's hash is not read. Use out after true only: when the
// component is missing it still holds the previous binding. For material kinds target stays the
// plain material index, not a slot as after BindCurves.
bool AnimationBinder::BindCurve(const CurveID& id, Transform& root, BoundCurve& out)
{
    Transform* transform = nullptr;
    Vexel::Component* component = FindComponent(id, root, transform);
    if (component == nullptr || !BindAttribute(id.classID, *component, id.attribute, out))
        return false;
    out.targetObject = component;
    return true;
}

// On return bound[i] belongs to ID i of the map, because curves that cannot be bound are removed
// from both in the same order. materials is appended to, not cleared, so the caller has to empty
// it first.
void AnimationBinder::BindCurves(CurveIDMap& map, Transform& root, std::vector<BoundCurve>& bound, std::vector<BoundMaterial>& materials,
                                 std::vector<Transform*>& affected, int& transformChangedMask)
{
    bound.assign(map.size(), BoundCurve());
    affected.clear();
    transformChangedMask = 0;
    std::unordered_set<Transform*> animated;

    std::vector<bool> keep(map.size(), false);
    for (size_t e = 0; e < map.size(); ++e)
    {
        const CurveID& id = map.GetID(int(e));
        Transform* transform = nullptr;
        Vexel::Component* component = FindComponent(id, root, transform);
        BoundCurve curve;
        if (component == nullptr || !BindAttribute(id.classID, *component, id.attribute, curve))
            continue;
        if (id.classID == ClassID_Transform)
        {
            animated.insert(transform);
            // The lengths 15 and 12 cover just the property name, so a path to one part, such as
            // "m_LocalPosition.x", sets the bit too.
            if (std::strncmp(id.attribute, "m_LocalRotation", 15) == 0)
                transformChangedMask |= 2;
            if (std::strncmp(id.attribute, "m_LocalPosition", 15) == 0)
                transformChangedMask |= 1;
            if (std::strncmp(id.attribute, "m_LocalScale", 12) == 0)
                transformChangedMask |= 8;
        }
        curve.targetObject = component;
        // Relies on the material kinds standing last in the enum.
        if (curve.kind >= BoundCurve::kBindMaterialFloat)
        {
            BoundMaterial slot;
            slot.materialIndex = int(reinterpret_cast<intptr_t>(curve.target));
            slot.renderer = static_cast<Renderer*>(component);
            // Curves on the same material of the same renderer share one slot. From here on target
            // is the slot's index instead of the material's.
            size_t index = 0;
            while (index < materials.size() && !(materials[index].materialIndex == slot.materialIndex && materials[index].renderer == slot.renderer))
                ++index;
            if (index == materials.size())
                materials.push_back(slot);
            curve.target = reinterpret_cast<void*>(intptr_t(index));
        }
        bound[e] = curve;
        keep[e] = true;
    }

    if (std::count(keep.begin(), keep.end(), true) != std::ptrdiff_t(bound.size()))
    {
        std::vector<BoundCurve> kept;
        for (size_t e = 0; e < bound.size(); ++e)
            if (keep[e])
                kept.push_back(bound[e]);
        bound.swap(kept);
        map.Compact(keep);
    }

    // The top-most animated transforms: the notification reaches the rest.
    std::vector<Transform*> stack(1, &root);
    // Walks depth first, pushing children last to first so that they are visited in order. Below
    // an animated transform the walk stops: if A and its child B are both animated, A alone is
    // listed.
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        if (animated.count(t) != 0)
        {
            affected.push_back(t);
            continue;
        }
        for (int i = t->GetChildCount() - 1; i >= 0; --i)
            stack.push_back(&t->GetChild(i));
    }
}

// Asks for the renderer's own instance, so that animating it does not change the shared material.
// The result is null for an index outside the renderer's materials, and callers have to expect
// that.
Vexel::Material* GetBoundMaterial(int materialIndex, Renderer& renderer)
{
    if (materialIndex < 0 || materialIndex >= renderer.GetMaterialCount())
        return nullptr;
    Vexel::Material* shared = renderer.GetMaterial(materialIndex);
    Vexel::Material* instance = Vexel::Material::GetInstantiatedMaterial(shared, &renderer, true);
    // A new instance has to be set on the renderer, or writes to it would not show.
    if (instance != nullptr && instance != shared)
        renderer.SetMaterial(PPtr<Vexel::Material>(instance), materialIndex);
    return instance;
}

// ---------------------------------------------------------------------------
// The component's side: rebinding, sorting, blending.

namespace
{
// Caches the hash in the clip's record, so later rebuilds skip hashing the strings. If a record's
// path or attribute changes, its hash has to go back to 0, or the stale one stays in use.
template<class Curve>
CurveID MakeCurveID(Curve& record, int classID, const char* attribute, Object* script)
{
    CurveID id(record.path.c_str(), classID, attribute, script, uint32_t(record.hash));
    if (record.hash == 0)
    {
        id.CalculateHash();
        record.hash = int(id.hash);
    }
    return id;
}

Object* ResolveScript(const FloatCurve& curve)
{
    return curve.classID == ClassID_MonoBehaviour ? curve.script.Dereference() : nullptr;
}

// Every curve of the clip with its ID, in binding order.
template<class Visit>
void ForEachCurve(AnimationClip& clip, Visit visit)
{
    // The curve is passed untyped, and WriteBoundCurve casts it back by the kind of the binding.
    for (QuaternionCurve& c : clip.GetRotationCurves())
        visit(MakeCurveID(c, ClassID_Transform, "m_LocalRotation", nullptr), static_cast<void*>(&c.curve), c.curve.GetKeyCount());
    for (Vector3Curve& c : clip.GetPositionCurves())
        visit(MakeCurveID(c, ClassID_Transform, "m_LocalPosition", nullptr), static_cast<void*>(&c.curve), c.curve.GetKeyCount());
    for (Vector3Curve& c : clip.GetScaleCurves())
        visit(MakeCurveID(c, ClassID_Transform, "m_LocalScale", nullptr), static_cast<void*>(&c.curve), c.curve.GetKeyCount());
    for (FloatCurve& c : clip.GetFloatCurves())
        visit(MakeCurveID(c, c.classID, c.attribute.c_str(), ResolveScript(c)), static_cast<void*>(&c.curve), c.curve.GetKeyCount());
}

// The threshold keeps a tiny sum from blowing the weights up.
inline float InverseOrZero(float x)
{
    return x > 0.0001F ? 1.0F / x : 0.0F;
}

// Layer groups in list order take the weight they sum to and leave the rest;
// the result is normalised to sum 1.
template<class Contributes>
void ComputeWeights(AnimationState* const* states, int count, float* weights, Contributes contributes)
{
    // Layers 1 and 0 with weights 0.25 and 1 give the sums {0.25, 1}. The first group takes 0.25
    // and leaves 0.75, so the second state ends at 0.75.
    std::vector<float> sums(size_t(count) + 1, 0.0F);
    std::vector<int> groups(size_t(count), 0);
    int g = 0;
    int previousLayer = count > 0 ? states[0]->GetLayer() : 0;
    for (int j = 0; j < count; ++j)
    {
        if (contributes(j))
        {
            if (states[j]->GetLayer() != previousLayer)
                ++g;
            sums[size_t(g)] += states[j]->GetWeight();
            groups[size_t(j)] = g;
            weights[j] = states[j]->GetWeight();
        }
        else
        {
            weights[j] = 0.0F;
            groups[size_t(j)] = 0;
        }
        previousLayer = states[j]->GetLayer();
    }
    std::vector<float> scale(size_t(g) + 1, 0.0F);
    float remaining = 1.0F;
    for (int h = 0; h <= g; ++h)
    {
        // A group summing to less than 1 keeps its weights, a larger one is scaled down. Two
        // states of weight 1 on one layer get 0.5 each, and remaining falls to 1 - 2 = -1, clamped
        // to 0, so later groups get nothing.
        scale[size_t(h)] = InverseOrZero(std::max(sums[size_t(h)], 1.0F)) * remaining;
        remaining = remaining - remaining * sums[size_t(h)];
        if (!(remaining > 0.0F))
            remaining = 0.0F;
    }
    float total = 0.0F;
    for (int j = 0; j < count; ++j)
    {
        weights[j] *= scale[size_t(groups[size_t(j)])];
        total += weights[j];
    }
    // A lone state of weight 0.5 comes out as 1 and writes its full value rather than half of it.
    // Without contributors the total is 0 and the weights stay 0.
    const float inverse = InverseOrZero(total);
    for (int j = 0; j < count; ++j)
        weights[j] *= inverse;
}

// States with a blend mode other than 0 take no part in the mix. Both blend paths use this test.
bool IsMixing(const AnimationState& s)
{
    return s.GetClip() != nullptr && s.GetEnabled() && s.GetWeight() > 0.0001F && s.GetBlendMode() == 0;
}

void WriteMaterial(Animation& animation, const BoundCurve& curve, float value)
{
    // The material is looked up again on each write, so one exchanged on the renderer since
    // binding is picked up.
    const BoundMaterial& slot = animation.GetBoundMaterials()[size_t(intptr_t(curve.target))];
    Vexel::Material* material = GetBoundMaterial(slot.materialIndex, *slot.renderer);
    if (material == nullptr)
        return;
    switch (curve.kind)
    {
    case BoundCurve::kBindMaterialFloat: material->SetFloat(curve.propertyID, value); break;
    case BoundCurve::kBindMaterialColor: material->SetColorIndexed(curve.propertyID, curve.component, value); break;
    case BoundCurve::kBindMaterialTextureRotation: material->SetTextureRotation(curve.propertyID, value); break;
    case BoundCurve::kBindMaterialScaleOffset: material->SetTextureScaleOffsetIndexed(curve.propertyID, curve.component, value); break;
    default: break;
    }
}

// Writes one bound curve's mix. `take(j)` says whether state j counts;
// false when nothing was written.
template<class Take>
bool WriteBoundCurve(Animation& animation, BoundCurve& curve, size_t index, AnimationState* const* states, int count, const float* weights,
                     Take take, bool startInTarget, Object*& lastWritten)
{
    // take may accept only states that have a curve at this index, since the pointer is followed
    // without a check.
    bool any = false;
    switch (curve.kind)
    {
    case BoundCurve::kBindTransformRotation:
    {
        Quaternionf local(0, 0, 0, 0);
        // When the sum is built in the target's own memory, it has to be zeroed first, as it still
        // holds the old rotation.
        Quaternionf& sum = startInTarget ? *static_cast<Quaternionf*>(curve.target) : local;
        sum = Quaternionf(0, 0, 0, 0);
        for (int j = 0; j < count; ++j)
        {
            if (!take(j))
                continue;
            any = true;
            Quaternionf q = static_cast<AnimationCurveQuaternionf*>(states[j]->GetCurves()[index])->EvaluateClamp(states[j]->GetWrappedTime());
            // q and -q are the same rotation but cancel out when added, so q is flipped when it
            // points away from the sum. The first state meets a zero sum and keeps its sign.
            float s = Dot(q, sum) < 0.0F ? -1.0F : 1.0F;
            sum += q * (weights[j] * s);
        }
        // A weighted sum is not of unit length, so it is normalised. In place, this has to run
        // even without a contributor, because the target was zeroed.
        if (any || startInTarget)
            *static_cast<Quaternionf*>(curve.target) = QuaternionNormalizeSafe(sum);
        break;
    }
    case BoundCurve::kBindTransformPosition:
    case BoundCurve::kBindTransformScale:
    {
        Vector3f sum(0, 0, 0);
        for (int j = 0; j < count; ++j)
        {
            if (!take(j))
                continue;
            any = true;
            sum += static_cast<AnimationCurveVector3f*>(states[j]->GetCurves()[index])->EvaluateClamp(states[j]->GetWrappedTime()) * weights[j];
        }
        if (any)
        {
            *static_cast<Vector3f*>(curve.target) = sum;
            // The scale was written straight into the field, so the flags derived from it have to
            // be brought up to date.
            if (curve.kind == BoundCurve::kBindTransformScale)
                static_cast<Transform*>(curve.targetObject)->RecomputeScaleFlags();
        }
        break;
    }
    default:
    {
        float sum = 0.0F;
        for (int j = 0; j < count; ++j)
        {
            if (!take(j))
                continue;
            any = true;
            sum += static_cast<AnimationCurve*>(states[j]->GetCurves()[index])->EvaluateClamp(states[j]->GetWrappedTime()) * weights[j];
        }
        if (!any)
            break;
        if (curve.kind == BoundCurve::kBindFloat || curve.kind == BoundCurve::kBindBool)
        {
            // A mixed bool is true once true states have a noticeable share: 1 at weight 0.25 with
            // 0 at 0.75 gives 0.25, which is stored as 1.
            if (curve.kind == BoundCurve::kBindFloat)
                *static_cast<float*>(curve.target) = sum;
            else
                *static_cast<uint8_t*>(curve.target) = (sum > 0.001F || sum < -0.001F) ? 1 : 0;
            // One wake-up per run of writes to the same object.
            if (curve.targetObject != lastWritten)
            {
                // The object of the last run stays pending in lastWritten, and the callers wake it
                // after their loop.
                if (lastWritten != nullptr)
                    lastWritten->WakeUp(0);
                lastWritten = curve.targetObject;
            }
        }
        else
            WriteMaterial(animation, curve, sum);
        break;
    }
    }
    return any;
}
} // namespace

// The bindings point into the destroyed target, so the whole set is dropped. The rebind bit makes
// the next Sample bind what is left.
void Animation::OnBoundTargetDestroyed(Object*, Object* receiver)
{
    if (Animation* animation = dynamic_vexel_cast<Animation>(receiver))
        animation->ClearBoundCurves();
}

void Animation::ClearBoundCurves()
{
    // An installed function replaces the code below, which runs when the entry is null. Such a
    // function must not call this method while installed, or it would recurse without end.
    if (GetAnimationSamplingFunctions().ClearBoundCurves != nullptr)
    {
        GetAnimationSamplingFunctions().ClearBoundCurves(*this);
        return;
    }
    if (m_BoundCurves.empty())
        return;
    if (NotificationManager* notifications = GetNotificationManagerPtr())
        notifications->RemoveAllNotificationsOfReceiver(kOnDestroyedComponent, this);
    m_BoundCurves.clear();
    m_BoundMaterials.clear();
    m_DirtyMask |= AnimationState::kRebindDirtyMask;
}

void Animation::RebuildBoundCurves()
{
    if (GetAnimationSamplingFunctions().RebuildBoundCurves != nullptr)
    {
        GetAnimationSamplingFunctions().RebuildBoundCurves(*this);
        return;
    }
    // IDs from the clips of all states are gathered before binding, so that an index means the
    // same value in each state. The curve arrays are sized after BindCurves, which may shrink the
    // map.
    CurveIDMap map;
    Vexel::GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    NotificationManager* notifications = GetNotificationManagerPtr();
    if (!m_BoundCurves.empty() && notifications != nullptr)
        notifications->RemoveAllNotificationsOfReceiver(kOnDestroyedComponent, this);
    m_BoundMaterials.clear();
    if (root != nullptr)
    {
        for (AnimationState* state : m_AnimationStates)
            if (AnimationClip* clip = state->GetClip())
                ForEachCurve(*clip, [&map](const CurveID& id, void*, int) { map.Insert(id); });
        GetAnimationBinder().BindCurves(map, *root, m_BoundCurves, m_BoundMaterials, m_AffectedTransforms, m_TransformChangedMask);
        if (notifications != nullptr)
        {
            for (const BoundCurve& curve : m_BoundCurves)
                if (curve.targetObject != nullptr)
                    notifications->AddNotification(kOnDestroyedComponent, &Animation::OnBoundTargetDestroyed, this, curve.targetObject);
        }
        for (AnimationState* state : m_AnimationStates)
        {
            state->ClearCurves();
            state->AllocateCurves(int(map.size()));
            if (AnimationClip* clip = state->GetClip())
            {
                void** curves = state->GetCurves();
                ForEachCurve(*clip, [&map, curves](const CurveID& id, void* curve, int keys) {
                    // A curve with fewer than two keys keeps its binding but is not entered for
                    // the state, so it adds nothing to the mix. Find gives -1 for a curve that
                    // BindCurves dropped.
                    if (keys < 2)
                        return;
                    int index = map.Find(id);
                    if (index >= 0)
                        curves[index] = curve;
                });
            }
        }
    }
    else
    {
        m_BoundCurves.clear();
        m_AffectedTransforms.clear();
    }
    m_BindsScriptFields = false;
    for (const BoundCurve& curve : m_BoundCurves)
        if ((curve.kind == BoundCurve::kBindFloat || curve.kind == BoundCurve::kBindBool) && curve.targetObject != nullptr &&
            curve.targetObject->GetClassID() == ClassID_MonoBehaviour)
            m_BindsScriptFields = true;
    m_BoundAtWrapperMoves = Object::GetScriptingWrapperMoves();
    // The new bindings have empty state masks. A count of 0 keeps RebuildActiveStateList from
    // taking its unchanged-list shortcut once a state mixes, so the masks get filled.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~AnimationState::kRebindDirtyMask;
}

void Animation::SortStates()
{
    // Higher layers come first because ComputeWeights serves earlier groups first. Ties go by
    // descending name, and states with equal names keep their order.
    std::stable_sort(m_AnimationStates.begin(), m_AnimationStates.end(), [](const AnimationState* a, const AnimationState* b) {
        if (a->GetLayer() != b->GetLayer())
            return a->GetLayer() > b->GetLayer();
        return a->GetName() > b->GetName();
    });
    RebuildStateData();
    m_DirtyMask &= ~AnimationState::kLayersDirtyMask;
    // Bit l of a state mask means position l in the active list, so a new order makes the masks
    // stale.
    m_ActiveStateCount = 0;
}

// Returns false when 32 states are collected and the list goes on, even if the rest do not mix. A
// state mask has no bits beyond that, so Sample falls back to BlendAllStates.
bool Animation::RebuildActiveStateList()
{
    int collected = 0;
    bool changed = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if (collected == kMaxActiveStates)
            return false;
        if (!IsMixing(*state))
            continue;
        if (m_ActiveStates[collected] != state)
            changed = true;
        m_ActiveStates[collected++] = state;
    }
    // The same states in the same order leave the masks valid, which spares the walk over the
    // bound curves.
    if (collected == m_ActiveStateCount && !changed)
        return true;
    m_ActiveStateCount = collected;
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        UInt32 mask = 0;
        // If active states 0 and 2 have this curve, the mask is 1 + 4 = 5.
        for (int l = 0; l < collected; ++l)
            if (m_ActiveStates[l]->GetCurves() != nullptr && m_ActiveStates[l]->GetCurves()[k] != nullptr)
                mask |= 1u << l;
        m_BoundCurves[k].stateMask = mask;
    }
    return true;
}

void Animation::BlendActiveStates()
{
    float weights[kMaxActiveStates];
    const int count = m_ActiveStateCount;
    // The weights depend on which states have the curve, so they are computed again only when the
    // mask differs from the previous curve's.
    UInt32 currentMask = m_BoundCurves.empty() ? 0 : m_BoundCurves[0].stateMask;
    ComputeWeights(m_ActiveStates, count, weights, [currentMask](int j) { return (currentMask & (1u << j)) != 0; });
    Object* lastWritten = nullptr;
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        BoundCurve& curve = m_BoundCurves[k];
        const UInt32 mask = curve.stateMask;
        if (mask != currentMask)
        {
            currentMask = mask;
            ComputeWeights(m_ActiveStates, count, weights, [mask](int j) { return (mask & (1u << j)) != 0; });
        }
        if (mask == 0)
            continue;
        WriteBoundCurve(*this, curve, k, m_ActiveStates, count, weights, [mask](int j) { return (mask & (1u << j)) != 0; }, true, lastWritten);
    }
    if (lastWritten != nullptr)
        lastWritten->WakeUp(0);
}

// Needs no masks, so the number of states is not limited, at the price of testing the states and
// computing the weights for each curve.
void Animation::BlendAllStates()
{
    const int count = int(m_AnimationStates.size());
    std::vector<float> weights(static_cast<size_t>(count));
    AnimationState* const* states = m_AnimationStates.data();
    Object* lastWritten = nullptr;
    for (size_t k = 0; k < m_BoundCurves.size(); ++k)
    {
        auto has = [states, k](int j) { return IsMixing(*states[j]) && states[j]->GetCurves() != nullptr && states[j]->GetCurves()[k] != nullptr; };
        ComputeWeights(states, count, weights.data(), has);
        const float* w = weights.data();
        // A state crowded out by earlier groups has a weight near 0 and is skipped. If none is
        // left the target stays untouched, since the sum is not built in place here.
        WriteBoundCurve(*this, m_BoundCurves[k], k, states, count, w, [&](int j) { return has(j) && w[j] > 0.0001F; }, false, lastWritten);
    }
    if (lastWritten != nullptr)
        lastWritten->WakeUp(0);
}

void Animation::SendTransformChanged()
{
    // Bit 16 is added when sending, so a change of m_AnimatePhysics needs no rebinding.
    const int mask = m_TransformChangedMask | (m_AnimatePhysics ? 16 : 0);
    for (Transform* transform : m_AffectedTransforms)
        transform->SendTransformChanged(mask);
}

void Animation::Sample()
{
    if (GetAnimationSamplingFunctions().Sample != nullptr)
    {
        GetAnimationSamplingFunctions().Sample(*this);
        return;
    }
    // After a move the bound addresses are stale, so the rebind has to happen before anything is
    // written.
    if (m_BindsScriptFields && m_BoundAtWrapperMoves != Object::GetScriptingWrapperMoves())
        m_DirtyMask |= AnimationState::kRebindDirtyMask;
    // Rebinding and sorting both reset the active count, so they have to come before
    // RebuildActiveStateList.
    if ((m_DirtyMask & AnimationState::kRebindDirtyMask) != 0)
        RebuildBoundCurves();
    if ((m_DirtyMask & AnimationState::kLayersDirtyMask) != 0)
        SortStates();
    if (m_BoundCurves.empty())
        return;
    if (RebuildActiveStateList())
    {
        if (m_ActiveStateCount != 0)
            BlendActiveStates();
    }
    else
        BlendAllStates();
    // Sent after the writes so that receivers see the new values. It goes out even when no state
    // was mixing.
    SendTransformChanged();
}

void SampleAnimation(Vexel::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    std::pair<float, float> range = clip.GetRange();
    // The time is wrapped once by the range of the whole clip, so its curves are evaluated at the
    // same moment.
    const float t = WrapAnimationTime(time, range.first, range.second, wrapMode);
    Transform* root = gameObject.QueryComponent<Transform>();
    if (root == nullptr)
        return;
    AnimationBinder& binder = GetAnimationBinder();
    BoundCurve bound;
    for (QuaternionCurve& c : clip.GetRotationCurves())
    {
        // Curves with fewer than two keys are skipped before the binding is tried, as in the state
        // path. The hash can stay 0 because BindCurve does not read it.
        if (c.curve.GetKeyCount() < 2 || !binder.BindCurve(CurveID(c.path.c_str(), ClassID_Transform, "m_LocalRotation", nullptr, 0), *root, bound))
            continue;
        *static_cast<Quaternionf*>(bound.target) = QuaternionNormalizeSafe(c.curve.EvaluateClamp(t));
        bound.targetObject->WakeUp(0);
    }
    for (int list = 0; list < 2; ++list)
    {
        for (Vector3Curve& c : list == 0 ? clip.GetPositionCurves() : clip.GetScaleCurves())
        {
            if (c.curve.GetKeyCount() < 2 ||
                !binder.BindCurve(CurveID(c.path.c_str(), ClassID_Transform, list == 0 ? "m_LocalPosition" : "m_LocalScale", nullptr, 0), *root, bound))
                continue;
            *static_cast<Vector3f*>(bound.target) = c.curve.EvaluateClamp(t);
            bound.targetObject->WakeUp(0);
        }
    }
    for (FloatCurve& c : clip.GetFloatCurves())
    {
        if (c.curve.GetKeyCount() < 2 || !binder.BindCurve(CurveID(c.path.c_str(), c.classID, c.attribute.c_str(), ResolveScript(c), 0), *root, bound))
            continue;
        const float v = c.curve.EvaluateClamp(t);
        if (bound.kind == BoundCurve::kBindFloat)
            *static_cast<float*>(bound.target) = v;
        else if (bound.kind == BoundCurve::kBindBool)
            *static_cast<uint8_t*>(bound.target) = (v > 0.001F || v < -0.001F) ? 1 : 0;
        else
        {
            // Here target is the material index itself, as BindCurve makes no slots.
            Vexel::Material* material = GetBoundMaterial(int(intptr_t(bound.target)), *static_cast<Renderer*>(bound.targetObject));
            if (material == nullptr)
                continue;
            switch (bound.kind)
            {
            case BoundCurve::kBindMaterialFloat: material->SetFloat(bound.propertyID, v); break;
            case BoundCurve::kBindMaterialColor: material->SetColorIndexed(bound.propertyID, bound.component, v); break;
            case BoundCurve::kBindMaterialTextureRotation: material->SetTextureRotation(bound.propertyID, v); break;
            default: material->SetTextureScaleOffsetIndexed(bound.propertyID, bound.component, v); break;
            }
            // The write went to the material and not to the component's fields, so the wake-up
            // below is skipped.
            continue;
        }
        bound.targetObject->WakeUp(0);
    }
}
