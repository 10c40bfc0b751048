/*
 * Runs capability detection and the device's state setters against a recorded GL table, then
 * checks the calls made, the flags found and the counters kept. The capability tests inject
 * strings, integers and framebuffer answers and read the filled GraphicsCaps. The device tests
 * mostly clear the recorded list, make a request and compare the text of what was recorded; an
 * empty list shows that the cache held the request back. The extension string is cached outside
 * the recorder, so a test that injects one has to reset that cache or the next test would see
 * stale extensions.
 */
#include "tests/GfxDevice/DeviceFixture.h"
#include <cstdio>

// ---------------------------------------------------------------------------
// Capability detection from injected GL strings and numbers

namespace
{
// Holds copies, because the recorder that collected the calls is destroyed when DetectWith
// returns.
struct CapsRun
{
    GraphicsCaps caps;
    std::vector<std::string> calls;
};

CapsRun DetectWith(const std::map<GLenum, std::string>& strings, const std::map<GLenum, GLint>& ints,
                   std::vector<GLenum> fbStatus = {})
{
    // The recorder has to exist before detection starts, since its constructor is what points
    // gGLES at the recording table. Framebuffer answers in fbStatus are used up in order; after
    // that the recorder's default, complete, is given.
    GLRecorder gl;
    gl.strings = strings;
    gl.integers = ints;
    gl.framebufferStatusSequence = fbStatus;
    CapsRun run;
    DetectGraphicsCaps(run.caps);
    run.calls = gl.calls;
    // Extensions are read once and kept, so without this the next run would be judged by this
    // run's string.
    ResetGLExtensionCache();
    return run;
}
}

TEST(GraphicsCapsTest, DefaultsBeforeDetection)
{
    // These are the values before any GL query, and detection changes some of them even when GL
    // answers nothing: in the test for missing strings shaderCapsLevel goes from 5 to 6 and
    // hasRGBMLightmaps turns off.
    GraphicsCaps caps;
    EXPECT_EQ(caps.shaderCapsLevel, 5);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxTexUnits, 1);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_TRUE(caps.hasFixedFunction);
    EXPECT_TRUE(caps.hasRGBMLightmaps);
    EXPECT_TRUE(caps.supportsTextureFormat[12]);
    EXPECT_FALSE(caps.supportsTextureFormat[13]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[7]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[0]);
    EXPECT_FALSE(caps.hasBlendSquare);
}

