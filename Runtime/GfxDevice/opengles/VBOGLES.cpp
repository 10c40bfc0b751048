/*
 * Draws indexed geometry through the fixed-function client arrays, from long-lived buffers
 * (GLESVBO) and from scratch chunks refilled by the caller (DynamicGLESVBO). Both end in
 * SetupVertexArrays, which enables and points the arrays, changing only the enables that differ
 * from sEnabledTargets. A GLESVBO keeps an interleaved copy of its vertices, normally uploads it
 * to a GL buffer, and reuses earlier array set-ups where it can. A dynamic chunk goes through
 * GetChunk, filling by the caller, ReleaseChunk and DrawChunk, in that order. The file's static
 * state mirrors GL's own, so code that changes the arrays must keep the two in step.
 */
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Client arrays

static unsigned sEnabledTargets = 0;
static int sSetupVertexArraysCalls = 0;

// The client arrays as the last buffer draw set them up, so the next draw of
// the same buffer with the same assignments can leave them as they are. Any
// other set-up of the arrays, and any change of the buffer's storage, clears
// the owner.
struct ArraySetupKey
{
    // Compared by address and never dereferenced. It has to be cleared before the buffer dies, or
    // a new buffer at the same address could match a stale set-up.
    const GLESVBO* owner;
    int sourceForTarget[kVertexTargetCount];
    unsigned targetMask;
    unsigned sourceMask;
    unsigned unavailable;
    unsigned positionTexGen;
    unsigned normalTexGen;
    // sEnabledTargets as the set-up left it; a different value at the next draw means the arrays
    // were switched in between.
    unsigned enabledTargets;
};
static ArraySetupKey sArraySetup = {};

// Clearing the owner is enough, because DrawInternal requires it to match before it looks at the
// other fields.
static void ForgetArraySetup()
{
    sArraySetup.owner = nullptr;
}

int GetSetupVertexArraysCallCount()
{
    return sSetupVertexArraysCalls;
}

unsigned GetEnabledVertexTargets()
{
    return sEnabledTargets;
}

