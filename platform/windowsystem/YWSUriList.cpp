#include "YWSUriList.h"

namespace ywsurilist
{
namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
    {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// A NUL or control character in a path would cut it or change it at the
// next C call or terminal: such an entry is no file name.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// The path of one URI line; false for anything but a sound local file URI.
bool PathOf(const std::string& line, std::string* path)
{
    if (!StartsWithNoCase(line, "file://"))
        return false;
    std::string rest = line.substr(7);
    if (StartsWithNoCase(rest, "localhost/"))
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/')
        return false; // another host, or no absolute path
    path->clear();
    for (size_t i = 0; i < rest.size(); ++i)
    {
        const char c = rest[i];
        if (c == '%')
        {
            if (i + 2 >= rest.size())
                return false;
            const int high = HexValue(rest[i + 1]);
            const int low = HexValue(rest[i + 2]);
            if (high < 0 || low < 0 || IsControl(static_cast<unsigned char>(high * 16 + low)))
                return false;
            path->push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
        else if (IsControl(static_cast<unsigned char>(c)))
            return false;
        else if (c == '?' || c == '#')
            break; // a query or fragment is no part of a file's path
        else
            path->push_back(c);
    }
    return true;
}

bool Unreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}
} // namespace

std::vector<std::string> Parse(const char* bytes, size_t size, size_t* skipped)
{
    std::vector<std::string> paths;
    size_t bad = 0;
    size_t start = 0;
    while (bytes != nullptr && start < size)
    {
        size_t end = start;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        std::string line(bytes + start, end - start);
        start = end + 1;
        // Surrounding blanks are not part of a URI.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        std::string path;
        if (line[0] == '#' || !PathOf(line, &path))
        {
            ++bad;
            continue;
        }
        paths.push_back(path);
    }
    if (skipped != nullptr)
        *skipped = bad;
    return paths;
}

std::string Build(const std::vector<std::string>& paths)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string list;
    for (const std::string& path : paths)
    {
        if (path.empty() || path[0] != '/')
            continue;
        list += "file://";
        for (unsigned char c : path)
        {
            if (Unreserved(c))
                list.push_back(static_cast<char>(c));
            else
            {
                list.push_back('%');
                list.push_back(kHex[c >> 4]);
                list.push_back(kHex[c & 15]);
            }
        }
        list += "\r\n";
    }
    return list;
}
} // namespace ywsurilist
