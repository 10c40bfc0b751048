/*
 * Sends lights, material, fog, matrices and immediate-mode vertices through the device and checks
 * the GL calls that come out. Two questions run through the tests: whether a value is converted to
 * the form GL wants, and whether it is sent just when GL does not already hold it. The recording
 * is cleared between steps while the device keeps its cached state, so a step often depends on
 * what earlier ones left in force. The last test changes one value of a complete lit state at a
 * time and expects exactly the calls that carry it.
 */
#include "tests/GfxDevice/DeviceFixture.h"

namespace
{
// A white light without attenuation. A w of 0 makes x, y and z a direction and 1 a position, and a
// negative spotAngle means no cone. The spot direction is filled in either way, so the tests can
// show that it is held back from a light without a cone.
GfxVertexLight MakeLight(float x, float y, float z, float w, float spotAngle)
{
    GfxVertexLight l = {};
    l.position[0] = x;
    l.position[1] = y;
    l.position[2] = z;
    l.position[3] = w;
    l.spotDirection[2] = 1.0F;
    l.color[0] = l.color[1] = l.color[2] = l.color[3] = 1.0F;
    l.attenuationQuad = 0.0F;
    l.spotAngle = spotAngle;
    return l;
}
}

TEST_F(DeviceTest, DirectionalLightIsSentTowardsTheLight)
{
    // The light shines along +z, but GL wants a position with w = 0 to point towards the light, so
    // z goes out as -1. The point light further down keeps its signs.
    device->SetLight(0, MakeLight(0, 0, 1, 0, -1.0F));
    EXPECT_TRUE(gl.Has(C("glEnable", GL_LIGHT0)));
    EXPECT_TRUE(gl.Has(C("glLightfv", GL_LIGHT0, GL_POSITION, FloatArg{ 0, 0, -1, 0 })));
    // The text has no closing bracket, so it matches the call whatever values it carries.
    EXPECT_EQ(gl.Count("glLightfv(" + std::to_string(GL_LIGHT0) + "," + std::to_string(GL_SPOT_DIRECTION)), 0u);
    EXPECT_TRUE(gl.Has(C("glLightfv", GL_LIGHT0, GL_AMBIENT, FloatArg{ 0, 0, 0, 0 })));
    EXPECT_TRUE(gl.Has(C("glLightf", GL_LIGHT0, GL_SPOT_CUTOFF, 180.0F)));

    gl.Clear();
    device->SetLight(1, MakeLight(1, 2, 3, 1, -1.0F));
    EXPECT_TRUE(gl.Has(C("glLightfv", GL_LIGHT1, GL_POSITION, FloatArg{ 1, 2, 3, 1 })));
}

TEST_F(DeviceTest, SpotCutoffAndExponent)
{
    device->SetLight(2, MakeLight(0, 0, 0, 1, 60.0F));
    // GL measures the cutoff from the axis to the side of the cone, which is half the full angle:
    // 60 / 2 = 30.
    EXPECT_TRUE(gl.Has(C("glLightf", GL_LIGHT2, GL_SPOT_CUTOFF, 30.0F)));
    EXPECT_TRUE(gl.Has(C("glLightf", GL_LIGHT2, GL_SPOT_EXPONENT, 12.0F)));
    EXPECT_TRUE(gl.Has(C("glLightfv", GL_LIGHT2, GL_SPOT_DIRECTION, FloatArg{ 0, 0, 1, 0 })));

    // Same angle again: no cutoff call; back to a non-spot: cutoff 180, exponent left alone.
    gl.Clear();
    device->SetLight(2, MakeLight(0, 0, 0, 1, 60.0F));
    EXPECT_EQ(gl.Count("glLightf("), 0u);
    gl.Clear();
    device->SetLight(2, MakeLight(0, 0, 0, 1, -1.0F));
    EXPECT_EQ(gl.calls.back(), C("glLightf", GL_LIGHT2, GL_SPOT_CUTOFF, 180.0F));
    EXPECT_EQ(gl.Count("glLightf(" + std::to_string(GL_LIGHT2) + "," + std::to_string(GL_SPOT_EXPONENT)), 0u);

    // Attenuation goes with a constant term of 1, once per change.
    gl.Clear();
    GfxVertexLight l = MakeLight(0, 0, 0, 1, -1.0F);
    l.attenuationQuad = 0.25F;
    // Light 2 was last sent with an attenuation of 0, so 0.25 is a change the first time and a
    // repeat the second.
    device->SetLight(2, l);
    device->SetLight(2, l);
    EXPECT_EQ(gl.Count(C("glLightf", GL_LIGHT2, GL_CONSTANT_ATTENUATION, 1.0F)), 1u);
    EXPECT_EQ(gl.Count(C("glLightf", GL_LIGHT2, GL_QUADRATIC_ATTENUATION, 0.25F)), 1u);
}