// Switches the arrays off one by one without consulting sEnabledTargets, so it works even when the
// recorded state and GL disagree. Array object 0 is bound first; otherwise the calls would alter
// whichever vertex array object is current.
void ResetClientArrays()
{
    GLESFunctions& gl = *gGLES;
    ForgetArraySetup();
    if (gGraphicsCaps.hasVertexArrayObject && gl.glBindVertexArrayOES)
        gl.glBindVertexArrayOES(0);
    gl.glDisableClientState(GL_VERTEX_ARRAY);
    gl.glDisableClientState(GL_COLOR_ARRAY);
    gl.glDisableClientState(GL_NORMAL_ARRAY);
    for (int i = 0; i < gGraphicsCaps.maxTexUnits; ++i)
    {
        gl.glClientActiveTexture(GL_TEXTURE0 + i);
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    sEnabledTargets = 0;
}

static void SetClientArray(int target, bool enable)
{
    GLESFunctions& gl = *gGLES;
    GLenum array;
    if (target == kVertexTargetPosition)
        array = GL_VERTEX_ARRAY;
    else if (target == kVertexTargetColor)
        array = GL_COLOR_ARRAY;
    else if (target == kVertexTargetNormal)
        array = GL_NORMAL_ARRAY;
    else if (target >= kVertexTargetTexCoord0 && target < kVertexTargetCount)
    {
        // Texture coordinate arrays exist once per unit, and the enable call acts on the active
        // client unit.
        gl.glClientActiveTexture(GL_TEXTURE0 + (target - kVertexTargetTexCoord0));
        array = GL_TEXTURE_COORD_ARRAY;
    }
    else
        return;
    if (enable)
        gl.glEnableClientState(array);
    else
        gl.glDisableClientState(array);
}

// GL reads a stream with this layout, so it must agree with the bytes stored for the channel.
static void ChannelFormat(int channel, int& components, GLenum& type)
{
    switch (channel)
    {
    case kVertexChannelVertex:
    case kVertexChannelNormal: components = 3; type = GL_FLOAT; break;
    case kVertexChannelColor: components = 4; type = GL_UNSIGNED_BYTE; break;
    case kVertexChannelTangent: components = 4; type = GL_FLOAT; break;
    default: components = 2; type = GL_FLOAT; break;
    }
}

// Works out which targets can be fed, switches the arrays that differ, then sets the pointers. The
// caller must bind the right GL_ARRAY_BUFFER first: the pointer calls capture that binding, which
// decides whether a stream value is a buffer offset or a memory address. The recorded set-up is
// forgotten here, so DrawInternal writes its key after this returns.
void SetupVertexArrays(const ChannelAssigns& channels, const VertexStreamData& streams, int stride, unsigned unavailableChannels)
{
    GLESFunctions& gl = *gGLES;
    ++sSetupVertexArraysCalls;
    ForgetArraySetup();

    // Drop the targets whose source the buffer cannot supply.
    unsigned targets = channels.targetMask;
    for (int t = 0; t < kVertexTargetCount; ++t)
    {
        // The range tests come before the shift, which would be undefined for a negative source.
        const int source = channels.sourceForTarget[t];
        // Stream pointers may be buffer offsets, where position sits at 0:
        // availability comes from the mask, never from a null pointer.
        if ((targets & VertexTargetBit(t)) && (source < 0 || source >= kVertexChannelCount || (unavailableChannels & (1u << source))))
            targets &= ~VertexTargetBit(t);
    }
    // Texture units past what the GPU has are never touched.
    for (int unit = gGraphicsCaps.maxTexUnits; unit < kMaxSupportedTextureUnits; ++unit)
        targets &= ~TexCoordTargetBit(unit);

    // Units that generate coordinates from positions or normals get those
    // streams as 3-component texture coordinates.
    GfxDevice* device = GetGfxDevicePtr();
    const unsigned posTexGen = device ? device->GetPositionTexGenMask() : 0;
    const unsigned normTexGen = device ? device->GetNormalTexGenMask() : 0;
    unsigned texGenTargets = 0;
    int texGenSource[kMaxSupportedTextureUnits];
    const bool havePositions = (channels.sourceMask & kVertexChannelMaskVertex) && !(unavailableChannels & kVertexChannelMaskVertex);
    const bool haveNormals = (channels.sourceMask & kVertexChannelMaskNormal) && !(unavailableChannels & kVertexChannelMaskNormal);
    for (int unit = 0; unit < kMaxSupportedTextureUnits; ++unit)
    {
        texGenSource[unit] = -1;
        if (unit >= gGraphicsCaps.maxTexUnits)
            continue;
        // Positions win when a unit is in both masks. If the needed stream is missing, the unit
        // keeps its ordinary texture coordinates, if it has them.
        if ((posTexGen & (1u << unit)) && havePositions)
            texGenSource[unit] = kVertexChannelVertex;
        else if ((normTexGen & (1u << unit)) && haveNormals)
            texGenSource[unit] = kVertexChannelNormal;
        if (texGenSource[unit] >= 0)
            texGenTargets |= TexCoordTargetBit(unit);
    }
    const unsigned wanted = targets | texGenTargets;

    // The bits that differ are the arrays to switch: with 0011 enabled and 0110 wanted, changed is
    // 0101, so target 0 goes off and target 2 comes on.
    const unsigned changed = wanted ^ sEnabledTargets;
    for (int t = 0; t < kVertexTargetCount; ++t)
        if (changed & VertexTargetBit(t))
            SetClientArray(t, (wanted & VertexTargetBit(t)) != 0);

    // Pointers are set even for arrays that were already enabled, since they may still refer to
    // another buffer.
    for (int t = 0; t < kVertexTargetCount; ++t)
    {
        if (!(targets & VertexTargetBit(t)))
            continue;
        const int source = channels.sourceForTarget[t];
        int components;
        GLenum type;
        ChannelFormat(source, components, type);
        const void* ptr = streams.channel[source];
        if (t == kVertexTargetPosition)
            gl.glVertexPointer(components, type, stride, ptr);
        else if (t == kVertexTargetColor)
            gl.glColorPointer(4, GL_UNSIGNED_BYTE, stride, ptr);
        else if (t == kVertexTargetNormal)
            gl.glNormalPointer(GL_FLOAT, stride, ptr);
        else if (t >= kVertexTargetTexCoord0)
        {
            const int unit = t - kVertexTargetTexCoord0;
            // The loop below gives this unit three-component positions or normals instead.
            if (texGenTargets & TexCoordTargetBit(unit))
                continue;
            gl.glClientActiveTexture(GL_TEXTURE0 + unit);
            gl.glTexCoordPointer(components, type, stride, ptr);
        }
    }
    for (int unit = 0; unit < gGraphicsCaps.maxTexUnits; ++unit)
    {
        if (texGenSource[unit] < 0)
            continue;
        gl.glClientActiveTexture(GL_TEXTURE0 + unit);
        gl.glTexCoordPointer(3, GL_FLOAT, stride, streams.channel[texGenSource[unit]]);
    }
    sEnabledTargets = wanted;
}

// ---------------------------------------------------------------------------
// GLESVBO

GLESVBO::GLESVBO()
    : m_Buffer(0), m_DataSize(0), m_Data(nullptr), m_ChannelMask(0), m_SkipNextUpload(false)
{
}

GLESVBO::~GLESVBO()
{
    ReleaseBuffers();
    if (sArraySetup.owner == this)
        ForgetArraySetup();
}

// Array objects record buffer names and offsets, so they are dropped when the buffer or its layout
// may have changed; the next cacheable draw records new ones. Array object 0 is bound first so
// that none of those being deleted is current.
void GLESVBO::DeleteVertexArrays()
{
    if (m_VertexArrays.empty())
        return;
    GLESFunctions& gl = *gGLES;
    if (gl.glBindVertexArrayOES)
        gl.glBindVertexArrayOES(0);
    for (auto& entry : m_VertexArrays)
    {
        GLuint vao = entry.second;
        if (gl.glDeleteVertexArraysOES)
            gl.glDeleteVertexArraysOES(1, &vao);
    }
    m_VertexArrays.clear();
}

// Copies the caller's streams into one interleaved block and rebuilds the stride, channel mask and
// stream pointers from it. The input streams are not needed afterwards. If allocation fails or the
// size is zero, m_Data stays null and DrawInternal draws nothing.
void GLESVBO::UpdateVertexData(const VertexBufferData& input)
{
    if (sArraySetup.owner == this)
        ForgetArraySetup();
    VertexBufferData data = input;
    // Tangents are never used by the fixed-function pipeline.
    data.channel[kVertexChannelTangent] = nullptr;
    const int size = data.GetTotalSize();
    // A block of the right size is reused, so updates that keep the layout and vertex count do not
    // allocate.
    if (size != m_DataSize || !m_Data)
    {
        std::free(m_Data);
        m_Data = size > 0 ? static_cast<uint8_t*>(std::malloc(size)) : nullptr;
        m_DataSize = m_Data ? size : 0;
        if (size > 0 && !m_Data)
            ErrorString("Failed to allocate vertex buffer memory");
    }
    m_Streams = data;
    m_Stride = m_Data ? CopyVertexStreamsInterleaved(data, m_Data) : 0;
    m_ChannelMask = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
        if (data.channel[c])
            m_ChannelMask |= 1u << c;

    // With a GL buffer the base is null, and the stream pointers become offsets into that buffer;
    // in client memory they are real addresses. Channels follow one another in index order: after
    // a three-float position at 0, the next one present starts at 12.
    uint8_t* base = m_ClientMemoryOnly == 1 ? m_Data : nullptr;
    int offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (!data.channel[c])
        {
            m_Streams.channel[c] = nullptr;
            continue;
        }
        m_Streams.channel[c] = base + offset;
        offset += VertexChannelSize(c);
    }

    if (m_ClientMemoryOnly != 1 && m_Data)
        CreateAndUploadBuffer();
    DeleteVertexArrays();
}

