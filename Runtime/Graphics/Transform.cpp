#include "Runtime/Graphics/Transform.h"
#include "Runtime/BaseClasses/LoadRepair.h"

#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <optional>
#include <unordered_set>

#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LogAssert.h"

IMPLEMENT_CLASS(Transform)
IMPLEMENT_OBJECT_SERIALIZE(Transform)

namespace
{
const float kScaleEpsilon = 0.0001F;
const float kInverseScaleEpsilon = 0.00001F;
const float kRotateAxisEpsilon = 0.00001F;
const float kRadToDegrees = 57.295776F;
const float kDegreesToRad = 0.017453294F;
// Transforms filled per pass of the cached-matrix build.
const int kCachedChainPass = 32;
const int kMaxPathRecursion = 2000;
// Walk frames kept on the stack; deeper subtrees spill to the heap.
const size_t kWalkFrames = 64;

// Scale components too small to divide by map to 0.
Vector3f InverseScaleSafe(const Vector3f& s)
{
    return Vector3f(Abs(s.x) > kInverseScaleEpsilon ? 1.0F / s.x : 0.0F,
                    Abs(s.y) > kInverseScaleEpsilon ? 1.0F / s.y : 0.0F,
                    Abs(s.z) > kInverseScaleEpsilon ? 1.0F / s.z : 0.0F);
}

Matrix3x3f RotationScaleMatrix(const Quaternionf& q, const Vector3f& s)
{
    Matrix3x3f r, scale;
    QuaternionToMatrix3x3(q, r);
    scale.SetScale(s);
    return r * scale;
}

int gFindRelativePathDepth = 0;

// Bumped whenever father links may have changed without SetParent's check
// (a transfer, a caller holding the father link): a walk up that found a
// root under an older stamp proves nothing any more. The loading thread
// reads transforms too.
std::atomic<UInt32> gFatherLinksStamp{1};

void FatherLinksMayHaveChanged()
{
    gFatherLinksStamp.fetch_add(1, std::memory_order_relaxed);
}

// Visits the chain from its root down to t, without recursion: each walk
// up to the root that combines values from the top down goes through here,
// in the order a recursion would have combined them.
template<class Visit>
void VisitFromRootDown(const Transform* t, Visit visit)
{
    const Transform* onStack[kWalkFrames];
    std::vector<const Transform*> spilled;
    size_t count = 0;
    for (const Transform* a = t; a != nullptr; a = a->GetParent())
    {
        if (count < kWalkFrames)
            onStack[count] = a;
        else
        {
            if (spilled.empty())
                spilled.assign(onStack, onStack + kWalkFrames);
            spilled.push_back(a);
        }
        ++count;
    }
    const Transform* const* chain = spilled.empty() ? onStack : spilled.data();
    for (size_t i = count; i-- > 0;)
        visit(chain[i]);
}

// Visits root and then its subtree depth first in child order, without
// recursion: a hierarchy can be deeper than the stack. visit(t) says whether
// to go below t. The child count is read again at every step, so a visit
// that changes a child list is followed as a recursive walk would follow it.
template<class Visit>
void WalkSubtree(Transform* root, Visit visit)
{
    if (!visit(root))
        return;
    struct Frame
    {
        Transform* transform;
        size_t next;
    };
    Frame onStack[kWalkFrames];
    std::vector<Frame> spilled;
    Frame* frames = onStack;
    size_t capacity = kWalkFrames;
    size_t depth = 0;
    frames[depth++] = Frame{root, 0};
    while (depth > 0)
    {
        Frame& top = frames[depth - 1];
        if (top.next >= size_t(top.transform->GetChildCount()))
        {
            --depth;
            continue;
        }
        Transform* child = top.transform->GetChildForWalk(top.next++);
        if (child == nullptr || !visit(child))
            continue;
        if (depth == capacity)
        {
            spilled.resize(capacity * 2);
            if (frames == onStack)
                std::copy(onStack, onStack + depth, spilled.begin());
            frames = spilled.data();
            capacity *= 2;
        }
        frames[depth++] = Frame{child, 0};
    }
}
} // namespace

const char* TransformPPtr::GetTypeString()
{
    static const std::string typeString = std::string("PPtr<") + Transform::GetClassStringStatic() + ">";
    return typeString.c_str();
}