TEST_F(DeviceTest, DisableLightsStopsAtEightAndSkipsDisabled)
{
    for (int i = 0; i < 5; ++i)
        device->SetLight(i, MakeLight(0, 0, 1, 0, -1.0F));
    // Raised past eight; the expected list still ends at light 4, because the ones after it were
    // never switched on.
    gGraphicsCaps.maxLights = 12;
    gl.Clear();
    device->DisableLights(2);
    std::vector<std::string> expected;
    for (int i = 2; i < 5; ++i)
    {
        expected.push_back(C("glLightfv", GL_LIGHT0 + i, GL_DIFFUSE, FloatArg{ 0, 0, 0, 0 }));
        expected.push_back(C("glDisable", GL_LIGHT0 + i));
    }
    EXPECT_EQ(gl.calls, expected);
    gl.Clear();
    device->DisableLights(0);
    EXPECT_EQ(gl.Count("glDisable"), 2u); // lights 0 and 1 only
}

TEST_F(DeviceTest, MaterialCachingAndShininessClamp)
{
    device->SetLighting(true, kColorMatEmission); // unsupported: logged, treated as ambient-and-diffuse
    EXPECT_TRUE(log.Contains("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!"));
    EXPECT_TRUE(gl.Has(C("glEnable", GL_COLOR_MATERIAL)));
    device->SetLighting(true, kColorMatDisabled);
    EXPECT_TRUE(gl.Has(C("glDisable", GL_COLOR_MATERIAL)));

    const float ambient[4] = { 0.1F, 0.2F, 0.3F, 0.3F };
    const float diffuse[4] = { 0.5F, 0.5F, 0.5F, 0.5F };
    const float specular[4] = { 1, 1, 1, 0 };
    const float emissive[4] = { 0, 0, 0, 0 };
    gl.Clear();
    device->SetMaterial(ambient, diffuse, specular, emissive, 0.25F);
    // Ambient, specular and emission go out with alpha 1 whatever was passed in. Diffuse keeps its
    // own 0.5, which GL uses as the alpha of the lit colour.
    EXPECT_TRUE(gl.Has(C("glMaterialfv", GL_FRONT_AND_BACK, GL_AMBIENT, FloatArg{ 0.1F, 0.2F, 0.3F, 1.0F })));
    EXPECT_TRUE(gl.Has(C("glMaterialfv", GL_FRONT_AND_BACK, GL_DIFFUSE, FloatArg{ 0.5F, 0.5F, 0.5F, 0.5F })));
    EXPECT_TRUE(gl.Has(C("glMaterialfv", GL_FRONT_AND_BACK, GL_SPECULAR, FloatArg{ 1, 1, 1, 1 })));
    EXPECT_TRUE(gl.Has(C("glMaterialfv", GL_FRONT_AND_BACK, GL_EMISSION, FloatArg{ 0, 0, 0, 1 })));
    struct Case { float shininess; float sent; };
    // Shininess runs from 0 to 1 and is scaled to GL's maximum of 128: 0.5 gives 64, while 1.5 and
    // -0.2 are clamped to the ends. Each row differs from the value sent before it, or the cache
    // would swallow the call, and the last one leaves 0.5 in force for the step after the loop.
    const Case cases[] = { { 1.5F, 128.0F }, { -0.2F, 0.0F }, { 0.5F, 64.0F } };
    for (const Case& c : cases)
    {
        gl.Clear();
        device->SetMaterial(ambient, diffuse, specular, emissive, c.shininess);
        EXPECT_TRUE(gl.Has(C("glMaterialf", GL_FRONT_AND_BACK, GL_SHININESS, c.sent))) << c.shininess;
    }
    // Colour material off: GL keeps what it was sent, so nothing is sent
    // again. On (ambient and diffuse): the vertex colours overwrite those two,
    // so they are sent every time.
    gl.Clear();
    device->SetMaterial(ambient, diffuse, specular, emissive, 0.5F);
    EXPECT_TRUE(gl.calls.empty()) << gl.Joined();
    device->SetLighting(true, kColorMatAmbientAndDiffuse);
    // Applied once before the loop, so both passes see the settled state: specular, emission and
    // shininess are already held and stay silent.
    device->SetMaterial(ambient, diffuse, specular, emissive, 0.5F);
    for (int i = 0; i < 2; ++i)
    {
        gl.Clear();
        device->SetMaterial(ambient, diffuse, specular, emissive, 0.5F);
        EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glMaterialfv", GL_FRONT_AND_BACK, GL_AMBIENT, FloatArg{ 0.1F, 0.2F, 0.3F, 1.0F }),
                                                      C("glMaterialfv", GL_FRONT_AND_BACK, GL_DIFFUSE, FloatArg{ 0.5F, 0.5F, 0.5F, 0.5F }) }));
    }
    // Off again: the vertex colours may have changed GL's material, so the
    // same material is sent once more, and then holds.
    device->SetLighting(true, kColorMatDisabled);
    for (int i = 0; i < 2; ++i)
    {
        gl.Clear();
        device->SetMaterial(ambient, diffuse, specular, emissive, 0.5F);
        EXPECT_EQ(gl.calls.size(), i == 0 ? 2u : 0u) << gl.Joined();
    }
}

