/*
 * Draws a set of culled renderers with one shader in place of their materials' own. A first pass
 * over the results turns each usable material slot into an item with its subshader and view depth;
 * the items are then sorted and drawn pass by pass. The view comes from the render manager's
 * current camera, so that must be set before the call, or nothing is drawn.
 */
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
struct ReplacementItem
{
    float z;
    int subShader;
    Vexel::Material* material;
    SceneSlot* slot;
    int materialIndex;
};
} // namespace

void RenderWithShaderReplacement(const Camera::CullResults& results, Shader* shader, const char* tag)
{
    Shading::IntShader* replacement = shader ? shader->GetShaderObject() : nullptr;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager ? manager->GetCurrentCamera() : nullptr;
    if (replacement == nullptr || camera == nullptr)
        return;
    const bool hasTag = tag != nullptr && tag[0] != '\0';
    const ShaderTagID tagID = hasTag ? ShaderTags::GetID(tag) : -1;
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();

    std::vector<ReplacementItem> items;
    for (SceneSlot* slot : results)
    {
        if (slot == nullptr || slot->node == nullptr || slot->node->renderer == nullptr)
            continue;
        BaseRenderer& renderer = *slot->node->renderer;
        const Vector3f c = slot->node->worldAABB.m_Center;
        // Only the third row of the view matrix is needed for depth. With the row (0, 0, 1, -5)
        // and a centre of (4, 1, 2), z is 2 - 5 = -3.
        const float z = view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        {
            Vexel::Material* m = renderer.GetMaterial(i).Dereference();
            if (m == nullptr)
                m = Vexel::Material::GetDefaultMaterial();
            if (m == nullptr)
                continue;
            // Without a tag, subshader 0 serves each material. With one, a slot is dropped when
            // its own shader lacks the tag or the replacement has no subshader of equal value.
            int s = 0;
            if (hasTag)
            {
                Shader* own = m->GetShader();
                const int value = own && own->GetShaderObject() ? own->GetShaderObject()->GetTag(tagID, false) : -1;
                if (value == -1)
                    continue;
                s = shader->GetSubShaderWithTagValue(tagID, value);
                if (s == -1)
                    continue;
            }
            items.push_back(ReplacementItem{ z, s, m, slot, i });
        }
    }
    // Groups items by subshader, then puts larger z first: (0, -9), (1, -1), (0, -2) become (0,
    // -2), (0, -9), (1, -1). Being stable, the sort leaves ties in cull order.
    std::stable_sort(items.begin(), items.end(), [](const ReplacementItem& a, const ReplacementItem& b) {
        if (a.subShader != b.subShader)
            return a.subShader < b.subShader;
        return a.z > b.z;
    });

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(view);
    // Starts out of range, so the test in the loop skips the write unless the lookup stores a
    // valid index.
    int scaleParam = -1;
    FindBuiltinVectorParam("vexel_Scale", &scaleParam);
    for (const ReplacementItem& item : items)
    {
        if (scaleParam >= 0 && scaleParam < kShaderVecCount)
            device.GetBuiltinParamValues().SetVectorParam(scaleParam, 0, 0, 0, 1);
        BaseRenderer& renderer = *item.slot->node->renderer;
        renderer.ApplyCustomProperties(item.materialIndex);
        if (item.subShader < 0 || item.subShader >= int(replacement->GetSubShaders().size()))
            continue;
        const int passes = replacement->GetSubShaders()[item.subShader]->GetPassCount();
        for (int j = 0; j < passes; ++j)
        {
            // The material supplies the pass set-up while the shader and subshader are the
            // replacement's. Without channels there is nothing to feed the renderer, so the pass
            // is skipped.
            const ChannelAssigns* channels = item.material->SetPassWithShader(j, shader, item.subShader);
            if (channels == nullptr)
                continue;
            SetupObjectMatrix(item.slot->worldMatrix, item.slot->transformType);
            renderer.Render(renderer.GetSubsetIndex(item.materialIndex), *channels);
        }
    }
}
