/*
 * Fills a GL function table with wrappers that write each call down as text, then pass it to a
 * target kept per function: the real GL, a fake that answers from injected values, or nothing. The
 * constructor builds the table and installs it through gGLES, and the destructor puts the earlier
 * table back. Wrappers and fakes are plain functions with no object argument, so they find their
 * recorder through the static current pointer. The targets are static too, so the recorder built
 * last decides where calls go.
 */
#include "tests/GfxDevice/GLRecorder.h"
#include <cstring>
#include <type_traits>

GLRecorder* GLRecorder::current = nullptr;

namespace
{
enum FunctionId
{
// Ids and names expand from the same function list in the same order, which is what lets an id
// index kNames.
#define VX_REC_ID(name, type) kId_##name,
    VX_GLES_ALL_FUNCTIONS(VX_REC_ID)
#undef VX_REC_ID
    kIdCount
};

const char* const kNames[] = {
#define VX_REC_NAME(name, type) #name,
    VX_GLES_ALL_FUNCTIONS(VX_REC_NAME)
#undef VX_REC_NAME
};

template<class T>
void FormatArg(std::ostringstream& out, int id, T v)
{
    if constexpr (std::is_same_v<T, const GLfloat*>)
    {
        // The length is not part of the call, so a float pointer that is not a matrix load is read
        // as 4 values. The caller must have that many behind it; null prints as zeros.
        const int n = id == kId_glLoadMatrixf ? 16 : 4;
        out << "[";
        for (int i = 0; i < n; ++i)
            out << (i ? "," : "") << (v ? v[i] + 0.0F : 0.0F); // -0 prints as 0
        out << "]";
    }
    else if constexpr (std::is_pointer_v<T>)
        out << (long long)(intptr_t)v;
    else if constexpr (std::is_floating_point_v<T>)
        out << v + 0.0F;
    else
        out << (long long)v;
}

template<int Id, class F> struct Recorder;

// The id is a template parameter so that two functions with the same signature still get separate
// Call and sForward.
template<int Id, class R, class... A>
struct Recorder<Id, R (*)(A...)>
{
    static R Call(A... args)
    {
        GLRecorder* rec = GLRecorder::current;
        if (rec->recording)
        {
            std::ostringstream out;
            out << kNames[Id] << "(";
            int i = 0;
            ((out << (i++ ? "," : ""), FormatArg(out, Id, args)), ...);
            out << ")";
            rec->calls.push_back(out.str());
        }
        // Forwarding does not depend on the recording flag: with recording off the call still gets
        // its answer.
        if (sForward)
            return sForward(args...);
        if constexpr (!std::is_void_v<R>)
            return R();
    }
    static inline R (*sForward)(A...) = nullptr;
};

// Fakes for the calls that answer something.
const GLubyte* FakeGetString(GLenum name)
{
    GLRecorder* rec = GLRecorder::current;
    auto it = rec->strings.find(name);
    return it == rec->strings.end() ? nullptr : reinterpret_cast<const GLubyte*>(it->second.c_str());
}

void FakeGetIntegerv(GLenum name, GLint* out)
{
    GLRecorder* rec = GLRecorder::current;
    auto it = rec->integers.find(name);
    if (it != rec->integers.end())
        *out = it->second;
}

void FakeGenNames(GLsizei n, GLuint* out)
{
    // One counter serves textures, buffers, framebuffers and the rest, so a name is not repeated
    // between kinds.
    for (GLsizei i = 0; i < n; ++i)
        out[i] = GLRecorder::current->nextName++;
}

void FakeGenBuffers(GLsizei n, GLuint* out)
{
    for (GLsizei i = 0; i < n; ++i)
        out[i] = GLRecorder::current->genBuffersFails ? 0 : GLRecorder::current->nextName++;
}

void FakeGenVertexArrays(GLsizei n, GLuint* out)
{
    for (GLsizei i = 0; i < n; ++i)
        out[i] = GLRecorder::current->genVertexArraysFails ? 0 : GLRecorder::current->nextName++;
}

GLenum FakeCheckFramebufferStatus(GLenum)
{
    GLRecorder* rec = GLRecorder::current;
    if (!rec->framebufferStatusSequence.empty())
    {
        GLenum s = rec->framebufferStatusSequence.front();
        rec->framebufferStatusSequence.erase(rec->framebufferStatusSequence.begin());
        return s;
    }
    return rec->framebufferStatus;
}

template<int Id, class F>
F Wrap()
{
    return &Recorder<Id, F>::Call;
}

template<int Id, class F>
void SetForward(F f)
{
    Recorder<Id, F>::sForward = f;
}
}

GLRecorder::GLRecorder(bool forward)
{
    m_Previous = gGLES;
    current = this;
// Every target is written, even with null, so none set by an earlier recorder stays behind.
#define VX_REC_WRAP(name, type) table.name = Wrap<kId_##name, type>(); SetForward<kId_##name, type>(forward ? GetRealGLESFunctions().name : nullptr);
    VX_GLES_ALL_FUNCTIONS(VX_REC_WRAP)
#undef VX_REC_WRAP
    if (!forward)
    {
        // These must come after the loop above, which would overwrite them with null.
        SetForward<kId_glGetString, decltype(table.glGetString)>(&FakeGetString);
        SetForward<kId_glGetIntegerv, decltype(table.glGetIntegerv)>(&FakeGetIntegerv);
        SetForward<kId_glGenTextures, decltype(table.glGenTextures)>(&FakeGenNames);
        SetForward<kId_glGenBuffers, decltype(table.glGenBuffers)>(&FakeGenBuffers);
        SetForward<kId_glGenFramebuffersOES, decltype(table.glGenFramebuffersOES)>(&FakeGenNames);
        SetForward<kId_glGenRenderbuffersOES, decltype(table.glGenRenderbuffersOES)>(&FakeGenNames);
        SetForward<kId_glGenVertexArraysOES, decltype(table.glGenVertexArraysOES)>(&FakeGenVertexArrays);
        SetForward<kId_glCheckFramebufferStatusOES, decltype(table.glCheckFramebufferStatusOES)>(&FakeCheckFramebufferStatus);
    }
    gGLES = &table;
}

GLRecorder::~GLRecorder()
{
    gGLES = m_Previous;
    if (current == this)
        current = nullptr;
}

size_t GLRecorder::Count(const std::string& prefix) const
{
    // A prefix match counts a function whatever its arguments: "glDisable" counts both
    // glDisable(3042) and glDisable(2896).
    size_t n = 0;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

bool GLRecorder::Has(const std::string& call) const
{
    for (const std::string& c : calls)
        if (c == call)
            return true;
    return false;
}

std::string GLRecorder::Joined() const
{
    std::string s;
    for (const std::string& c : calls)
        s += c + "\n";
    return s;
}