TEST_F(DeviceTest, AmbientColourAndFogAreCached)
{
    const float ambient[4] = { 0.2F, 0.2F, 0.2F, 1 };
    device->SetAmbient(ambient);
    device->SetAmbient(ambient);
    EXPECT_EQ(gl.Count("glLightModelfv"), 1u);

    device->ImmediateBegin(kPrimitiveTriangles);
    const float color[4] = { 1.0F, 0.5F, 0.0F, 1.0F };
    device->SetColor(color);
    device->SetColor(color);
    EXPECT_EQ(gl.Count("glColor4f"), 1u);
    // SetColor also becomes the immediate-mode colour.
    EXPECT_EQ(device->GetState().imm.current.color[1], 127);

    gl.Clear();
    GfxFogParams fog = { kFogExp2, { 0.5F, 0.6F, 0.7F, 1.0F }, 2.0F, 20.0F, 0.1F };
    device->SetFog(fog);
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glFogx", GL_FOG_MODE, GL_EXP2), C("glEnable", GL_FOG),
        C("glFogf", GL_FOG_START, 2.0F), C("glFogf", GL_FOG_END, 20.0F), C("glFogf", GL_FOG_DENSITY, 0.1F),
        C("glFogfv", GL_FOG_COLOR, FloatArg{ 0.5F, 0.6F, 0.7F, 1.0F }) }));
    gl.Clear();
    device->SetFog(fog);
    EXPECT_TRUE(gl.calls.empty());
    device->DisableFog();
    device->DisableFog();
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glFogf", GL_FOG_DENSITY, 0.0F), C("glDisable", GL_FOG) }));
    // After turning fog off, the same fog turns it on again with its mode.
    gl.Clear();
    device->SetFog(fog);
    EXPECT_TRUE(gl.Has(C("glEnable", GL_FOG)));
    // Turning fog off sent a density of 0, so 0.1 counts as a change and has to go out again.
    EXPECT_TRUE(gl.Has(C("glFogf", GL_FOG_DENSITY, 0.1F)));
}