void GLESVBO::CreateAndUploadBuffer()
{
    // The GL name is kept across uploads. If GL returns no name, m_Buffer stays 0 and the buffer
    // counts as lost.
    if (!m_Buffer)
        gGLES->glGenBuffers(1, &m_Buffer);
    if (m_Buffer)
        UploadBuffer();
}

// Replaces the whole GL storage with m_Data. The binding returns to 0, because a buffer left bound
// would make later client addresses be taken as offsets.
void GLESVBO::UploadBuffer()
{
    GLESFunctions& gl = *gGLES;
    gl.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, m_DataSize, m_Data, GL_STATIC_DRAW);
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (GfxDevice* device = GetGfxDevicePtr())
        device->GetStats().AddUploadVBO(m_DataSize);
}

// Keeps the caller's pointer without copying the indices, so that memory must outlive the draws
// that use it.
void GLESVBO::UpdateIndexData(const VertexBufferData& data)
{
    m_Streams.indices = data.indices;
    m_Streams.indexSize = data.indexSize;
    m_Streams.indexCount = data.indexCount;
}

void GLESVBO::DrawVBO(const ChannelAssigns& channels, uint32_t firstIndexByte, uint32_t indexCount, bool triStrip,
                      uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, unsigned unavailableChannels)
{
    if (!m_Streams.indices)
        return;
    // The indices live in the mesh's memory: a range past its end would be
    // read by GL.
    const uint64_t available = uint64_t(m_Streams.indexCount) * 2;
    // The sums are 64-bit so that large values cannot wrap past the test. Six stored indices give
    // 12 bytes: starting at byte 6, three indices end at 12 and pass, while four end at 14 and are
    // refused.
    if (uint64_t(firstIndexByte) + uint64_t(indexCount) * 2 > available)
    {
        ErrorString("Vertex buffer draw: index range outside the index data");
        return;
    }
    DrawInternal(channels, static_cast<const uint8_t*>(m_Streams.indices) + firstIndexByte, indexCount, triStrip, triangleCount, vertexCount, unavailableChannels);
}

