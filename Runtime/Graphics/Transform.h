#pragma once
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// Classification of a scale (bit flags). A local class is one of 1, 2, 4 or
// 12; a world class may keep kNoScale beside other bits, so callers test
// bits: 4 for non-uniform, 2 or 4 for any scale.
enum ScaleClass
{
    kNoScale = 1,
    kUniformScale = 2,
    kNonUniformScale = 4,
    kNegativeScale = 8,
};

// Bits of the integer argument of "OnTransformChanged".
enum TransformChangeMask
{
    kPositionChanged = 1,
    kRotationChanged = 2,
    kScaleChanged = 8,
    kParentChanged = 32,
};

// Supported-message bit of a game object whose components want
// "OnTransformChanged".
enum { kSupportsTransformChanged = 8 };

class Transform;

// The self-resolving reference a transform holds to its father and children,
// serialized as "PPtr<Transform>". A transfer never resolves it: an ID read
// from a file stays unresolved until first use.
class TransformPPtr : public CachedPPtr<Transform>
{
public:
    TransformPPtr() {}
    TransformPPtr(Transform* t) : CachedPPtr<Transform>(t) {}
    TransformPPtr& operator=(Transform* t)
    {
        CachedPPtr<Transform>::operator=(t);
        return *this;
    }

    static const char* GetTypeString();
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr int GetMinimumSerializedSize() { return 8; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        int32_t instanceID = GetInstanceID();
        if (transfer.TransferPPtr(instanceID, this))
            SetInstanceID(instanceID);
    }
};

// Position, rotation and scale relative to the parent, and the link into the
// parent/child tree. World values are computed on demand; one local-to-world
// matrix is cached per transform and invalidated for the whole subtree by
// every notifying setter.
//
// Two cache flags: "matrix cached" is the one the notifying setters, waking
// and reparenting clear; "current" says the cached matrix also agrees with
// the local values of the whole chain, which the setters without
// notification take away (they leave the matrix itself alone). A flag set on
// a transform is set on its father too, so clearing a subtree can stop at a
// transform that has neither.
class Transform : public Vexel::Component
{
    REGISTER_DERIVED_CLASS(Transform, Vexel::Component)
    DECLARE_OBJECT_SERIALIZE(Transform)
public:
    typedef TransformPPtr TransformPtr;
    typedef std::vector<TransformPtr, engine_allocator<TransformPtr>> TransformComList;

    Transform(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Transform() override;

    void WakeUp(int mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    UInt32 GetSupportedMessages() override;

    // Local values and notifications.
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& position);
    // Stores the rotation as given.
    void SetLocalRotation(const Quaternionf& rotation);
    // Normalizes first (identity for a near-zero quaternion).
    void SetLocalRotationSafe(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // Degrees.
    Vector3f GetLocalEulerAngles() const;
    void SetLocalEulerAngles(const Vector3f& degrees);
    void SendTransformChanged(int mask);
    void RecomputeScaleFlags();
    int GetLocalScaleClass() const { return m_InternalTransformType; }

    // World values.
    Vector3f GetWorldPosition() const;
    Quaternionf GetWorldRotation() const;
    void GetWorldPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    void SetWorldPosition(const Vector3f& position);
    void SetWorldRotation(const Quaternionf& rotation);
    void SetWorldPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Only the local values change: no message, caches left as they are
    // (physics writes simulated poses back through these).
    void SetWorldPositionWithoutNotification(const Vector3f& position);
    void SetWorldPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);

    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    // Radians; the world axis turns around the transform's own pivot.
    void RotateAround(const Vector3f& worldAxis, float angle);
    // Radians; the axis is in the parent's space.
    void RotateAroundLocal(const Vector3f& localAxis, float angle);
    // Exact only when no rotated non-uniform scale lies in the chain.
    Vector3f GetWorldScaleLossy() const;
    // Rotation and scale of the whole chain as one 3x3 matrix.
    Matrix3x3f GetWorldRotationAndScale() const;

    // Matrices.
    int GetLocalToWorldMatrix(Matrix4x4f& out);
    void CopyLocalToWorldMatrix(Matrix4x4f& out) { GetLocalToWorldMatrix(out); }
    Matrix4x4f GetLocalToWorldMatrix()
    {
        Matrix4x4f m;
        GetLocalToWorldMatrix(m);
        return m;
    }
    Matrix4x4f GetWorldToLocalMatrix() const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    int GetWorldTRMatrixAndScaleClass(Matrix4x4f& out) const;
    int GetWorldMatrixAndUniformScale(Matrix4x4f& out, float& uniformScale) const;
    int GetNonUniformScaleMatrix(Matrix4x4f& out);
    int GetScaleMatrixIfScaled(Matrix4x4f& out);
    // Translation-rotation (or with scale) matrix of the local values; returns
    // the local scale class.
    int CalculateLocalMatrix(Matrix4x4f& out) const;

    // Hierarchy.
    // False, with nothing changed, when newParent is this transform or below it.
    bool SetParent(Transform* newParent, bool keepWorldPose = true);
    Transform* GetParent() const { return m_Father.Resolve(); }
    int GetChildCount() const { return int(m_Children.size()); }
    // Callers check the range.
    Transform& GetChild(int index) const { return *m_Children[index].Resolve(); }
    // The child at index when it names this transform as its father, else
    // null. Walks down the hierarchy go only through such children: damaged
    // data can list a transform under one that is not its father (or under
    // itself), and following that entry would walk in a circle.
    Transform* GetChildForWalk(size_t index) const
    {
        Transform* child = m_Children[index].Resolve();
        return child != nullptr && child->m_Father.Resolve() == this ? child : nullptr;
    }
    Transform& GetRoot();
    int GetDepth() const;
    // The descendant at a "/"-separated path of game-object names; ".." is the
    // father and a leading "/" searches from the roots.
    Transform* FindRelativePath(const char* path);
    // Out of the father's child list; the father link stays, no message.
    void RemoveFromParent();
    // To this game object, then depth first to every game object below.
    void SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data);