TEST_F(DeviceTest, MatricesReachGL)
{
    float view[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1 };
    float world[16] = { 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1 };
    device->SetViewMatrix(view);
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glMatrixMode", GL_MODELVIEW),
        C("glLoadMatrixf", FloatArg{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1 }) }));
    gl.Clear();
    device->SetWorldMatrix(world);
    // GL has a single modelview matrix, so the product of view and world is loaded: x from the
    // world's 1, z from the view's -5. No mode call is needed while the modelview is still
    // selected.
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glLoadMatrixf", FloatArg{ 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, -5, 1 }) }));
    EXPECT_EQ(device->GetWorldMatrix()[0], 2.0F);
    device->SetViewMatrix(view); // resets the world matrix
    EXPECT_EQ(device->GetWorldMatrix()[0], 1.0F);
    gl.Clear();
    device->SetProjectionMatrix(world);
    EXPECT_EQ(gl.calls.front(), C("glMatrixMode", GL_PROJECTION));
    // The modelview is selected again at the end, because a later world or view load relies on it
    // without a mode call of its own.
    EXPECT_EQ(gl.calls.back(), C("glMatrixMode", GL_MODELVIEW));
    Matrix4x4f ortho;
    ortho.SetIdentity();
    // Row 0, column 3 is element 12 of the array, as storage is by columns.
    ortho.Get(0, 3) = 0.5F;
    device->SetProjectionMatrix(ortho);
    EXPECT_EQ(device->GetProjectionMatrix()[12], 0.5F);
}

TEST_F(DeviceTest, ImmediateColourIsClampedToBytes)
{
    device->ImmediateColor(1.2F, -0.5F, 0.5F, 1.0F);
    const uint8_t* c = device->GetState().imm.current.color;
    // Values outside 0 to 1 are clamped before the conversion, since 1.2 * 255 = 306 does not fit
    // a byte.
    EXPECT_EQ(c[0], 255);
    EXPECT_EQ(c[1], 0);
    EXPECT_EQ(c[2], 127);
    EXPECT_EQ(c[3], 255);
}

TEST_F(DeviceTest, ImmediateBatchesSplitAtTheirLimit)
{
    // The draws are beginnings of calls, as the index pointer at the end can vary. In them 4 is
    // GL_TRIANGLES, 5 GL_TRIANGLE_STRIP, 1 GL_LINES and 5123 GL_UNSIGNED_SHORT. A batch closes at
    // 252 vertices, which divides by 3 and by 4, so no triangle or quad is split. A quad becomes
    // two triangles: 252 / 4 * 6 = 378 indices, then 48 / 4 * 6 = 72.
    struct Case { int type; int vertices; std::vector<std::string> draws; };
    const Case cases[] = {
        { kPrimitiveQuads, 300, { "glDrawElements(4,378,5123,", "glDrawElements(4,72,5123," } },
        { kPrimitiveTriangles, 300, { "glDrawArrays(4,0,252)", "glDrawArrays(4,0,48)" } },
        // A strip carries its last two vertices into the next batch so the
        // triangles across the cut are drawn: 252 + (2 + 48).
        { kPrimitiveTriangleStripDeprecated, 300, { "glDrawArrays(5,0,252)", "glDrawArrays(5,0,50)" } },
        // An incomplete last quad is not drawn: its indices would name
        // vertices past the batch.
        { kPrimitiveQuads, 6, { "glDrawElements(4,6,5123," } },
        { kPrimitiveLines, 10, { "glDrawArrays(1,0,10)" } },
    };
    for (const Case& c : cases)
    {
        device->GetStats().ResetFrame();
        gl.Clear();
        device->ImmediateBegin(c.type);
        for (int i = 0; i < c.vertices; ++i)
            device->ImmediateVertex((float)i, 0, 0);
        device->ImmediateEnd();
        std::vector<std::string> draws;
        for (const std::string& call : gl.calls)
            if (call.rfind("glDraw", 0) == 0)
                draws.push_back(call);
        ASSERT_EQ(draws.size(), c.draws.size()) << c.type;
        for (size_t i = 0; i < draws.size(); ++i)
            EXPECT_EQ(draws[i].rfind(c.draws[i], 0), 0u) << draws[i];
    }
    // The strip's 298 triangles are all drawn: 250 + 48.
    EXPECT_EQ(device->GetStats().draw.tris, 5);
    // The 5 just checked belongs to the last case, 10 line vertices, because the counters are
    // reset for each case. The strip is therefore drawn again on its own: 252 - 2 = 250 and 50 - 2
    // = 48 triangles, 298 together.
    device->GetStats().ResetFrame();
    device->ImmediateBegin(kPrimitiveTriangleStripDeprecated);
    for (int i = 0; i < 300; ++i)
        device->ImmediateVertex((float)i, 0, 0);
    device->ImmediateEnd();
    EXPECT_EQ(device->GetStats().draw.tris, 298);

    // An empty batch issues nothing.
    gl.Clear();
    device->ImmediateBegin(kPrimitiveQuads);
    device->ImmediateEnd();
    EXPECT_TRUE(gl.calls.empty());
}

