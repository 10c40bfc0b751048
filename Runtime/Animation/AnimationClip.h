#pragma once
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/IntrusiveList.h"

class AnimationState;
class AnimationClip;

// The rotation of the transform at `path`.
struct QuaternionCurve
{
    std::string path;
    AnimationCurveQuaternionf curve;
    // Cached by the curve binder; never stored.
    int hash = 0;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    static constexpr int GetMinimumSerializedSize() { return 16; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// The position or scale (by the list that holds it) of the transform at `path`.
struct Vector3Curve
{
    std::string path;
    AnimationCurveVector3f curve;
    int hash = 0;

    static const char* GetTypeString() { return "Vector3Curve"; }
    static constexpr int GetMinimumSerializedSize() { return 16; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// The property `attribute` of the component of class `classID` (of script
// `script` for script components) on the object at `path`.
struct FloatCurve
{
    std::string path;
    std::string attribute;
    int classID = 0;
    // A MonoScript; held as an Object reference so that animation data does
    // not depend on the scripting runtime's headers.
    PPtr<Object> script;
    AnimationCurve curve;
    int hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    static constexpr int GetMinimumSerializedSize() { return 32; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.TransferWithTypeString(script, "script", "PPtr<MonoScript>");
    }
};

struct AnimationEvent
{
    float time = 0.0F;
    std::string functionName;
    std::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0F;
    int intParameter = 0;
    int messageOptions = 0;
    // The state delivering the event, only while the event itself is passed
    // to a script.
    AnimationState* stateSender = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    static constexpr int GetMinimumSerializedSize() { return 32; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};

// The stored form of a rotation curve in a compressed clip: key times in
// hundredths of a second, values as 32-bit quaternions, slopes at 6 bits.
class CompressedAnimationCurve
{
public:
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    static constexpr int GetMinimumSerializedSize() { return 52; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    void CompressQuaternionCurve(const QuaternionCurve& source);
    // Replaces the curve's keys, modes and path. A record whose vectors
    // disagree on the key count (or whose data is short) gives an empty
    // curve and an error.
    void DecompressQuaternionCurve(QuaternionCurve& target) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }

    PackedBitVectorInt m_Times;
    PackedBitVectorQuat m_Values;
    PackedBitVectorFloat m_Slopes;
    int m_PreInfinity = 0;
    int m_PostInfinity = 0;
    std::string m_Path;
};

// Called when a clip is woken (clip given) or destroyed (clip null), with
// the list of states that play it.
typedef void (*ClipChangedCallback)(AnimationClip* clip, IntrusiveList& states, int wakeUpMode);

// The curves and events of one animation. The clip samples nothing itself:
// it owns the data, knows its time range and tells its states when it is
// loaded or destroyed.
class AnimationClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AnimationClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AnimationClip)
public:
    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<AnimationEvent> Events;

    AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode);
    ~AnimationClip() override;

    void WakeUp(int mode) override;
    int GetRuntimeMemorySize() const override;

    std::pair<float, float> GetRange();

    static void SetClipChangedCallback(ClipChangedCallback callback);
    static ClipChangedCallback GetClipChangedCallback();

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    Events& GetEvents() { return m_Events; }
    const Events& GetEvents() const { return m_Events; }
    bool HasEvents() const { return !m_Events.empty(); }

    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    float GetSampleRate() const { return m_SampleRate; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }

    IntrusiveList& GetStateList() { return m_AnimationStates; }

    void CompressRotationCurves(std::vector<CompressedAnimationCurve>& out);
    void DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& records);

private:
    IntrusiveList m_AnimationStates;
    float m_SampleRate = 60.0F;
    bool m_Compressed = false;
    int m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds;
};
