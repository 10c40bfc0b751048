#pragma once
#include <map>
#include <vector>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/BitField.h"

class Camera;
class Texture;
struct ChannelAssigns;

// One sprite of a lens flare.
struct FlareElement
{
    UInt32 m_ImageIndex = 0;
    float m_Position = 0.0F; // 0 at the source, 1 at the screen centre
    float m_Size = 0.5F;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0x800);
        transfer.Transfer(m_Position, "m_Position", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
    }
};

// The part of a flare texture one image takes: u across, t down from the
// texture's top.
struct FlareCell
{
    float u0, u1, t0, t1;
};

// A lens flare asset: sprites on the line from a bright point through the
// screen centre, cut from one texture. The player never reads one from data
// (the class is not in its registry); code makes them.
class Flare : public NamedObject
{
    REGISTER_DERIVED_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Flare)
public:
    Flare(BaseAllocator* allocator, ObjectCreationMode mode);

    void ResetToDefaults() override;
    void WakeUp(int mode) override;

    // Draws the sprites for a source at view position p with brightness b
    // through the pass whose channel binding is given.
    void Render(const Vector3f& p, float brightness, const ColorRGBAf& sourceColor, const ChannelAssigns& channels);

    // The cell of an image in a layout, inset by the half texel (hx, hy).
    static FlareCell GetCell(int layout, UInt32 image, float hx, float hy);

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    std::vector<FlareElement>& GetElements() { return m_Elements; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }

private:
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog;
    float m_HalfTexelX, m_HalfTexelY; // (-1, -1) until the next draw
};

// A lens flare of its own at the game object's position, or shining along
// its forward direction. Like Flare, not in the player's registry.
class LensFlare : public Behaviour
{
    REGISTER_DERIVED_CLASS(LensFlare, Behaviour)
    DECLARE_OBJECT_SERIALIZE(LensFlare)
public:
    LensFlare(BaseAllocator* allocator, ObjectCreationMode mode);

    void ResetToDefaults() override;
    void WakeUp(int mode) override;
    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;
    // Hands the component's values to its manager record.
    void UpdateFlareData();

    void SetFlare(Flare* flare) { m_Flare = flare; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    void SetBrightness(float brightness) { m_Brightness = brightness; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    void SetIgnoreLayers(UInt32 layers) { m_IgnoreLayers = layers; }
    int GetHandle() const { return m_Handle; }

private:
    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color;
    float m_Brightness;
    BitField m_IgnoreLayers;
    bool m_Directional;
    int m_Handle;
};

// Marks a camera that draws lens flares.
class FlareLayer : public Behaviour
{
    REGISTER_DERIVED_CLASS(FlareLayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE(FlareLayer)
public:
    FlareLayer(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass();

    void RegisterWithUpdateManagers() override;
    void UnregisterFromUpdateManagers() override;

private:
    Camera* m_RegisteredCamera = nullptr;
};

struct FlareRecord
{
    ColorRGBAf color;
    Vector3f position; // or the direction, for a directional source
    SInt32 flare = 0;  // instance ID
    UInt32 layers = 0xFFFFFFFFU;
    UInt32 ignoredLayers = 0xFFFFFFFFU;
    float brightness = 0.0F;
    bool directional = false;
    bool used = true;
};

// Every flare source of the process and, per flare-drawing camera, how far
// each one has faded in.
class FlareManager
{
public:
    int AddFlare();
    void UpdateFlare(int handle, Object* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, UInt32 layers, UInt32 ignoredLayers);
    void DeleteFlare(int handle);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Fades the current camera's records towards what it sees, then draws them.
    void RenderFlares();
    void Update(Camera& camera);

    const std::vector<FlareRecord>& GetRecords() const { return m_Flares; }
    // -1 when the camera keeps no fades or the handle is out of range.
    float GetFade(const Camera& camera, int handle) const;

    // The flare material: made the first time the shader is found.
    void FindMaterial();
    SInt32 GetMaterialID() const { return m_MaterialID; }

private:
    std::vector<FlareRecord> m_Flares;
    std::map<const Camera*, std::vector<float>> m_Fades;
    SInt32 m_MaterialID = 0;
};

FlareManager& GetFlareManager();