TEST_F(DeviceTest, ImmediateVertexLayoutHandedToGL)
{
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateTexCoordAll(0.25F, 0.75F);
    device->ImmediateVertex(1, 2, 3);
    device->ImmediateVertex(1, 2, 3);
    device->ImmediateVertex(1, 2, 3);
    const ImmediateVertexGLES& v = device->GetState().imm.vertices[0];
    EXPECT_EQ(v.texCoords[7][1], 0.75F);
    // GL is given addresses in client memory, so the offsets below count from the first vertex of
    // the batch.
    const intptr_t base = (intptr_t)&v;
    gl.Clear();
    device->ImmediateEnd();
    // Position and normal take 12 bytes each and the colour 4, so the texture coordinates begin at
    // 28. Eight pairs of floats add 64, which makes the stride 92. The offset 36 checked below is
    // the second pair, 28 + 8.
    EXPECT_TRUE(gl.Has(C("glVertexPointer", 3, GL_FLOAT, 92, base)));
    EXPECT_TRUE(gl.Has(C("glNormalPointer", GL_FLOAT, 92, base + 12)));
    EXPECT_TRUE(gl.Has(C("glColorPointer", 4, GL_UNSIGNED_BYTE, 92, base + 24)));
    EXPECT_TRUE(gl.Has(C("glTexCoordPointer", 2, GL_FLOAT, 92, base + 36)));
    EXPECT_EQ(device->GetStats().draw.tris, 1);
}

namespace
{
// Everything a lit draw sets, as the camera (viewport, projection, view) and
// the render loop per object (world, light, lighting, material) set it.
struct LitState
{
    int viewport[4] = { 0, 0, 480, 320 };
    float projection[16] = { 1.5F, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, -1, 0, 0, -0.2F, 0 };
    float view[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1 };
    float world[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 0, 1 };
    // Shines straight down, so GL receives (0, 1, 0, 0), the direction towards the light.
    GfxVertexLight light = MakeLight(0, -1, 0, 0, -1.0F);
    float diffuse[4] = { 0.8F, 0.6F, 0.4F, 1 };

    // Has to run before ApplyObject, because setting the view resets the world matrix to identity.
    void ApplyCamera(GfxDevice& device) const
    {
        device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
    }
    // The world matrix goes first, as GL transforms a light's position by the modelview in force
    // when it is sent. DisableLights(1) leaves light 0 as the only one on.
    void ApplyObject(GfxDevice& device) const
    {
        static const float kAmbient[4] = { 0.2F, 0.2F, 0.2F, 1 };
        static const float kBlack[4] = { 0, 0, 0, 1 };
        device.SetWorldMatrix(world);
        device.SetLight(0, light);
        device.DisableLights(1);
        device.SetLighting(true, kColorMatDisabled);
        device.SetMaterial(kAmbient, diffuse, kBlack, kBlack, 0.5F);
    }
};
}