TEST(GraphicsCapsTest, TextureUnitsAreClampedToOneToEight)
{
    // Both ends of the clamp are covered: 12 becomes 8, 0 becomes 1, and 4 passes through. In the
    // last row the map is empty, so the fake query writes nothing and detection keeps the value it
    // had put there.
    struct Case { std::map<GLenum, GLint> ints; int expected; };
    const Case cases[] = {
        { { { GL_MAX_TEXTURE_UNITS, 12 } }, 8 },
        { { { GL_MAX_TEXTURE_UNITS, 0 } }, 1 },
        { { { GL_MAX_TEXTURE_UNITS, 4 } }, 4 },
        { {}, 2 }, // the query leaves its preset of 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectWith({}, c.ints).caps.maxTexUnits, c.expected);
}

TEST(GraphicsCapsTest, MissingStringsFallBackAndNoExtensionMatches)
{
    LogCapture log;
    // The console text is caught in a temporary file so that its exact wording and order can be
    // compared. Both streams get the same file, so everything printed ends up in one string.
    FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    SetLogConsoleStreams(console, console);
    CapsRun run = DetectWith({}, {});
    // This has to come before fclose below, or the log would keep a pointer to a closed file.
    SetLogConsoleStreams(nullptr, nullptr);
    // C requires a reposition or flush between writing and reading the same stream, and the
    // reading has to start at the first byte anyway.
    std::rewind(console);
    std::string printed;
    // The result is kept as int because EOF lies outside the range of unsigned char values that
    // fgetc returns.
    for (int ch; (ch = std::fgetc(console)) != EOF;)
        printed += (char)ch;
    std::fclose(console);
    EXPECT_EQ(printed, "Renderer: OpenGLES\nVendor:   POWERVR\nVersion:  MBXlite\nglGetString(GL_EXTENSIONS) - failure\n");
    EXPECT_EQ(run.caps.rendererString, "OpenGLES");
    EXPECT_EQ(run.caps.vendorString, "POWERVR");
    EXPECT_EQ(run.caps.driverVersionString, "MBXlite");
    // The fallback vendor spells it in capitals: that is not the renderer test.
    EXPECT_FALSE(run.caps.isPowerVR);
    EXPECT_FALSE(run.caps.hasAnisoFilter);
    EXPECT_EQ(run.caps.npotSupport, 0);
    // No size was injected, yet both limits end at 1024 and not at the 256 and 128 of a fresh
    // GraphicsCaps, so detection brings its own fallback.
    EXPECT_EQ(run.caps.maxTextureSize, 1024);
    EXPECT_EQ(run.caps.maxRenderTextureSize, 1024);
    EXPECT_EQ(run.caps.shaderCapsLevel, 6);
    EXPECT_EQ(run.caps.maxGpuProgramTextures, 0);
    EXPECT_TRUE(run.caps.hasBlendSquare);
    EXPECT_TRUE(run.caps.hasRenderToTexture);
    EXPECT_FALSE(run.caps.hasRGBMLightmaps);
    EXPECT_TRUE(run.caps.supportsRenderTextureFormat[0]);
    EXPECT_FALSE(run.caps.supportsTextureFormat[5]);
    EXPECT_FALSE(run.caps.supportsTextureFormat[10]);
}

TEST(GraphicsCapsTest, ExtensionsAndStringsSetTheirFlags)
{
    // Adjacent literals are joined as they stand. The space at the end of each piece keeps the
    // last name of one line apart from the first of the next; without it neither would match as a
    // whole word.
    const std::string ext =
        "GL_EXT_texture_filter_anisotropic GL_EXT_texture_lod_bias GL_APPLE_texture_max_level "
        "GL_IMG_texture_compression_pvrtc GL_EXT_texture_compression_dxt1 GL_AMD_compressed_ATC_texture "
        "GL_IMG_texture_npot GL_OES_texture_npot GL_OES_vertex_array_object GL_OES_depth24";
    CapsRun run = DetectWith({ { GL_RENDERER, "PowerVR SGX 535" }, { GL_VENDOR, "Imagination" }, { GL_VERSION, "1.1" }, { GL_EXTENSIONS, ext } },
                             { { GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 16 }, { GL_MAX_TEXTURE_SIZE, 2048 }, { GL_MAX_RENDERBUFFER_SIZE_OES, 4096 } });
    const GraphicsCaps& c = run.caps;
    EXPECT_TRUE(c.isPowerVR);
    EXPECT_TRUE(c.hasAnisoFilter);
    EXPECT_EQ(c.maxAnisoLevel, 16);
    EXPECT_TRUE(c.hasMipLevelBias);
    EXPECT_TRUE(c.hasMipMaxLevel);
    // The two injected sizes differ on purpose of the check: 2048 for textures and 4096 for
    // renderbuffers show that the render texture limit follows the renderbuffer query.
    EXPECT_EQ(c.maxTextureSize, 2048);
    EXPECT_EQ(c.maxRenderTextureSize, 4096);
    EXPECT_EQ(c.npotSupport, 2); // the full-NPOT test comes second and wins
    // Formats 11 and 34 lie right beside enabled ones and must stay off, so an extension that
    // switches on one index too many is caught here.
    EXPECT_TRUE(c.supportsTextureFormat[10]);
    EXPECT_FALSE(c.supportsTextureFormat[11]);
    EXPECT_TRUE(c.supportsTextureFormat[30] && c.supportsTextureFormat[33]);
    EXPECT_FALSE(c.supportsTextureFormat[34]);
    EXPECT_TRUE(c.supportsTextureFormat[35] && c.supportsTextureFormat[36]);
    EXPECT_TRUE(c.hasVertexArrayObject);
    EXPECT_TRUE(c.hasDepth24);
}

TEST(GraphicsCapsTest, ArrayObjectsNeedAWorkingEntryPoint)
{
    GLRecorder gl;
    gl.strings[GL_EXTENSIONS] = "GL_OES_vertex_array_object";
    GraphicsCaps caps;
    DetectGraphicsCaps(caps);
    EXPECT_TRUE(caps.hasVertexArrayObject);
    EXPECT_EQ(gl.Count("glDeleteVertexArraysOES"), 1u); // the probe's object is not kept
    // The extension is still listed, but the fake now hands out name 0. The same caps object goes
    // in with the flag already true, so detection has to write false and not merely skip setting
    // it. The cached extension string can stay, as it has not changed.
    gl.genVertexArraysFails = true;
    DetectGraphicsCaps(caps);
    EXPECT_FALSE(caps.hasVertexArrayObject);
    ResetGLExtensionCache();
}

TEST(GraphicsCapsTest, ExtensionMatchIsWholeWordOnly)
{
    GLRecorder gl;
    gl.strings[GL_EXTENSIONS] = "GL_OES_depth24x GL_EXT_texture_lod_bias GL_IMG_texture_npot";
    // Drops whatever string an earlier query left in the cache, so the one injected above is the
    // one read.
    ResetGLExtensionCache();
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24"));        // only a longer word
    EXPECT_FALSE(QueryGLExtension("texture_lod_bias"));      // only a suffix of a word
    EXPECT_TRUE(QueryGLExtension("GL_EXT_texture_lod_bias")); // in the middle
    EXPECT_TRUE(QueryGLExtension("GL_IMG_texture_npot"));     // last word
    // This text does occur in the list character for character, but it spans two words, so a plain
    // substring search would wrongly accept it.
    EXPECT_FALSE(QueryGLExtension("GL_EXT_texture_lod_bias GL_IMG_texture_npot"));
    EXPECT_FALSE(QueryGLExtension(""));
    // Read once: a changed string is not seen until the cache is reset.
    gl.strings[GL_EXTENSIONS] = "GL_OES_depth24";
    EXPECT_FALSE(QueryGLExtension("GL_OES_depth24"));
    // Seven queries have been made by now, and together they caused a single read of the string.
    EXPECT_EQ(gl.Count("glGetString"), 1u);
    ResetGLExtensionCache();
    EXPECT_TRUE(QueryGLExtension("GL_OES_depth24"));
    ResetGLExtensionCache();
}

TEST(GraphicsCapsTest, RenderTextureFormatsComeFromTheFramebufferProbe)
{
    // Bindings 7 and 3 play the part of objects bound before detection, so that the restore can be
    // recognised below. Of the three framebuffer answers the middle one is a refusal, and format 5
    // is the one that ends up off.
    CapsRun run = DetectWith({}, { { GL_FRAMEBUFFER_BINDING_OES, 7 }, { GL_RENDERBUFFER_BINDING_OES, 3 } },
                             { GL_FRAMEBUFFER_COMPLETE_OES, GL_FRAMEBUFFER_UNSUPPORTED_OES, GL_FRAMEBUFFER_COMPLETE_OES });
    EXPECT_TRUE(run.caps.supportsRenderTextureFormat[4]);
    EXPECT_FALSE(run.caps.supportsRenderTextureFormat[5]);
    EXPECT_TRUE(run.caps.supportsRenderTextureFormat[6]);
    EXPECT_FALSE(run.caps.supportsRenderTextureFormat[1]);
    // The probe puts the previous bindings back and deletes what it made.
    GLRecorder probe;
    // Has needs a live recorder, while these calls were copied out of one that is gone, so the
    // lambda does the same exact comparison on the copy.
    auto has = [&](const std::string& c) { for (auto& x : run.calls) if (x == c) return true; return false; };
    EXPECT_TRUE(has(C("glBindFramebufferOES", GL_FRAMEBUFFER_OES, 7)));
    EXPECT_TRUE(has(C("glBindRenderbufferOES", GL_RENDERBUFFER_OES, 3)));
    EXPECT_TRUE(has(C("glRenderbufferStorageOES", GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES, 8, 8)));
    // The last 0 is the null pixel pointer: the recorder writes pointers other than float pointers
    // as integers, so the texture is created without data.
    EXPECT_TRUE(has(C("glTexImage2D", GL_TEXTURE_2D, 0, GL_RGB, 8, 8, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0)));
    size_t deletes = 0;
    // Finding the text at position 0 makes this a prefix test, so deletes of every kind of object
    // are added up. It counts calls, not names.
    for (auto& x : run.calls)
        if (x.rfind("glDelete", 0) == 0)
            ++deletes;
    EXPECT_EQ(deletes, 3u);
}

// ---------------------------------------------------------------------------
// State cache

TEST_F(DeviceTest, RepeatedIdenticalRequestsIssueNoGLCalls)
{
    GfxBlendState bd;
    bd.srcBlend = kBlendSrcAlpha;
    bd.dstBlend = kBlendOneMinusSrcAlpha;
    bd.alphaTest = kFuncGreater;
    DeviceBlendState* blend = device->CreateBlendState(bd);
    DeviceDepthState* depth = device->CreateDepthState(GfxDepthState());
    DeviceRasterState* raster = device->CreateRasterState(GfxRasterState());
    const float ambient[4] = { 0.1F, 0.2F, 0.3F, 1.0F };
    const float color[4] = { 1, 1, 1, 1 };
    GfxFogParams fog = { kFogLinear, { 0.5F, 0.5F, 0.5F, 1 }, 1.0F, 10.0F, 0.0F };

    // One lambda makes both passes, so the second repeats the first with identical values, and
    // whatever GL call it still causes is a gap in the cache.
    auto applyAll = [&]() {
        device->SetBlendState(blend, 0.5F);
        device->SetDepthState(depth);
        device->SetRasterState(raster);
        device->SetNormalizationAndFrontFace(2, false);
        device->SetLighting(true, kColorMatDisabled);
        device->SetAmbient(ambient);
        device->SetColor(color);
        device->SetFog(fog);
        device->DisableScissor();
        device->SetTexture(0, 5, kTexDim2D);
        device->SetTextureBias(0, 0.0F);
    };
    applyAll();
    // Without this check the test would also pass if the setters never reached GL at all.
    EXPECT_GT(gl.calls.size(), 10u);
    gl.Clear();
    applyAll();
    EXPECT_EQ(gl.calls.size(), 0u) << gl.Joined();
}

TEST_F(DeviceTest, StateObjectsAreSharedPerDescriptor)
{
    GfxBlendState a, b;
    b.srcBlend = kBlendSrcAlpha;
    // Equality here is of pointers: two descriptors with the same contents must lead to one shared
    // object, even when one of them is a temporary.
    EXPECT_EQ(device->CreateBlendState(a), device->CreateBlendState(GfxBlendState()));
    EXPECT_NE(device->CreateBlendState(a), device->CreateBlendState(b));
    GfxDepthState d;
    d.depthFunc = kFuncGreater;
    EXPECT_EQ(device->CreateDepthState(d)->glFunc, (unsigned)GL_GREATER);
    d.depthFunc = kFuncDisabled;
    EXPECT_EQ(device->CreateDepthState(d)->glFunc, (unsigned)GL_ALWAYS);
    GfxRasterState r;
    EXPECT_EQ(device->CreateRasterState(r), device->CreateRasterState(GfxRasterState()));
    // Creating state objects only translates and stores; GL hears of them when they are set.
    EXPECT_EQ(gl.calls.size(), 0u);
}

TEST_F(DeviceTest, BlendFactorsMapToGL)
{
    // The four ints are colour source, colour destination, alpha source and alpha destination.
    // expected lists only the calls that concern blending, and error is null where nothing may be
    // logged.
    struct Case { int src, dst, srcA, dstA; std::vector<std::string> expected; const char* error; };
    const Case cases[] = {
        // Colour One/Zero with blended alpha still blends: GL ES 1.1 has one function.
        { kBlendOne, kBlendZero, kBlendSrcAlpha, kBlendOneMinusSrcAlpha, { C("glBlendFunc", GL_ONE, GL_ZERO), C("glEnable", GL_BLEND) }, nullptr },
        { kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendSrcAlpha, kBlendOneMinusSrcAlpha,
          { C("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), C("glEnable", GL_BLEND) }, nullptr },
        { kBlendDstColor, kBlendSrcColor, kBlendOne, kBlendZero, { C("glBlendFunc", GL_DST_COLOR, GL_SRC_COLOR), C("glEnable", GL_BLEND) }, nullptr },
        { kBlendOne, kBlendZero, kBlendOne, kBlendZero, { C("glDisable", GL_BLEND) }, nullptr },
        { kBlendOne, kBlendDstColor, kBlendOne, kBlendZero, { C("glDisable", GL_BLEND) }, "Blend mode not supported by OpenGLES! Check destination factor" },
        { kBlendSrcColor, kBlendOne, kBlendOne, kBlendZero, { C("glDisable", GL_BLEND) }, "Blend mode not supported by OpenGLES! Check source factor" },
        { kBlendSrcColor, kBlendOneMinusDstColor, kBlendOne, kBlendZero, { C("glDisable", GL_BLEND) }, "Check destination factor" },
    };
    for (const Case& c : cases)
    {
        // Each row must start from an unknown state. The last four rows all expect glDisable for
        // blending, and without this the cache would hold back the repeats.
        device->InvalidateState();
        LogCapture caseLog;
        GfxBlendState desc;
        desc.srcBlend = c.src;
        desc.dstBlend = c.dst;
        desc.srcBlendAlpha = c.srcA;
        desc.dstBlendAlpha = c.dstA;
        gl.Clear();
        device->SetBlendState(device->CreateBlendState(desc), 0.0F);
        // Setting a blend state can also touch the alpha test and colour mask, which are left out
        // here. Enable and disable are compared in full because their text carries only a number,
        // not the word Blend.
        std::vector<std::string> blendCalls;
        for (const std::string& call : gl.calls)
            if (call.find("Blend") != std::string::npos || call == C("glDisable", GL_BLEND) || call == C("glEnable", GL_BLEND))
                blendCalls.push_back(call);
        EXPECT_EQ(blendCalls, c.expected) << c.src << " " << c.dst;
        // In the last row neither factor is accepted as the rows before it show for the source,
        // and the message looked for is the one about the destination.
        if (c.error)
            EXPECT_TRUE(caseLog.Contains(c.error)) << c.src << " " << c.dst;
        else
            EXPECT_EQ(caseLog.Count(), 0u);
    }
}

TEST_F(DeviceTest, AlphaTestOnPowerVRDropsNearZeroGreater)
{
    GfxBlendState desc;
    desc.alphaTest = kFuncGreater;
    DeviceBlendState* state = device->CreateBlendState(desc);

    // The limit belongs to the dropped side: on PowerVR a reference of 0.01 turns the test off and
    // 0.0101 keeps it. Elsewhere even 0 keeps it on.
    struct Case { bool powerVR; float ref; bool enabled; };
    const Case cases[] = { { true, 0.01F, false }, { true, 0.0101F, true }, { false, 0.0F, true } };
    for (const Case& c : cases)
    {
        // The state object was created before this flag changes and is used for all rows, so the
        // choice has to be made when the state is set, not when it is created.
        gGraphicsCaps.isPowerVR = c.powerVR;
        device->InvalidateState();
        gl.Clear();
        device->SetBlendState(state, c.ref);
        EXPECT_EQ(gl.Has(C("glEnable", GL_ALPHA_TEST)), c.enabled) << c.ref;
        EXPECT_EQ(gl.Has(C("glDisable", GL_ALPHA_TEST)), !c.enabled) << c.ref;
        if (c.enabled)
        {
            EXPECT_TRUE(gl.Has(C("glAlphaFunc", GL_GREATER, c.ref)));
        }
    }
    // A new reference with the same object goes through; the same pair does not.
    gl.Clear();
    device->SetBlendState(state, 0.5F);
    EXPECT_TRUE(gl.Has(C("glAlphaFunc", GL_GREATER, 0.5F)));
    gl.Clear();
    device->SetBlendState(state, 0.5F);
    EXPECT_TRUE(gl.calls.empty());
}

TEST_F(DeviceTest, ColorMaskFollowsStateAndDepthOnlyTarget)
{
    GfxBlendState desc;
    // The channels are recorded in the order red, green, blue, alpha, so red plus alpha reads
    // 1,0,0,1.
    desc.renderTargetWriteMask = kColorWriteR | kColorWriteA;
    DeviceBlendState* state = device->CreateBlendState(desc);
    device->SetBlendState(state, 0.0F);
    EXPECT_TRUE(gl.Has(C("glColorMask", 1, 0, 0, 1)));

    device->SetCurrentTargetHasColor(false);
    device->SetBlendState(device->CreateBlendState(GfxBlendState()), 0.0F);
    EXPECT_TRUE(gl.Has(C("glColorMask", 0, 0, 0, 0)));

    // A colour clear on a depth-only target clears nothing, but still calls glClear.
    gl.Clear();
    const float color[4] = { 1, 0, 0, 1 };
    device->Clear(kGfxClearColor, color, 1.0F, 0);
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glClear", 0) }));
    device->SetCurrentTargetHasColor(true);
}

TEST_F(DeviceTest, ClearRestoresMasksAndForgetsStates)
{
    GfxBlendState bd;
    bd.renderTargetWriteMask = 0;
    DeviceBlendState* blend = device->CreateBlendState(bd);
    GfxDepthState dd;
    dd.depthWrite = false;
    DeviceDepthState* depth = device->CreateDepthState(dd);
    device->SetBlendState(blend, 0.0F);
    device->SetDepthState(depth);
    gl.Clear();

    const float color[4] = { 0.25F, 0.5F, 0.75F, 1.0F };
    // glClear obeys the write masks, and the two states set above closed both, so Clear must open
    // colour and depth first. The whole list is compared, so the order counts too: masks and clear
    // values go before the single glClear for all three buffers.
    device->Clear(kGfxClearAll, color, 1.0F, 3);
    EXPECT_EQ(gl.calls, std::vector<std::string>({
        C("glColorMask", 1, 1, 1, 1), C("glClearColor", 0.25F, 0.5F, 0.75F, 1.0F),
        C("glDepthMask", 1), C("glClearDepthf", 1.0F), C("glClearStencil", 3),
        C("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) }));

    // The states were forgotten, so the same objects apply again.
    gl.Clear();
    // Clear left the masks open in GL. If the cache still took these objects as in force, the
    // calls would be skipped and later draws would write colour and depth they should not.
    device->SetBlendState(blend, 0.0F);
    device->SetDepthState(depth);
    EXPECT_TRUE(gl.Has(C("glColorMask", 0, 0, 0, 0)));
    EXPECT_TRUE(gl.Has(C("glDepthMask", 0)));
}

TEST_F(DeviceTest, DepthAndRasterStates)
{
    GfxDepthState dd;
    dd.depthFunc = kFuncLess;
    dd.depthWrite = false;
    device->SetDepthState(device->CreateDepthState(dd));
    // Nothing was cleared before this comparison, so it also depends on the list being empty at
    // the start and on state creation staying silent.
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glDepthFunc", GL_LESS), C("glEnable", GL_DEPTH_TEST), C("glDepthMask", 0) }));
    gl.Clear();
    dd.depthFunc = kFuncDisabled;
    device->SetDepthState(device->CreateDepthState(dd));
    // Only the depth test changes: depthWrite is false in both descriptors, so the mask is not
    // sent again, and no function is sent for a disabled test.
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glDisable", GL_DEPTH_TEST) }));

    gl.Clear();
    GfxRasterState rd;
    rd.cullMode = kCullFront;
    rd.depthBias = 2;
    rd.slopeScaledDepthBias = 1.5F;
    DeviceRasterState* raster = device->CreateRasterState(rd);
    device->SetRasterState(raster);
    // glPolygonOffset takes the slope factor first and the constant bias second, so a bias of 2
    // and a slope of 1.5 are recorded as 1.5,2.
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glCullFace", GL_FRONT), C("glEnable", GL_CULL_FACE),
                                                   C("glPolygonOffset", 1.5F, 2.0F), C("glEnable", GL_POLYGON_OFFSET_FILL) }));
    // Null and back to the same state: nothing reaches GL.
    gl.Clear();
    device->SetRasterState(nullptr);
    device->SetRasterState(raster);
    EXPECT_TRUE(gl.calls.empty());

    gl.Clear();
    rd.cullMode = kCullOff;
    rd.depthBias = 0;
    rd.slopeScaledDepthBias = 0;
    device->SetRasterState(device->CreateRasterState(rd));
    // With culling off no face is sent, just the disable. The offset goes back to zero before its
    // switch is turned off.
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glDisable", GL_CULL_FACE), C("glPolygonOffset", 0.0F, 0.0F), C("glDisable", GL_POLYGON_OFFSET_FILL) }));
}

TEST_F(DeviceTest, SettersReissueAfterInvalidateState)
{
    GfxBlendState bd;
    bd.srcBlend = kBlendSrcAlpha;
    bd.dstBlend = kBlendOneMinusSrcAlpha;
    DeviceBlendState* blend = device->CreateBlendState(bd);
    DeviceDepthState* depth = device->CreateDepthState(GfxDepthState());
    DeviceRasterState* raster = device->CreateRasterState(GfxRasterState());
    device->SetBlendState(blend, 0.0F);
    device->SetDepthState(depth);
    device->SetRasterState(raster);
    device->InvalidateState();
    gl.Clear();
    device->SetBlendState(blend, 0.0F);
    device->SetDepthState(depth);
    device->SetRasterState(raster);
    // One call per state is enough to show that it was sent again. GL_LEQUAL and GL_BACK come from
    // descriptors left at their defaults.
    EXPECT_TRUE(gl.Has(C("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)));
    EXPECT_TRUE(gl.Has(C("glDepthFunc", GL_LEQUAL)));
    EXPECT_TRUE(gl.Has(C("glCullFace", GL_BACK)));
}

TEST_F(DeviceTest, InvalidateStateResetsGLAndKeepsCounters)
{
    gGraphicsCaps.maxTexUnits = 3;
    const int id1 = device->CreateTextureID();
    device->GetStats().renderTextureBytes = 77;
    gl.Clear();
    device->InvalidateState();
    // A unit has to be active before its texturing can be switched off, and the final entry makes
    // unit 0 active again. With maxTexUnits at 3 that gives 3 * 2 + 1 = 7 calls.
    const std::vector<std::string> expectedPrefix = {
        C("glActiveTexture", GL_TEXTURE0), C("glDisable", GL_TEXTURE_2D),
        C("glActiveTexture", GL_TEXTURE1), C("glDisable", GL_TEXTURE_2D),
        C("glActiveTexture", GL_TEXTURE2), C("glDisable", GL_TEXTURE_2D),
        C("glActiveTexture", GL_TEXTURE0),
    };
    // This must be an ASSERT: with a shorter list the iterator range below would run past the end.
    ASSERT_GE(gl.calls.size(), expectedPrefix.size());
    EXPECT_EQ(std::vector<std::string>(gl.calls.begin(), gl.calls.begin() + expectedPrefix.size()), expectedPrefix);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(gl.Has(C("glDisable", GL_LIGHT0 + i)));
    EXPECT_TRUE(gl.Has(C("glHint", GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST)));
    EXPECT_TRUE(gl.Has(C("glLightModelf", GL_LIGHT_MODEL_TWO_SIDE, 0.0F)));
    EXPECT_TRUE(gl.Has(C("glFrontFace", GL_CW)));
    EXPECT_EQ(gl.calls[gl.calls.size() - 2], C("glFogf", GL_FOG_DENSITY, 0.0F));
    EXPECT_EQ(gl.calls.back(), C("glDisable", GL_FOG));
    // Blend, depth and cull functions are only forgotten here, not sent; the next setter for each
    // sends them.
    EXPECT_EQ(gl.Count("glBlendFunc") + gl.Count("glDepthFunc") + gl.Count("glCullFace"), 0u);
    // The id counter must survive, since starting again would hand out ids that are already in
    // use.
    EXPECT_EQ(device->CreateTextureID(), id1 + 1);
    EXPECT_EQ(device->GetStats().renderTextureBytes, 77);
}

TEST_F(DeviceTest, NormalizationAndFrontFace)
{
    struct Case { int mode; std::vector<std::string> expected; };
    const Case cases[] = {
        { 0, { C("glDisable", GL_NORMALIZE), C("glDisable", GL_RESCALE_NORMAL) } },
        { 2, { C("glDisable", GL_NORMALIZE), C("glEnable", GL_RESCALE_NORMAL) } },
        { 4, { C("glEnable", GL_NORMALIZE), C("glDisable", GL_RESCALE_NORMAL) } },
        { 6, {} }, // 4 and 6 both normalize, but the cache compares the value
    };
    for (const Case& c : cases)
    {
        gl.Clear();
        device->SetNormalizationAndFrontFace(c.mode, false);
        if (c.mode == 6)
            EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glEnable", GL_NORMALIZE), C("glDisable", GL_RESCALE_NORMAL) }));
        else
            EXPECT_EQ(gl.calls, c.expected);
    }
    // Flipping with a culling raster state re-applies it (null then back).
    device->SetRasterState(device->CreateRasterState(GfxRasterState()));
    gl.Clear();
    // The mode stays at 6, so its two calls are held back and only the changed winding goes out.
    device->SetNormalizationAndFrontFace(6, true);
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glFrontFace", GL_CCW) }));
    gl.Clear();
    device->SetNormalizationAndFrontFace(6, false);
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glFrontFace", GL_CW) }));
}

TEST_F(DeviceTest, ViewportAndScissor)
{
    device->SetViewport(1, 2, 30, 40);
    device->SetViewport(1, 2, 30, 40); // already in force
    // The full call text serves as the prefix, so this counts that exact viewport, and the second
    // identical request must not have added to it.
    EXPECT_EQ(gl.Count("glViewport(1,2,30,40)"), 1u);
    device->InvalidateState(); // GL's viewport is unknown again
    gl.Clear();
    device->SetViewport(1, 2, 30, 40);
    EXPECT_EQ(gl.Count("glViewport(1,2,30,40)"), 1u);
    int v[4];
    device->GetViewport(v);
    EXPECT_EQ(v[2], 30);

    gl.Clear();
    device->DisableScissor(); // the invalid flag counts as on
    device->DisableScissor();
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glDisable", GL_SCISSOR_TEST) }));
    gl.Clear();
    // Two different rectangles share one enable: the switch is cached apart from the rectangle, so
    // the second request sends only glScissor.
    device->SetScissorRect(0, 0, 5, 5);
    device->SetScissorRect(1, 1, 5, 5);
    EXPECT_EQ(gl.calls, std::vector<std::string>({ C("glEnable", GL_SCISSOR_TEST), C("glScissor", 0, 0, 5, 5), C("glScissor", 1, 1, 5, 5) }));
}

namespace
{
// This keeps growing across readings and is never set back, which does no harm because the checks
// look at differences.
uint64_t sFakeTicks = 0;
uint64_t FakeTicks()
{
    // The clock moves only when it is read, so a measured time tells how many readings lie between
    // its ends: one step gives 250000000 ticks, two would give 500000000.
    sFakeTicks += 250000000; // a quarter second per reading
    return sFakeTicks;
}
}

TEST_F(DeviceTest, DrawsAndTheClientTimerUseTheHostClock)
{
    SetHostTickFunction(FakeTicks);
    DynamicVBO& dyn = device->GetDynamicVBO();
    void* vb;
    void* ib;
    // Three vertices and no indices are enough for a draw. Their contents are never filled in, as
    // only the timing matters here.
    ASSERT_TRUE(dyn.GetChunk(kVertexChannelMaskVertex, 3, 0, kDrawTriangleStrip, &vb, &ib));
    dyn.ReleaseChunk(3, 0);
    ChannelAssigns assigns;
    assigns.Bind(kVertexChannelVertex, kVertexTargetPosition);
    dyn.DrawChunk(assigns, 1);
    EXPECT_EQ(device->GetStats().draw.drawTicks, 250000000u); // one reading before, one after
    // Switching on takes one reading and switching off the next, a single step apart, and the
    // result is in seconds: 250000000 ticks become 0.25.
    device->GetStats().SetClientTimer(true);
    device->GetStats().SetClientTimer(false);
    EXPECT_FLOAT_EQ(device->GetStats().clientFrameTime, 0.25F);
    // Clears are timed too, and counted in the frame's statistics.
    const float black[4] = { 0, 0, 0, 1 };
    device->Clear(kGfxClearColor | kGfxClearDepth, black, 1.0F, 0);
    EXPECT_EQ(device->GetStats().clearTicks, 250000000u);
    // The clock was set through a free function, not on the device, so it would carry over into
    // later tests if left in place.
    SetHostTickFunction(nullptr);
}

TEST_F(DeviceTest, StatisticsAndRefusedTextures)
{
    device->AddDrawCallStats(10, 30, 5, 0);
    device->AddDrawCallStats(4, 8, 1, 2);
    // A reference, not a copy, so the checks after ResetFrame see the new values through the same
    // name.
    const GfxDeviceStats& s = device->GetStats();
    EXPECT_EQ(s.draw.calls, 2);
    EXPECT_EQ(s.draw.tris, 14);
    // The last argument replaces the triangle count as the number of primitives when it is not
    // zero: the first call adds 10 and the second 2, giving 12, while the triangles add up to 10 +
    // 4 = 14.
    EXPECT_EQ(s.draw.primitives, 12);
    EXPECT_EQ(s.draw.verts, 38);
    EXPECT_EQ(s.draw.drawTicks, 6u);
    EXPECT_EQ(s.screen.bytes, 49152);
    device->GetStats().clearTicks = 7;
    device->GetStats().renderTextureBytes = 100;
    device->GetStats().ResetFrame();
    EXPECT_EQ(s.draw.calls, 0);
    EXPECT_EQ(s.clearTicks, 0u);
    EXPECT_EQ(s.screen.width, 64);
    EXPECT_EQ(s.renderTextureBytes, 100); // not a per-frame count

    // Both uploads are turned down with a message. The list has not been cleared in this test, so
    // its being empty also shows that the statistics calls above never touch GL.
    device->UploadTexture3D(1, nullptr, 4, 4, 4, 4, 1, 0);
    device->UploadTextureCube(1, nullptr, 64, 4, 4, 1, 0);
    EXPECT_TRUE(log.Contains("3D textures are not supported by OpenGLES!"));
    EXPECT_TRUE(log.Contains("Cube textures are not supported by OpenGLES!"));
    EXPECT_TRUE(gl.calls.empty());
    EXPECT_EQ(device->GetRenderer(), 7);
    EXPECT_TRUE(device->UsesOpenGLTextureCoords());
    EXPECT_FALSE(device->UsesHalfTexelOffset());
}
