/*
 * Sets the process locale and finds the folder the program runs from. The narrow lookup tries an
 * environment variable, then the link to the running executable, then the working directory. The
 * wide version and the builder of file paths both start from its result.
 */
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "YDKGlobals.h"
#include "YDKPlatform.h"

void YDKSetDefaultLocale()
{
    // LC_ALL sets every category at once, so it has to come before LC_NUMERIC or it would undo the
    // "C" setting.
    std::setlocale(LC_ALL, "");
    // Numbers are read and written the same way whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
}

void YDKGetApplicationDirectory(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    std::memset(buffer, 0, size);
    // A test's own installation folder.
    const char* installation = std::getenv("YOREL_APPLICATION_DIR");
    // The 2 leaves room for an added slash and the ending null: a folder of 6 characters needs a
    // size of at least 8.
    if (installation != nullptr && *installation != 0 && std::strlen(installation) + 2 <= size)
    {
        std::strcpy(buffer, installation);
        if (buffer[std::strlen(buffer) - 1] != '/')
            std::strcat(buffer, "/");
        return;
    }
    // readlink writes no ending null, hence the byte held back here and the null set at n.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, size - 1);
    if (n > 0)
    {
        buffer[n] = 0;
        if (char* slash = std::strrchr(buffer, '/'))
            slash[1] = 0;
        return;
    }
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"Unable to determine the application directory");
    if (size > 1 && ::getcwd(buffer, size - 1) != nullptr)
    {
        const size_t length = std::strlen(buffer);
        if (length + 1 < size && (length == 0 || buffer[length - 1] != '/'))
        {
            buffer[length] = '/';
            buffer[length + 1] = 0;
        }
        return;
    }
    YDK_LOG(YOS_LOG_ERROR, nullptr, L"Unable to determine the current working directory");
    std::strncpy(buffer, "./", size - 1);
    buffer[size - 1] = 0;
}

void YDKGetApplicationDirectory(wchar_t* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return;
    char narrow[4096];
    YDKGetApplicationDirectory(narrow, sizeof(narrow));
    // The folder's bytes are UTF-8 whatever the process locale is.
    const std::wstring wide = YDKFromUTF8(narrow);
    // A longer path is cut to size - 1 characters, which leaves one for the null.
    const size_t count = wide.size() < size - 1 ? wide.size() : size - 1;
    std::wmemcpy(buffer, wide.c_str(), count);
    buffer[count] = 0;
}

std::wstring YDKGetApplicationFile(const wchar_t* name)
{
    char folder[4096];
    YDKGetApplicationDirectory(folder, sizeof(folder));
    std::wstring path = YDKFromUTF8(folder);
    if (path.empty() || path.back() != L'/')
        path.push_back(L'/');
    return name != nullptr ? path + name : path;
}
