#pragma once
// A GL table that records every call as text ("glEnable(3042)") and either
// forwards it to the real GL or answers queries from injected values.
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct FloatArg
{
    std::vector<float> values;
    FloatArg(std::initializer_list<float> v) : values(v) {}
};

namespace glrec
{
inline void AppendArg(std::ostringstream& out, const FloatArg& f)
{
    out << "[";
    for (size_t i = 0; i < f.values.size(); ++i)
        out << (i ? "," : "") << f.values[i] + 0.0F;
    out << "]";
}
inline void AppendArg(std::ostringstream& out, float v) { out << v + 0.0F; }
inline void AppendArg(std::ostringstream& out, double v) { out << (float)v + 0.0F; }
template<class T> inline void AppendArg(std::ostringstream& out, T v) { out << (long long)v; }
}

// Formats a call the way the recorder writes it: C("glBlendFunc", GL_ONE, GL_ZERO).
template<class... Args>
std::string C(const char* name, Args... args)
{
    std::ostringstream out;
    out << name << "(";
    int i = 0;
    ((out << (i++ ? "," : ""), glrec::AppendArg(out, args)), ...);
    out << ")";
    return out.str();
}

class GLRecorder
{
public:
    // forward: also run every call on the real GL (a context must be current).
    explicit GLRecorder(bool forward = false);
    ~GLRecorder();

    std::vector<std::string> calls;
    bool recording = true;

    // Injected answers when not forwarding.
    std::map<GLenum, std::string> strings;  // glGetString; a missing key answers null
    std::map<GLenum, GLint> integers;       // glGetIntegerv; a missing key leaves the preset
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE_OES;
    std::vector<GLenum> framebufferStatusSequence; // consumed first, if any
    GLuint nextName = 1;
    bool genBuffersFails = false;
    bool genVertexArraysFails = false; // as a driver that lists the extension but refuses

    void Clear() { calls.clear(); }
    size_t Count(const std::string& prefix) const;
    bool Has(const std::string& call) const;
    std::string Joined() const;

    static GLRecorder* current;
    GLESFunctions table;

private:
    GLESFunctions* m_Previous;
};
