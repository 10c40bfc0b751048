#pragma once
#include <set>
#include <string>

// Problems found while a shader text is compiled and built. Records are kept
// ordered by line, then by message; a record equal in both to one already
// held is not added again, so a message repeated by several passes shows once.
class ShaderErrors
{
public:
    struct ShaderError
    {
        std::string message;
        int line;       // -1 when no line applies
        bool isWarning;
        bool operator<(const ShaderError& o) const
        {
            if (line != o.line)
                return line < o.line;
            return message < o.message;
        }
    };
    typedef std::set<ShaderError> ErrorContainer;

    void AddShaderError(const std::string& message, int line, bool isWarning);
    // The device's program cache reports without a line.
    void AddShaderError(const std::string& message) { AddShaderError(message, -1, false); }
    bool HasErrors() const; // any record that is not a warning
    void Clear() { m_Errors.clear(); }
    const ErrorContainer& GetErrors() const { return m_Errors; }
    size_t size() const { return m_Errors.size(); }
    bool empty() const { return m_Errors.empty(); }

private:
    ErrorContainer m_Errors;
};