TEST_F(DeviceTest, StateInForceIssuesNoGLCallAndAChangeOnlyItsOwn)
{
    const LitState base;
    base.ApplyCamera(*device);
    base.ApplyObject(*device);
    // Without this, the checks for silence below would also pass if nothing were ever recorded.
    ASSERT_FALSE(gl.calls.empty());

    // The same again, setter by setter and per object as a whole: nothing.
    gl.Clear();
    base.ApplyObject(*device);
    base.ApplyObject(*device);
    device->SetWorldMatrix(base.world);
    device->SetLight(0, base.light);
    device->SetProjectionMatrix(base.projection);
    device->SetViewport(0, 0, 480, 320);
    EXPECT_TRUE(gl.calls.empty()) << gl.Joined();
    // A camera's view resets the world to identity: the view alone is
    // loaded, and then the same camera again costs nothing.
    base.ApplyCamera(*device);
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glLoadMatrixf", FloatArg{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1 }) }));
    gl.Clear();
    base.ApplyCamera(*device);
    device->SetViewMatrix(base.view);
    EXPECT_TRUE(gl.calls.empty()) << gl.Joined();

    // One value changed: exactly the calls that carry it. A new modelview
    // also sends the light's position again (GL transforms it by the
    // modelview in force), but not its colours.
    struct Case
    {
        const char* what;
        void (*change)(LitState&);
        // True applies the camera half of the changed state, false the object half; the other half
        // is not applied again.
        bool camera;
        std::vector<std::string> calls;
    };
    // The world row expects a translation of (5, 3, -10): x and y from the world, z from the view.
    // The light direction (1, -1, 0) is negated to (-1, 1, 0). A new light colour resends diffuse,
    // specular and a zero ambient, but no position. The view row lists no light call, because just
    // the camera half runs and SetLight is not reached.
    const Case cases[] = {
        { "viewport", [](LitState& s) { s.viewport[2] = 240; }, true, { C("glViewport", 0, 0, 240, 320) } },
        { "projection", [](LitState& s) { s.projection[0] = 1.0F; }, true,
          { C("glMatrixMode", GL_PROJECTION), C("glLoadMatrixf", FloatArg{ 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, -1, 0, 0, -0.2F, 0 }),
            C("glMatrixMode", GL_MODELVIEW) } },
        { "view", [](LitState& s) { s.view[14] = -5.0F; }, true,
          { C("glLoadMatrixf", FloatArg{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1 }) } },
        { "world", [](LitState& s) { s.world[12] = 5.0F; }, false,
          { C("glLoadMatrixf", FloatArg{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 3, -10, 1 }), C("glLightfv", GL_LIGHT0, GL_POSITION, FloatArg{ 0, 1, 0, 0 }) } },
        { "light direction", [](LitState& s) { s.light.position[0] = 1.0F; }, false,
          { C("glLightfv", GL_LIGHT0, GL_POSITION, FloatArg{ -1, 1, 0, 0 }) } },
        { "light colour", [](LitState& s) { s.light.color[1] = 0.5F; }, false,
          { C("glLightfv", GL_LIGHT0, GL_DIFFUSE, FloatArg{ 1, 0.5F, 1, 1 }), C("glLightfv", GL_LIGHT0, GL_SPECULAR, FloatArg{ 1, 0.5F, 1, 1 }),
            C("glLightfv", GL_LIGHT0, GL_AMBIENT, FloatArg{ 0, 0, 0, 0 }) } },
        { "material diffuse", [](LitState& s) { s.diffuse[0] = 0.1F; }, false,
          { C("glMaterialfv", GL_FRONT_AND_BACK, GL_DIFFUSE, FloatArg{ 0.1F, 0.6F, 0.4F, 1 }) } },
    };
    for (const Case& c : cases)
    {
        // From the base state: the camera's, or an object's drawn under it.
        base.ApplyCamera(*device);
        // ApplyCamera has just reset the world to identity, so an object case needs the base
        // object again, or its first pass would also show that difference.
        if (!c.camera)
            base.ApplyObject(*device);
        LitState changed = base;
        c.change(changed);
        // The first pass shows that the change goes out and nothing else does, the second that the
        // new value was recorded.
        for (int pass = 0; pass < 2; ++pass)
        {
            gl.Clear();
            if (c.camera)
                changed.ApplyCamera(*device);
            else
                changed.ApplyObject(*device);
            if (pass == 0)
                EXPECT_EQ(gl.calls, c.calls) << c.what << ": " << gl.Joined();
            else
                EXPECT_TRUE(gl.calls.empty()) << c.what << " again: " << gl.Joined();
        }
    }

    // After invalidation GL's state is unknown: everything is sent again.
    device->InvalidateState();
    gl.Clear();
    base.ApplyCamera(*device);
    base.ApplyObject(*device);
    EXPECT_EQ(gl.Count("glViewport"), 1u);
    // One load for the projection, one for the view and one for view times world.
    EXPECT_EQ(gl.Count("glLoadMatrixf"), 3u) << gl.Joined();
    EXPECT_TRUE(gl.Has(C("glLightfv", GL_LIGHT0, GL_POSITION, FloatArg{ 0, 1, 0, 0 })));
    EXPECT_TRUE(gl.Has(C("glMaterialfv", GL_FRONT_AND_BACK, GL_DIFFUSE, FloatArg{ 0.8F, 0.6F, 0.4F, 1 })));
}