int ComputeScaleClass(const Vector3f& s)
{
    bool uniform = Abs(s.x - s.y) < kScaleEpsilon && Abs(s.y - s.z) < kScaleEpsilon;
    if (uniform)
    {
        if (Abs(s.x - 1.0F) < kScaleEpsilon)
            return kNoScale;
        if (s.x > 0.0F)
            return kUniformScale;
        return kNonUniformScale | kNegativeScale;
    }
    if (s.x <= 0.0F || s.y <= 0.0F || s.z <= 0.0F)
        return kNonUniformScale | kNegativeScale;
    return kNonUniformScale;
}

Transform::Transform(BaseAllocator* allocator, ObjectCreationMode mode)
    : Super(allocator, mode)
    , m_LocalRotation(0.0F, 0.0F, 0.0F, 1.0F)
    , m_LocalPosition(0.0F, 0.0F, 0.0F)
    , m_LocalScale(1.0F, 1.0F, 1.0F)
    , m_InternalTransformType(kNoScale)
    , m_Children(engine_allocator<TransformPtr>(allocator))
    , m_CachedTransformMatrix(Matrix4x4f::identity)
    , m_CachedTransformType(kNoScale)
    , m_CacheFlags(0)
    , m_ReachesRootStamp(0)
{
}

// Releases only the child list: detaching belongs to game-object destruction.
Transform::~Transform() {}

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalRotation, "m_LocalRotation", 0x800);
    transfer.Transfer(m_LocalPosition, "m_LocalPosition", 0x800);
    transfer.Transfer(m_LocalScale, "m_LocalScale", 0x800);
    transfer.Transfer(m_Children, "m_Children", 0x10000 | kStrongPPtrMask | 0x20 | kHiddenFieldMask);
    transfer.Transfer(m_Father, "m_Father", 0x10000 | kClearUnmappedReferenceMask | kHiddenFieldMask);
    FatherLinksMayHaveChanged();
    RecomputeScaleFlags();
}

void Transform::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LocalRotation = Quaternionf(0.0F, 0.0F, 0.0F, 1.0F);
    m_LocalPosition = Vector3f(0.0F, 0.0F, 0.0F);
    m_LocalScale = Vector3f(1.0F, 1.0F, 1.0F);
    RecomputeScaleFlags();
}

void Transform::WakeUp(int mode)
{
    Super::WakeUp(mode);
    ClearCaches(kMatrixCached | kMatrixCurrent);
    // Right after loading the values are as stored: nobody needs telling.
    if ((mode & 1) == 0)
    {
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
        RecomputeScaleFlags();
    }
}

UInt32 Transform::GetSupportedMessages()
{
    Vexel::GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->WillHandleMessage(kOnTransformChanged))
        return kSupportsTransformChanged;
    return 0;
}

void Transform::RecomputeScaleFlags()
{
    m_InternalTransformType = ComputeScaleClass(m_LocalScale);
}