    // For loading and the tools that build hierarchies.
    TransformComList& GetChildrenInternal() { return m_Children; }
    // The caller may relink the father: the caches below go, and loops are
    // looked for anew.
    TransformPtr& GetParentPtrInternal();
    bool HasCachedMatrix() const { return (m_CacheFlags & kMatrixCached) != 0; }

private:
    enum CacheFlags
    {
        kMatrixCached = 1,
        kMatrixCurrent = 2,
        // Some transform from the root down to this one has a flipped axis.
        // Whether this one is mirrored is decided from its world scale, and
        // its class then loses the mark; the transforms below still need
        // it to decide for themselves (rotations under non-uniform scales
        // make that decision differ from one transform to its child).
        kChainMirrored = 4,
    };
    // The scale class a child's adds its own to: the father's, with the
    // mark of a flipped axis above.
    int ClassBelow() const;
    // Clears the flags on this transform and below, without descending past a
    // transform that has none of them.
    void ClearCaches(UInt8 flags);
    // Fills the cache of this transform and of its ancestors up to the first
    // one that has stopFlag, top down, without recursion or allocation.
    void UpdateCachedChain(UInt8 stopFlag) const;
    // True when following the fathers from here comes back here.
    bool IsOwnAncestor() const;
    // Out of the hierarchy both ways: out of its father's list, and its
    // children (those naming it) become roots.
    bool DetachDroppedComponent() override;
    // Takes every entry naming this transform out of the father's list,
    // comparing IDs: nothing is loaded or resolved on the way.
    void RemoveFromParentByID(Transform& father);
    Transform* FindRelativePathImpl(const char* path);
    int FinalizeWorldScaleClass(int scaleClass) const;
    // The scale part of the world matrix when its class has one of scaleBits, else identity.
    int GetScaleMatrixWhen(int scaleBits, Matrix4x4f& out);

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    int m_InternalTransformType;
    mutable TransformComList m_Children;
    mutable TransformPtr m_Father;
    // Caches fill on reads, so const readers fill them too.
    mutable Matrix4x4f m_CachedTransformMatrix;
    mutable int m_CachedTransformType;
    mutable UInt8 m_CacheFlags;
    // The father-link stamp under which the walk up from here was seen to end
    // at a root (see IsOwnAncestor).
    mutable UInt32 m_ReachesRootStamp;
};

// The scale class of a local scale.
int ComputeScaleClass(const Vector3f& scale);

// True when ancestor is transform itself or one of its ancestors.
bool IsChildOrSelf(const Transform* transform, const Transform* ancestor);

// A game object by name or path among the active game objects (tagged ones
// first); a leading "/" accepts only roots. The transform found, or null.
Transform* FindGameObjectByPath(const char* path);
