// The device resolves each texture stage of a pass through this: the stage's
// environment comes from the material's sheet (with its global, built-in and
// default fallbacks), is prepared into a stage record and bound.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <cstring>

namespace Shading
{
    namespace
    {
        // The cast is unchecked, so a sheet passed to the device must really be a PropertySheet.
        const PropertySheet* Sheet(const ShaderPropertySheet* props)
        {
            return static_cast<const PropertySheet*>(props);
        }

        // Takes over the stages that name a texture property and leaves the others, marked by -1,
        // to the base class. It has no state of its own: everything comes from the stage and the
        // sheet passed in, so one instance can serve all passes.
        class ShaderStageResolver : public TextureStageResolver
        {
        public:
            int GetStageTextureDimension(const TextureStage& stage, const ShaderPropertySheet* props) override
            {
                if (stage.texturePropertyName == -1)
                    return TextureStageResolver::GetStageTextureDimension(stage, props);
                const TexEnv* env = GetTexEnvProperty(Sheet(props), stage.texturePropertyName, 5);
                // Without an environment for the property the answer is dimension 2.
                return env ? env->GetDimension() : 2;
            }

            void SetStageTexGen(ShaderPropertySheet*, const TextureStage&, int) override
            {
                // Stages built from shader text carry no texgen override.
            }

            void ResolveStageBinding(const TextureStage& stage, const ShaderPropertySheet* props, TextureBinding& out) override
            {
                if (stage.texturePropertyName == -1)
                {
                    TextureStageResolver::ResolveStageBinding(stage, props, out);
                    return;
                }
                // The environment is looked up on each call, so a texture changed on the material
                // shows at the next binding.
                TexEnv* env = Pass::GetStageTexEnv(stage, Sheet(props));
                TextureStageSetup setup;
                env->PrepareStage(stage.texturePropertyName, Sheet(props), setup);
                // PrepareStage has to fill the record first, since the binding is built entirely
                // from it. Only the lowest bit of identityMatrix is passed on.
                out.Set(setup.textureID, setup.GetDimension(), setup.GetTexGen(), setup.identityMatrix & 1, setup.matrix,
                        setup.mipBias);
            }

            void EvaluateConstantColor(const TextureStage& stage, const ShaderPropertySheet* props, float out[4]) override
            {
                // A named property wins over the constant written in the stage, and its current
                // value is read each time.
                if (stage.constantColorProperty != -1)
                {
                    Vector4f v = GetVectorProperty(Sheet(props), stage.constantColorProperty);
                    out[0] = v.x;
                    out[1] = v.y;
                    out[2] = v.z;
                    out[3] = v.w;
                    return;
                }
                memcpy(out, stage.constantColor, sizeof(float) * 4);
            }
        };

        ShaderStageResolver gResolver;
    }

    // Installing hands the device a pointer to the static resolver, so nothing is allocated or
    // freed; passing false sets the pointer to null.
    void InstallShaderStageResolver(bool install)
    {
        SetTextureStageResolver(install ? &gResolver : nullptr);
    }
}