// ---------------------------------------------------------------------------
// Local values

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalRotationSafe(const Quaternionf& rotation)
{
    SetLocalRotation(QuaternionNormalizeSafe(rotation));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    RecomputeScaleFlags();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalRotation = QuaternionNormalizeSafe(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    RecomputeScaleFlags();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(QuaternionNormalizeSafe(m_LocalRotation)) * kRadToDegrees;
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotationSafe(EulerToQuaternion(degrees * kDegreesToRad));
}

void Transform::SendTransformChanged(int mask)
{
    // Children move with their parent: their world position changes too.
    WalkSubtree(this, [this, mask](Transform* t) {
        t->m_CacheFlags = 0;
        Vexel::GameObject* go = t->GetGameObjectPtr();
        if (go != nullptr)
        {
            UInt32 supported = go->GetSupportedMessages();
            if (supported == 0xffffffffu)
                supported = go->ComputeSupportedMessages();
            if (supported & kSupportsTransformChanged)
            {
                MessageData data = MessageData::Int(t == this ? mask : mask | kPositionChanged);
                go->SendMessageAny(kOnTransformChanged, data);
            }
        }
        return true;
    });
}

void Transform::ClearCaches(UInt8 flags)
{
    WalkSubtree(this, [this, flags](Transform* t) {
        bool had = (t->m_CacheFlags & flags) != 0;
        // The matrix goes, and with it what says it is current.
        t->m_CacheFlags &= UInt8(~((flags & kMatrixCached) ? (kMatrixCached | kMatrixCurrent | kChainMirrored) : flags));
        return had || t == this;
    });
}

Transform::TransformPtr& Transform::GetParentPtrInternal()
{
    ClearCaches(kMatrixCached | kMatrixCurrent);
    FatherLinksMayHaveChanged();
    return m_Father;
}

// ---------------------------------------------------------------------------
// World values

Vector3f Transform::GetWorldPosition() const
{
    // From the cached matrix while it agrees with every local value above:
    // reading the positions of a whole hierarchy then costs one product per
    // transform instead of a walk to the root from each.
    if ((m_CacheFlags & kMatrixCurrent) == 0)
        UpdateCachedChain(kMatrixCurrent);
    return m_CachedTransformMatrix.GetPosition();
}

Quaternionf Transform::GetWorldRotation() const
{
    Quaternionf q = m_LocalRotation;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        q = a->m_LocalRotation * q;
    return q;
}

void Transform::GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(p, a->m_LocalScale)) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
    }
    position = p;
    rotation = q;
}

void Transform::SetWorldPosition(const Vector3f& position)
{
    Transform* father = GetParent();
    SetLocalPosition(father != nullptr ? father->InverseTransformPoint(position) : position);
}

void Transform::SetWorldRotation(const Quaternionf& rotation)
{
    Transform* father = GetParent();
    SetLocalRotationSafe(father != nullptr ? Conjugate(father->GetWorldRotation()) * rotation : rotation);
}

void Transform::SetWorldPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    Transform* father = GetParent();
    if (father != nullptr)
    {
        m_LocalPosition = father->InverseTransformPoint(position);
        m_LocalRotation = QuaternionNormalizeSafe(Conjugate(father->GetWorldRotation()) * rotation);
    }
    else
    {
        m_LocalPosition = position;
        m_LocalRotation = QuaternionNormalizeSafe(rotation);
    }
    ClearCaches(kMatrixCurrent);
}

void Transform::SetWorldPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetWorldPositionAndRotationWithoutNotification(position, rotation);
    SendTransformChanged(kPositionChanged | kRotationChanged);
}

void Transform::SetWorldPositionWithoutNotification(const Vector3f& position)
{
    Transform* father = GetParent();
    m_LocalPosition = father != nullptr ? father->InverseTransformPoint(position) : position;
    ClearCaches(kMatrixCurrent);
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    for (const Transform* a = this; a != nullptr; a = a->GetParent())
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(p, a->m_LocalScale)) + a->m_LocalPosition;
    return p;
}

Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    Vector3f p = point;
    VisitFromRootDown(this, [&p](const Transform* t) {
        p = RotateVectorByQuat(Conjugate(t->m_LocalRotation), p - t->m_LocalPosition);
        if (t->m_InternalTransformType != kNoScale)
            p = Scale(p, InverseScaleSafe(t->m_LocalScale));
    });
    return p;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(GetWorldRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return RotateVectorByQuat(Conjugate(GetWorldRotation()), direction);
}

void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    Vector3f localAxis = InverseTransformDirection(worldAxis);
    if (SqrMagnitude(localAxis) > kRotateAxisEpsilon)
    {
        localAxis = Normalize(localAxis);
        m_LocalRotation = QuaternionNormalize(m_LocalRotation * AxisAngleToQuaternion(localAxis, angle));
        SendTransformChanged(kRotationChanged);
    }
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float angle)
{
    if (SqrMagnitude(localAxis) > kRotateAxisEpsilon)
    {
        Vector3f axis = Normalize(localAxis);
        m_LocalRotation = QuaternionNormalize(AxisAngleToQuaternion(axis, angle) * m_LocalRotation);
        SendTransformChanged(kRotationChanged);
    }
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f rs;
    bool top = true;
    VisitFromRootDown(this, [&rs, &top](const Transform* t) {
        Matrix3x3f local = RotationScaleMatrix(t->m_LocalRotation, t->m_LocalScale);
        rs = top ? local : rs * local;
        top = false;
    });
    return rs;
}

