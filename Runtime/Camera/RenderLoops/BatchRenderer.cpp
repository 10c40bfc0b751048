/*
 * Holds back mesh draws that share one ChannelAssigns and draws everything else on the spot.
 * Waiting entries are drawn with the device state current at the flush, so the caller must flush
 * before changing that state and once after its last Add.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightSetup.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& worldMatrix, int transformType)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    // Compared by address. The flush has to come before the assignment below because it draws the
    // waiting entries with the old m_Channels.
    if (channels != m_Channels)
        Flush();
    m_Channels = channels;
    // Generated texture coordinates come from object-space data: such a pass
    // cannot draw vertices already moved to world space.
    GfxDevice& device = GetGfxDevice();
    if (device.UsesPositionTexGen() || device.UsesNormalTexGen() || renderer->GetRendererType() != kRendererMesh ||
        dynamic_cast<MeshRenderer*>(renderer) == nullptr)
    {
        SetupObjectMatrix(worldMatrix, transformType);
        renderer->Render(subsetIndex, *channels);
        return;
    }
    if (m_Entries.size() == m_Entries.capacity())
        m_Entries.reserve(m_Entries.empty() ? 1 : m_Entries.size() * 2);
    m_Entries.push_back(Entry{worldMatrix, renderer, subsetIndex, transformType});
}

void BatchRenderer::Flush()
{
    if (m_Entries.size() == 1)
    {
        const Entry& e = m_Entries[0];
        SetupObjectMatrix(e.worldMatrix, e.transformType);
        e.renderer->Render(e.subsetIndex, *m_Channels);
    }
    else if (m_Entries.size() > 1)
        MeshRenderer::RenderMultiple(m_Entries.data(), int(m_Entries.size()), *m_Channels);
    // Clearing keeps the vector's capacity, so later batches reuse the storage.
    m_Entries.clear();
    m_Channels = nullptr;
}
