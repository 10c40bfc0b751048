#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightSetup.h"

void BatchRenderer::Add(BaseRenderer* renderer, int subsetIndex, const ChannelAssigns* channels, const Matrix4x4f& worldMatrix, int transformType)
{
    if (renderer == nullptr || channels == nullptr)
        return;
    if (channels != m_Channels)
        Flush();
    m_Channels = channels;
    SetupObjectMatrix(worldMatrix, transformType);
    renderer->Render(subsetIndex, *channels);
}

void BatchRenderer::Flush()
{
    m_Entries.clear();
    m_Channels = nullptr;
}