namespace
{
// The scale along the world rotation's own axes, shear left out.
Vector3f LossyScale(const Quaternionf& worldRotation, const Matrix3x3f& worldRotationAndScale)
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix3x3(Conjugate(worldRotation), inverseRotation);
    Matrix3x3f m = inverseRotation * worldRotationAndScale;
    return Vector3f(m[0], m[4], m[8]);
}

// A mirror survives only an odd number of flipped axes of the world scale.
bool MirroredWorldScale(const Quaternionf& worldRotation, const Matrix3x3f& worldRotationAndScale)
{
    const Vector3f s = LossyScale(worldRotation, worldRotationAndScale);
    int negatives = (s.x < 0.0F) + (s.y < 0.0F) + (s.z < 0.0F);
    return (negatives & 1) != 0;
}
}

Vector3f Transform::GetWorldScaleLossy() const
{
    return LossyScale(GetWorldRotation(), GetWorldRotationAndScale());
}

// ---------------------------------------------------------------------------
// Matrices

int Transform::CalculateLocalMatrix(Matrix4x4f& out) const
{
    if (m_InternalTransformType == kNoScale)
        out.SetTR(m_LocalPosition, m_LocalRotation);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m_InternalTransformType;
}

int Transform::FinalizeWorldScaleClass(int c) const
{
    if ((c & (kNonUniformScale | kNegativeScale)) == 0)
        return c;
    if (c & kNonUniformScale)
        c &= ~kUniformScale;
    if ((c & kNegativeScale) && !MirroredWorldScale(GetWorldRotation(), GetWorldRotationAndScale()))
        c &= ~kNegativeScale;
    return c;
}

int Transform::GetLocalToWorldMatrix(Matrix4x4f& out)
{
    if ((m_CacheFlags & kMatrixCached) == 0)
        UpdateCachedChain(kMatrixCached);
    out = m_CachedTransformMatrix;
    return m_CachedTransformType;
}

int Transform::ClassBelow() const
{
    return m_CachedTransformType | ((m_CacheFlags & kChainMirrored) != 0 ? kNegativeScale : 0);
}