// Here the index count cannot be checked against anything: indices must hold at least indexCount
// entries.
void GLESVBO::DrawCustomIndexed(const ChannelAssigns& channels, const uint16_t* indices, uint32_t indexCount, bool triStrip,
                                uint32_t triangleCount, uint32_t firstVertex, uint32_t vertexCount, unsigned unavailableChannels)
{
    if (!indices)
        return;
    DrawInternal(channels, indices, indexCount, triStrip, triangleCount, vertexCount, unavailableChannels);
}

// Uses one of three set-ups: a vertex array object recorded earlier for this source mask, the
// client arrays still in place from the previous draw, or a new SetupVertexArrays call. On return,
// array object 0 is current and sEnabledTargets describes it, as the next draw expects.
void GLESVBO::DrawInternal(const ChannelAssigns& channels, const void* indices, uint32_t indexCount, bool triStrip,
                           uint32_t triangleCount, uint32_t vertexCount, unsigned unavailableChannels)
{
    // Without its GL buffer the streams hold buffer offsets, not addresses:
    // drawing would read from wherever those small numbers point.
    if (IsVertexBufferLost() || !m_Data)
        return;
    GLESFunctions& gl = *gGLES;
    GfxDevice& device = GetGfxDevice();

    const bool haveVAO = gGraphicsCaps.hasVertexArrayObject && m_Buffer != 0;
    bool usedVAO = false;
    bool skipSetup = false;
    // Each vertex array object has its own enabled arrays. The value for object 0 is put aside
    // here and restored after the draw.
    const unsigned savedTargets = sEnabledTargets;
    // Objects are looked up by sourceMask alone, which says nothing of generated coordinates, so
    // draws that use those set up their arrays afresh.
    if (haveVAO && channels.cacheable && !device.UsesPositionTexGen() && !device.UsesNormalTexGen())
    {
        usedVAO = true;
        std::map<unsigned, unsigned>::iterator it = m_VertexArrays.find(channels.sourceMask);
        if (it != m_VertexArrays.end())
        {
            gl.glBindVertexArrayOES(it->second);
            skipSetup = true;
        }
        else
        {
            gl.glBindVertexArrayOES(0);
            GLuint vao = 0;
            gl.glGenVertexArraysOES(1, &vao);
            if (vao)
            {
                m_VertexArrays[channels.sourceMask] = vao;
                sEnabledTargets = 0; // a new array object starts with every array off
                gl.glBindVertexArrayOES(vao);
            }
            else
                usedVAO = false; // refused: set the arrays up on array object 0
        }
    }
    else if (haveVAO)
        gl.glBindVertexArrayOES(0);

    // Adds the channels asked for that this buffer does not hold: a sourceMask of 0111 with a
    // channel mask of 0101 adds 0010.
    const unsigned unavailable = unavailableChannels | (channels.sourceMask & ~m_ChannelMask);
    if (haveVAO)
        ForgetArraySetup();
    else if (sArraySetup.owner == this && sArraySetup.enabledTargets == sEnabledTargets && sArraySetup.unavailable == unavailable
             && sArraySetup.targetMask == channels.targetMask && sArraySetup.sourceMask == channels.sourceMask
             && sArraySetup.positionTexGen == device.GetPositionTexGenMask() && sArraySetup.normalTexGen == device.GetNormalTexGenMask()
             && std::memcmp(sArraySetup.sourceForTarget, channels.sourceForTarget, sizeof(sArraySetup.sourceForTarget)) == 0)
        skipSetup = true; // the arrays already point into this buffer as wanted

    if (!skipSetup)
    {
        // Must precede the pointer calls. In client-memory mode m_Buffer is 0, which makes GL
        // treat the streams as addresses.
        gl.glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
        SetupVertexArrays(channels, m_Streams, m_Stride, unavailable);
        if (!haveVAO)
        {
            sArraySetup.owner = this;
            std::memcpy(sArraySetup.sourceForTarget, channels.sourceForTarget, sizeof(sArraySetup.sourceForTarget));
            sArraySetup.targetMask = channels.targetMask;
            sArraySetup.sourceMask = channels.sourceMask;
            sArraySetup.unavailable = unavailable;
            sArraySetup.positionTexGen = device.GetPositionTexGenMask();
            sArraySetup.normalTexGen = device.GetNormalTexGenMask();
            sArraySetup.enabledTargets = sEnabledTargets;
        }
    }

    device.ApplyTextureMatrices();
    // The ticks cover the CPU time spent inside the GL call, not the GPU's work.
    const uint64_t start = GetHostTicks();
    gl.glDrawElements(triStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    const uint64_t ticks = GetHostTicks() - start;
    // A strip adds one triangle per index after the first two, so 10 indices make 8; a list of 30
    // makes 10.
    const int primitives = triStrip ? (int)indexCount - 2 : (int)indexCount / 3;
    device.AddDrawCallStats(triangleCount, vertexCount, ticks, primitives);

    if (usedVAO)
    {
        // Leaving the object bound would let the next set-up overwrite the arrays recorded in it.
        gl.glBindVertexArrayOES(0);
        sEnabledTargets = savedTargets;
    }
}

// Frees the GL buffer and the memory copy together, so drawing stops until UpdateVertexData
// supplies vertices again.
void GLESVBO::ReleaseBuffers()
{
    if (sArraySetup.owner == this)
        ForgetArraySetup();
    if (m_Buffer)
    {
        gGLES->glDeleteBuffers(1, &m_Buffer);
        m_Buffer = 0;
    }
    std::free(m_Data);
    m_Data = nullptr;
    m_DataSize = 0;
    DeleteVertexArrays();
}

// Uploads the memory copy again, under a new GL name if the old one is gone. Client-memory buffers
// own nothing in GL and return early.
void GLESVBO::RecreateBuffers()
{
    if (sArraySetup.owner == this)
        ForgetArraySetup();
    if (m_ClientMemoryOnly == 1)
        return;
    // After ReleaseBuffers there is nothing to upload: such a buffer stays
    // lost until UpdateVertexData refills it.
    if (m_Data)
        CreateAndUploadBuffer();
    DeleteVertexArrays();
}

// Gives addresses inside m_Data, where m_Streams may hold buffer offsets. The walk must add up
// channel sizes in the same order as UpdateVertexData.
void GLESVBO::MapStreamsInto(VertexStreamData& out) const
{
    out = m_Streams;
    int offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (!(m_ChannelMask & (1u << c)))
        {
            out.channel[c] = nullptr;
            continue;
        }
        out.channel[c] = m_Data + offset;
        offset += VertexChannelSize(c);
    }
}

