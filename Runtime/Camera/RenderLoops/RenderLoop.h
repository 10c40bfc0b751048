#pragma once
#include "Runtime/Camera/Camera.h"

class Shader;
struct RenderLoop;

// The drawing of one camera's cull results: the vertex-lit loop (every
// rendering path maps to it on this device) and the replacement-shader loop.
RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);
void RunRenderLoop(Camera& camera, RenderLoop& loop, int renderingPath, const Camera::CullResults& results);
// Ends a camera render: the shader passes' grab textures are returned.
void CleanupRenderLoop(RenderLoop& loop);
// Draws the cull results with `shader`: with a tag, each material slot with
// the subshader whose tag value matches the material's own shader's.
void RenderWithShaderReplacement(const Camera::CullResults& results, Shader* shader, const char* tag);

// What the skybox drawing between the opaque and transparent groups calls;
// nothing until cameras install their skybox.
typedef void (*RenderLoopSkyboxHook)(Camera& camera);
void SetRenderLoopSkyboxHook(RenderLoopSkyboxHook hook);

// Makes the render loop the cameras' scene drawing.
void InstallRenderLoop();