void Transform::UpdateCachedChain(UInt8 stopFlag) const
{
    // Most often only this transform is missing: a hierarchy read from the
    // top down fills one transform per call.
    const Transform* father = GetParent();
    if (father == nullptr || (father->m_CacheFlags & stopFlag) != 0)
    {
        Matrix4x4f local;
        int scaleClass = CalculateLocalMatrix(local);
        UInt8 current = kMatrixCurrent;
        if (father != nullptr)
        {
            MultiplyMatrices4x4(&father->m_CachedTransformMatrix, &local, &m_CachedTransformMatrix);
            scaleClass |= father->ClassBelow();
            current = father->m_CacheFlags & kMatrixCurrent;
        }
        else
            m_CachedTransformMatrix = local;
        m_CachedTransformType = (scaleClass & (kNonUniformScale | kNegativeScale)) != 0 ? FinalizeWorldScaleClass(scaleClass) : scaleClass;
        m_CacheFlags = UInt8(kMatrixCached | current | ((scaleClass & kNegativeScale) != 0 ? kChainMirrored : 0));
        return;
    }
    // Each pass walks up to the first ancestor that has stopFlag (or past the
    // root) and fills the topmost transforms it passed, at most a ring's
    // worth: a chain of any depth is done in passes from the top, with every
    // transform on it cached once.
    while ((m_CacheFlags & stopFlag) == 0)
    {
        const Transform* ring[kCachedChainPass];
        size_t count = 0;
        const Transform* t = this;
        const Transform* stop;
        while (true)
        {
            ring[count++ % kCachedChainPass] = t;
            stop = t->GetParent();
            if (stop == nullptr || (stop->m_CacheFlags & stopFlag) != 0)
                break;
            t = stop;
        }
        // Built from the local values all the way up, or on a matrix that is.
        const UInt8 current = (stop == nullptr || (stop->m_CacheFlags & kMatrixCurrent) != 0) ? kMatrixCurrent : 0;
        int runningClass = stop != nullptr ? stop->ClassBelow() : 0;
        const Transform* father = stop;
        const size_t filled = count < size_t(kCachedChainPass) ? count : size_t(kCachedChainPass);
        // Below a mirror each transform's class needs its world rotation and
        // scale: walked up for once in a pass and carried down from there,
        // not walked up for at every transform (a deep mirrored chain was
        // square in its depth).
        bool carried = false;
        Quaternionf worldRotation;
        Matrix3x3f worldRotationAndScale;
        for (size_t k = 0; k < filled; ++k)
        {
            const Transform* node = ring[(count - 1 - k) % kCachedChainPass];
            Matrix4x4f local;
            runningClass |= node->CalculateLocalMatrix(local);
            if (father != nullptr)
                MultiplyMatrices4x4(&father->m_CachedTransformMatrix, &local, &node->m_CachedTransformMatrix);
            else
                node->m_CachedTransformMatrix = local;
            int c = runningClass;
            if (c & (kNonUniformScale | kNegativeScale))
            {
                if (c & kNonUniformScale)
                    c &= ~kUniformScale;
                // (A class only gains flags down a pass: once carried, the
                // values are carried to the pass's end.)
                if (c & kNegativeScale)
                {
                    if (!carried)
                    {
                        worldRotation = node->GetWorldRotation();
                        worldRotationAndScale = node->GetWorldRotationAndScale();
                        carried = true;
                    }
                    else
                    {
                        worldRotation = worldRotation * node->m_LocalRotation;
                        worldRotationAndScale = worldRotationAndScale * RotationScaleMatrix(node->m_LocalRotation, node->m_LocalScale);
                    }
                    if (!MirroredWorldScale(worldRotation, worldRotationAndScale))
                        c &= ~kNegativeScale;
                }
            }
            node->m_CachedTransformType = c;
            node->m_CacheFlags = UInt8(kMatrixCached | current | ((runningClass & kNegativeScale) != 0 ? kChainMirrored : 0));
            father = node;
        }
    }
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    // Each transform's inverse goes on the left of its father's.
    Matrix4x4f m;
    bool top = true;
    VisitFromRootDown(this, [&m, &top](const Transform* t) {
        Matrix4x4f local;
        local.SetTRInverse(t->m_LocalPosition, t->m_LocalRotation);
        if (t->m_InternalTransformType != kNoScale)
        {
            Matrix4x4f invScale;
            invScale.SetScale(InverseScaleSafe(t->m_LocalScale));
            local = invScale * local;
        }
        m = top ? local : local * m;
        top = false;
    });
    return m;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Vector3f p;
    Quaternionf q;
    GetWorldPositionAndRotation(p, q);
    Matrix4x4f m;
    m.SetTR(p, q);
    return m;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Vector3f p;
    Quaternionf q;
    GetWorldPositionAndRotation(p, q);
    Matrix4x4f m;
    m.SetTRInverse(p, q);
    return m;
}

int Transform::GetWorldTRMatrixAndScaleClass(Matrix4x4f& out) const
{
    Vector3f p = m_LocalPosition;
    Quaternionf q = m_LocalRotation;
    int c = m_InternalTransformType;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        p = RotateVectorByQuat(a->m_LocalRotation, Scale(p, a->m_LocalScale)) + a->m_LocalPosition;
        q = a->m_LocalRotation * q;
        c |= a->m_InternalTransformType;
    }
    out.SetTR(p, q);
    return FinalizeWorldScaleClass(c);
}

int Transform::GetWorldMatrixAndUniformScale(Matrix4x4f& out, float& uniformScale) const
{
    int c = m_InternalTransformType;
    Matrix4x4f m;
    CalculateLocalMatrix(m);
    float s = m_LocalScale.x;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
    {
        Matrix4x4f local;
        c |= a->CalculateLocalMatrix(local);
        m = local * m;
        s *= a->m_LocalScale.x;
    }
    c = FinalizeWorldScaleClass(c);
    if (c & kNonUniformScale)
    {
        out = GetLocalToWorldMatrixNoScale();
        uniformScale = 1.0F;
    }
    else
    {
        out = m;
        uniformScale = s;
    }
    return c;
}

