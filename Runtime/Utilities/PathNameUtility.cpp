/*
 * Joins, cuts and splits paths purely as text, without asking the file system whether anything
 * exists. The cutting functions recognise only '/', so a path with backslashes has to pass through
 * ConvertSeparatorsToSlashes first.
 */
#include "Runtime/Utilities/PathNameUtility.h"

std::string AppendPathName(const std::string& a, const std::string& b)
{
    // An empty side adds no slash, and back() and front() below need non-empty strings.
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    std::string result;
    result.reserve(a.size() + b.size() + 1);
    bool aSlash = a.back() == '/';
    bool bSlash = b.front() == '/';
    result = a;
    // Exactly one slash ends up at the join: "a/" and "/b" give "a/b", by skipping the first
    // character of b.
    if (aSlash && bSlash)
        result.append(b, 1, std::string::npos);
    else if (aSlash || bSlash)
        result += b;
    else
    {
        result += '/';
        result += b;
    }
    return result;
}

std::string AppendPathNameExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    std::string result;
    result.reserve(path.size() + 1 + extension.size());
    result = path;
    result += '.';
    result += extension;
    return result;
}

std::string DeletePathNameExtension(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return path;
    size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name, so "a.b/c" comes back whole.
    if (slash != std::string::npos && dot < slash)
        return path;
    return path.substr(0, dot);
}

std::string GetLastPathNameComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    return path.substr(slash + 1);
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    size_t slash = path.rfind('/');
    // Without a slash there is no parent, so "a" gives an empty string, as "/a" does.
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

void ConvertSeparatorsToSlashes(std::string& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

std::vector<std::string> SplitString(const char* characters, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        // The end of the text counts as a separator, so the last piece is kept.
        if (i == length || characters[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(characters + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}