// Nothing is mapped in GL: the caller writes to the memory copy, and UnmapVertexStreams uploads
// it. The two calls belong together.
bool GLESVBO::MapVertexStreams(VertexStreamData& outData)
{
    gGLES->glBindBuffer(GL_ARRAY_BUFFER, m_Buffer);
    MapStreamsInto(outData);
    m_Mapped = true;
    return true;
}

void GLESVBO::UnmapVertexStreams()
{
    m_Mapped = false;
    // Set by MapVertexStreamsForRead, which changes no data and binds no buffer, so there is
    // nothing to upload or unbind.
    if (m_SkipNextUpload)
    {
        m_SkipNextUpload = false;
        return;
    }
    if (m_Buffer && m_Data)
        UploadBuffer();
    else
        gGLES->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool GLESVBO::IsVertexBufferLost() const
{
    return m_Buffer == 0 && m_ClientMemoryOnly != 1;
}

// Returns the stride for stepping through the streams. The caller must still unmap, because that
// call clears the skip flag.
int GLESVBO::MapVertexStreamsForRead(VertexStreamData& outData)
{
    MapStreamsInto(outData);
    m_Mapped = true;
    m_SkipNextUpload = true;
    return m_Stride;
}

// Returns the streams as used for drawing: with a GL buffer they are offsets and must not be
// dereferenced.
bool GLESVBO::GetVertexStreams(VertexStreamData& outData)
{
    outData = m_Streams;
    return true;
}

// ---------------------------------------------------------------------------
// DynamicGLESVBO

void FillQuadIndices(uint16_t* indices, int quadCount)
{
    // Splits each quad into two triangles sharing corners 0 and 2: quad 1 starts at vertex 4 and
    // gives 5, 6, 4 and 6, 7, 4. indices needs room for six entries per quad, and 16-bit values
    // can address at most 16384 quads.
    for (int q = 0; q < quadCount; ++q)
    {
        uint16_t* ib = indices + q * 6;
        const uint16_t base = uint16_t(q * 4);
        ib[0] = base + 1;
        ib[1] = base + 2;
        ib[2] = base;
        ib[3] = base + 2;
        ib[4] = base + 3;
        ib[5] = base;
    }
}

// GetChunk grows storage that came from malloc and the destructor passes it to free, so a
// replacement must work with both.
static DynamicVBOReallocFunction sDynamicRealloc = std::realloc;

void SetDynamicVBOReallocFunction(DynamicVBOReallocFunction func)
{
    sDynamicRealloc = func ? func : std::realloc;
}

DynamicGLESVBO::DynamicGLESVBO()
    : m_RenderMode(0), m_QuadsIB(nullptr)
{
    std::memset(m_ChannelPointers, 0, sizeof(m_ChannelPointers));
    m_VertexStorage = static_cast<uint8_t*>(std::malloc(kInitialVertexBytes));
    // A failed allocation records a capacity of 0, which sends the next GetChunk to the growth
    // path.
    m_VertexCapacity = m_VertexStorage ? kInitialVertexBytes : 0;
    m_IndexStorage = static_cast<uint16_t*>(std::malloc(kInitialIndexBytes));
    m_IndexCapacity = m_IndexStorage ? kInitialIndexBytes : 0;
}

DynamicGLESVBO::~DynamicGLESVBO()
{
    std::free(m_VertexStorage);
    std::free(m_IndexStorage);
    delete[] m_QuadsIB;
}

// Lends the vertex storage, and the index storage where the mode needs it, for the caller to fill
// before ReleaseChunk. A failure sets the channel mask to 0, which DrawChunk reads as nothing to
// draw. Storage is reused and only grows, so a new chunk overwrites the previous one.
bool DynamicGLESVBO::GetChunk(unsigned shaderChannelMask, int maxVertices, int maxIndices, int renderMode, void** outVB, void** outIB)
{
    m_LendedChunk = true;
    m_RenderMode = renderMode;
    m_LastChunkShaderChannelMask = shaderChannelMask;
    m_LastChunkStride = VertexChannelsStride(shaderChannelMask);
    *outVB = nullptr;
    if (outIB)
        *outIB = nullptr;

    if (maxVertices < 0 || maxIndices < 0)
    {
        ErrorString("Dynamic vertex buffer: negative chunk size requested");
        m_LastChunkShaderChannelMask = 0;
        return false;
    }
    // Quads are drawn through the shared quad index list, which ends there.
    if (renderMode == kDrawQuads && maxVertices > kMaxQuadVertices)
    {
        ErrorString("Dynamic vertex buffer: too many vertices for a quad chunk");
        m_LastChunkShaderChannelMask = 0;
        return false;
    }

    size_t vertexBytes = size_t(maxVertices ? maxVertices : 8) * size_t(m_LastChunkStride);
    // Rounds up to a multiple of 8, given that strides are multiples of 4: five vertices of 12
    // bytes take 60, which becomes 64.
    if (vertexBytes % 8)
        vertexBytes += 4;
    if (vertexBytes > m_VertexCapacity)
    {
        // The result goes to a local first: when realloc fails, the old block is still valid and
        // still owned here.
        void* grown = sDynamicRealloc(m_VertexStorage, vertexBytes);
        if (!grown)
        {
            m_LastChunkShaderChannelMask = 0;
            return false;
        }
        m_VertexStorage = static_cast<uint8_t*>(grown);
        m_VertexCapacity = vertexBytes;
    }
    *outVB = m_VertexStorage;

    // Strips are drawn straight from the vertices and quads use the built-in index list, so outIB
    // stays null.
    if (maxIndices == 0 || renderMode == kDrawTriangleStrip || renderMode == kDrawQuads)
        return true;

    const size_t indexBytes = size_t(maxIndices) * 2;
    if (indexBytes > m_IndexCapacity)
    {
        void* grown = sDynamicRealloc(m_IndexStorage, indexBytes);
        if (!grown)
        {
            // Handing out the old, smaller storage would let the caller
            // write past its end.
            *outVB = nullptr;
            m_LastChunkShaderChannelMask = 0;
            return false;
        }
        m_IndexStorage = static_cast<uint16_t*>(grown);
        m_IndexCapacity = indexBytes;
    }
    if (outIB)
        *outIB = m_IndexStorage;
    return true;
}

// Takes the counts really written, which may be smaller than requested, and readies the chunk for
// DrawChunk. Empty or oversized counts clear the channel mask, so the later draw does nothing.
void DynamicGLESVBO::ReleaseChunk(int actualVertices, int actualIndices)
{
    m_LendedChunk = false;
    m_LastChunkVertices = actualVertices;
    m_LastChunkIndices = actualIndices;
    const bool needsIndices = m_RenderMode == kDrawIndexedTriangles || m_RenderMode == kDrawIndexedTriangleStrip;
    if (actualVertices <= 0 || (needsIndices && actualIndices <= 0))
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // GL would read the counts given here from the storage: more than it
    // holds would draw from memory past its end.
    if (size_t(actualVertices) * size_t(m_LastChunkStride) > m_VertexCapacity || (needsIndices && size_t(actualIndices) * 2 > m_IndexCapacity))
    {
        ErrorString("Dynamic vertex buffer: released more than the chunk storage holds");
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // Checked again because storage grown for an earlier chunk can hold more vertices than the
    // quad index list covers.
    if (m_RenderMode == kDrawQuads && actualVertices > kMaxQuadVertices)
    {
        ErrorString("Dynamic vertex buffer: too many vertices for a quad chunk");
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // Channels are interleaved in index order, and the caller must have written them that way.
    int offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (m_LastChunkShaderChannelMask & (1u << c))
        {
            m_ChannelPointers[c] = m_VertexStorage + offset;
            offset += VertexChannelSize(c);
        }
        else
            m_ChannelPointers[c] = nullptr;
    }
}

// Draws the released chunk. Its data stays in place until the next GetChunk, so it can be drawn
// several times with different assignments.
void DynamicGLESVBO::DrawChunk(const ChannelAssigns& channels, int triangleCount)
{
    if (m_LastChunkShaderChannelMask == 0)
        return;
    GLESFunctions& gl = *gGLES;
    GfxDevice& device = GetGfxDevice();

    // The chunk lives in client memory; with a buffer still bound, GL would take these addresses
    // as offsets.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    VertexStreamData streams;
    for (int c = 0; c < kVertexChannelCount; ++c)
        streams.channel[c] = m_ChannelPointers[c];
    SetupVertexArrays(channels, streams, m_LastChunkStride, channels.sourceMask & ~m_LastChunkShaderChannelMask);
    device.ApplyTextureMatrices();

    const uint64_t start = GetHostTicks();
    switch (m_RenderMode)
    {
    case kDrawIndexedTriangles:
        gl.glDrawElements(GL_TRIANGLES, m_LastChunkIndices, GL_UNSIGNED_SHORT, m_IndexStorage);
        break;
    case kDrawTriangleStrip:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, m_LastChunkVertices);
        break;
    case kDrawQuads:
        // The list is built on the first quad draw and kept, as its contents are the same for
        // every chunk.
        if (!m_QuadsIB)
        {
            m_QuadsIB = new uint16_t[kMaxQuads * 6];
            FillQuadIndices(m_QuadsIB, kMaxQuads);
        }
        gl.glDrawElements(GL_TRIANGLES, QuadIndexCount(m_LastChunkVertices), GL_UNSIGNED_SHORT, m_QuadsIB);
        break;
    case kDrawIndexedTriangleStrip:
        gl.glDrawElements(GL_TRIANGLE_STRIP, m_LastChunkIndices, GL_UNSIGNED_SHORT, m_IndexStorage);
        break;
    default:
        break;
    }
    device.AddDrawCallStats(triangleCount, m_LastChunkVertices, GetHostTicks() - start, 0);
}