int Transform::GetScaleMatrixWhen(int scaleBits, Matrix4x4f& out)
{
    Matrix4x4f world;
    int c = GetLocalToWorldMatrix(world);
    if (c & scaleBits)
    {
        out = GetWorldToLocalMatrixNoScale() * world;
        out[12] = out[13] = out[14] = 0.0F;
    }
    else
        out.SetIdentity();
    return c;
}

int Transform::GetNonUniformScaleMatrix(Matrix4x4f& out)
{
    return GetScaleMatrixWhen(kNonUniformScale, out);
}

int Transform::GetScaleMatrixIfScaled(Matrix4x4f& out)
{
    return GetScaleMatrixWhen(kUniformScale | kNonUniformScale, out);
}

// ---------------------------------------------------------------------------
// Hierarchy

bool Transform::SetParent(Transform* newParent, bool keepWorldPose)
{
    for (Transform* p = newParent; p != nullptr; p = p->GetParent())
        if (p == this)
            return false;

    Vector3f worldPosition = GetWorldPosition();
    Quaternionf worldRotation = GetWorldRotation();
    Matrix3x3f worldRotationScale = GetWorldRotationAndScale();

    RemoveFromParent();
    if (newParent != nullptr)
        newParent->m_Children.push_back(TransformPtr(this));
    m_Father = newParent;

    int finalMask;
    if (keepWorldPose)
    {
        SetWorldRotation(worldRotation);
        SetWorldPosition(worldPosition);
        // The local scale that brings the new chain back to the recorded
        // rotation-scale (diagonal only: a skew cannot be kept).
        m_LocalScale = Vector3f(1.0F, 1.0F, 1.0F);
        Matrix3x3f inverseRS = GetWorldRotationAndScale();
        inverseRS.Invert();
        Matrix3x3f m = inverseRS * worldRotationScale;
        m_LocalScale = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
        RecomputeScaleFlags();
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
        finalMask = kParentChanged;
    }
    else
        finalMask = kPositionChanged | kRotationChanged | kScaleChanged | kParentChanged;

    SendTransformChanged(finalMask);
    ClearCaches(kMatrixCached | kMatrixCurrent);
    return true;
}

Transform& Transform::GetRoot()
{
    Transform* t = this;
    while (Transform* father = t->GetParent())
        t = father;
    return *t;
}

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* a = GetParent(); a != nullptr; a = a->GetParent())
        ++depth;
    return depth;
}

bool IsChildOrSelf(const Transform* transform, const Transform* ancestor)
{
    for (const Transform* t = transform; t != nullptr; t = t->GetParent())
        if (t == ancestor)
            return true;
    return false;
}

void Transform::RemoveFromParent()
{
    Transform* father = GetParent();
    if (father == nullptr)
        return;
    TransformComList& siblings = father->m_Children;
    if (!siblings.empty() && siblings.back().Resolve() == this)
    {
        siblings.pop_back();
        return;
    }
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].Resolve() == this)
        {
            siblings.erase(siblings.begin() + i);
            return;
        }
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    WalkSubtree(this, [&message, &data](Transform* t) {
        if (Vexel::GameObject* go = t->GetGameObjectPtr())
            go->SendMessageAny(message, data);
        return true;
    });
}

Transform* Transform::FindRelativePath(const char* path)
{
    // One counter for all calls: a cycle in bad data cannot recurse forever.
    if (gFindRelativePathDepth >= kMaxPathRecursion)
        return nullptr;
    ++gFindRelativePathDepth;
    Transform* result = FindRelativePathImpl(path);
    --gFindRelativePathDepth;
    return result;
}

Transform* Transform::FindRelativePathImpl(const char* path)
{
    if (path[0] == '/')
        return FindGameObjectByPath(path);

    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '/')
        {
            Transform* father = GetParent();
            return father != nullptr ? father->FindRelativePath(path + 3) : nullptr;
        }
        if (path[2] == '\0')
            return GetParent();
        // Otherwise ".." starts an ordinary name.
    }

    const char* slash = std::strchr(path, '/');
    std::string_view segment = slash != nullptr ? std::string_view(path, size_t(slash - path)) : std::string_view(path);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Transform* child = GetChildForWalk(i);
        if (child == nullptr || segment != std::string_view(child->GetName()))
            continue;
        // The first match decides: no backtracking to a namesake.
        if (slash == nullptr)
            return child;
        return child->FindRelativePath(slash + 1);
    }
    return nullptr;
}

Transform* FindGameObjectByPath(const char* path)
{
    bool onlyRoots = false;
    if (path[0] == '/')
    {
        onlyRoots = true;
        ++path;
    }
    if (path[0] == '\0')
        return nullptr;

    const char* slash = std::strchr(path, '/');
    std::string_view segment = slash != nullptr ? std::string_view(path, size_t(slash - path)) : std::string_view(path);

    Vexel::ActiveGameObjectLists& lists = Vexel::GetActiveGameObjectLists();
    IntrusiveList* both[2] = {&lists.tagged, &lists.untagged};
    for (IntrusiveList* list : both)
    {
        for (IntrusiveListNode* node = list->front(); node != nullptr && node != list->end(); node = node->GetNext())
        {
            Vexel::GameObject* go = node->GetData<Vexel::GameObject>();
            if (segment != std::string_view(go->GetName()))
                continue;
            Transform* t = go->QueryComponent<Transform>();
            if (t == nullptr || (onlyRoots && t->GetParent() != nullptr))
                continue;
            if (slash == nullptr)
                return t;
            Transform* found = t->FindRelativePath(slash + 1);
            if (found != nullptr)
            {
                Vexel::GameObject* foundGO = found->GetGameObjectPtr();
                if (foundGO != nullptr && foundGO->IsActiveInWorld())
                    return found;
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Load-time repair

bool Transform::IsOwnAncestor() const
{
    // Floyd's walk, cut short by a transform already seen to reach a root
    // under the current stamp: a level's transforms are repaired one after
    // the other, and without that every one of them would walk the whole way
    // up again.
    const UInt32 stamp = gFatherLinksStamp.load(std::memory_order_relaxed);
    const Transform* slow = this;
    const Transform* fast = this;
    bool reachesRoot = false;
    while (true)
    {
        const Transform* next = fast->m_ReachesRootStamp == stamp ? nullptr : fast->GetParent();
        if (next == nullptr || next->m_ReachesRootStamp == stamp)
        {
            reachesRoot = true;
            break;
        }
        fast = next->GetParent();
        if (fast == nullptr)
        {
            reachesRoot = true;
            break;
        }
        slow = slow->GetParent();
        if (slow == fast)
            break;
    }
    if (reachesRoot)
    {
        for (const Transform* t = this; t != nullptr && t->m_ReachesRootStamp != stamp; t = t->GetParent())
            t->m_ReachesRootStamp = stamp;
        return false;
    }
    // A loop; the walk ends also when the loop lies above this transform.
    const Transform* onLoop = slow;
    do
    {
        if (onLoop == this)
            return true;
        onLoop = onLoop->GetParent();
    } while (onLoop != slow);
    return false;
}

void Transform::RemoveFromParentByID(Transform& father)
{
    const SInt32 id = GetInstanceID();
    TransformComList& siblings = father.m_Children;
    for (size_t i = 0; i < siblings.size();)
        if (siblings[i].GetInstanceID() == id)
            siblings.erase(siblings.begin() + i);
        else
            ++i;
}

bool Transform::DetachDroppedComponent()
{
    bool cut = Super::DetachDroppedComponent();
    // Only what is in memory can hold a resolved link to this transform;
    // what loads later finds it without a game object and lets go of it
    // then (CheckConsistency below).
    const SInt32 id = GetInstanceID();
    if (!m_Father.IsNull())
    {
        if (Transform* father = dynamic_vexel_cast<Transform>(FindObjectByInstanceID(m_Father.GetInstanceID())))
            RemoveFromParentByID(*father);
        m_Father = static_cast<Transform*>(nullptr);
        cut = true;
    }
    for (TransformPtr& entry : m_Children)
    {
        Transform* child = dynamic_vexel_cast<Transform>(FindObjectByInstanceID(entry.GetInstanceID()));
        if (child != nullptr && child != this && child->m_Father.GetInstanceID() == id)
        {
            child->m_Father = static_cast<Transform*>(nullptr);
            child->ClearCaches(kMatrixCached | kMatrixCurrent);
        }
    }
    cut = cut || !m_Children.empty();
    m_Children.clear();
    FatherLinksMayHaveChanged();
    ClearCaches(kMatrixCached | kMatrixCurrent);
    return cut;
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    float* values[3] = {m_LocalRotation.GetPtr(), m_LocalPosition.GetPtr(), m_LocalScale.GetPtr()};
    int counts[3] = {4, 3, 3};
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < counts[v]; ++i)
            if (!IsFinite(values[v][i]))
                values[v][i] = 0.0F;
    m_LocalRotation = QuaternionNormalizeSafe(m_LocalRotation);
    // The class was computed from the unrepaired scale while reading.
    RecomputeScaleFlags();

    // Damaged data can link fathers into a loop, and every walk up the
    // hierarchy would then run forever: this transform becomes a root.
    if (IsOwnAncestor())
    {
        LogStringWithLocation("CheckConsistency: Transform is its own ancestor" + RepairPlace(*this), 0, __FILE__, __LINE__, kError, GetInstanceID());
        RemoveFromParent();
        m_Father = static_cast<Transform*>(nullptr);
    }

    // Resolving a listed child can load it, and its own repair can add to or
    // take from the list being walked (ResolveListedReference): after such a
    // change the walk starts over.
    auto entry = [](TransformPtr& p) -> TransformPtr& { return p; };
    // A father that no game object takes is cut loose by its own repair
    // (or was already): this transform does not join it, it becomes a root.
    if (Transform* father = GetParent(); father != nullptr && !father->IsListedByItsGameObject())
    {
        LogStringWithLocation("CheckConsistency: Transform's father belongs to no game object" + RepairPlace(*this), 0, __FILE__, __LINE__,
                              kError, GetInstanceID());
        RemoveFromParentByID(*father);
        m_Father = static_cast<Transform*>(nullptr);
        FatherLinksMayHaveChanged();
    }
    if (Transform* father = GetParent())
    {
        bool listed = false;
        for (size_t i = 0; i < father->m_Children.size() && !listed;)
        {
            bool changed = false;
            listed = ResolveListedReference<Transform>(father->m_Children, i, entry, changed) == this;
            i = changed ? 0 : i + 1;
            listed = listed && !changed;
        }
        if (!listed)
            father->m_Children.push_back(TransformPtr(this));
    }

    // A child listed twice would keep a second entry after it is detached or
    // destroyed (those remove one entry), left pointing at a dead object.
    // Most lists are short: they are searched in place, longer ones through a set.
    // The set is made only for a long list: nearly every transform checks a short one.
    const bool searchInPlace = m_Children.size() <= 16;
    std::optional<std::unordered_set<Transform*>> listed;
    if (!searchInPlace)
        listed.emplace();
    auto firstListing = [&](size_t i, Transform* child) {
        if (!searchInPlace)
            return listed->insert(child).second;
        for (size_t j = 0; j < i; ++j)
            if (m_Children[j].Resolve() == child)
                return false;
        return true;
    };
    for (size_t i = 0; i < m_Children.size();)
    {
        bool changed = false;
        Transform* child = ResolveListedReference<Transform>(m_Children, i, entry, changed);
        // The child's father may load too.
        const void* storage = m_Children.data();
        const size_t size = m_Children.size();
        Transform* childsFather = child ? child->GetParent() : nullptr;
        if (changed || m_Children.data() != storage || m_Children.size() != size)
        {
            if (listed)
                listed->clear();
            i = 0;
            continue;
        }
        if (child == nullptr)
        {
            LogStringWithLocation("CheckConsistency: Transform child can't be loaded" + RepairPlace(*this), 0, __FILE__, __LINE__, kError, GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
        }
        else if (childsFather != this)
        {
            LogStringWithLocation("CheckConsistency: Transform child has another parent" + RepairPlace(*child), 0, __FILE__, __LINE__, kError, child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
        }
        else if (!firstListing(i, child))
        {
            LogStringWithLocation("CheckConsistency: Transform child is listed twice" + RepairPlace(*child), 0, __FILE__, __LINE__, kError, child->GetInstanceID());
            m_Children.erase(m_Children.begin() + i);
        }
        else
            ++i;
    }
}
