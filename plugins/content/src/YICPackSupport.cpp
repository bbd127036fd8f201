#include "YICPackSupport.h"

#include "YOSFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace yicpack
{
Elements ChildElements(YOSXMLNode* node, const wchar_t* tag)
{
    Elements elements;
    YDKPtr<YOSList> list;
    YDKPtr<YOSEnumeration> enumeration;
    if (node == nullptr || !YDKGetChildElements(node, tag, &list) || list.IsNull() ||
        !list->CreateEnumeration(&enumeration))
        return elements;
    while (enumeration->HasMore())
    {
        // Lent by the list; the vector holds its own reference.
        YOSInterface* element = nullptr;
        if (enumeration->GetNext(&element) && element != nullptr)
            elements.emplace_back(static_cast<YOSXMLElement*>(element));
    }
    return elements;
}

bool GetEntryNames(YOSZipFileIO* archive, std::vector<YDKString>& names)
{
    names.clear();
    YDKPtr<YOSArray> array;
    if (archive == nullptr || !archive->GetEntryNames(&array) || array.IsNull())
        return false;
    for (uint32_t i = 0; i < array->GetCount(); ++i)
    {
        // Lent by the array.
        YOSInterface* element = nullptr;
        YDKPtr<YOSString> name;
        if (array->GetAt(i, &element) && element != nullptr && element->QueryInterface(IID_YOSString, name.Receive()))
            names.emplace_back(name.Get());
    }
    return true;
}

bool GetAttribute(YOSXMLElement* element, const wchar_t* name, YDKString& value)
{
    value.Clear();
    if (element == nullptr || !element->GetAttribute(name, value.Reset()))
    {
        value.Clear();
        return false;
    }
    return true;
}

int32_t GetFlag(YOSXMLElement* element, const wchar_t* name)
{
    YDKString value;
    return GetAttribute(element, name, value) && value.GetUpperCase() == L"TRUE" ? 1 : 0;
}

YDKString GetTagName(YOSXMLElement* element)
{
    YDKString tag;
    if (element == nullptr || !element->GetTagName(tag.Reset()))
        tag.Clear();
    return tag;
}

bool GetText(YOSXMLElement* element, YDKString& text)
{
    text.Clear();
    if (!YDKGetElementText(element, text.Reset()))
    {
        text.Clear();
        return false;
    }
    return true;
}

bool IsSignature(const YDKString& signature)
{
    const uint32_t length = signature.GetLength();
    if (length < 8 || length > 64)
        return false;
    const wchar_t* text = signature.GetBuffer();
    for (uint32_t i = 0; i < length; ++i)
    {
        const wchar_t c = text[i];
        if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' ||
              c == L'-'))
            return false;
    }
    return true;
}

std::string ToOS(const std::wstring& path)
{
    return YDKUTF8Buffer(path.c_str()).GetBuffer();
}

namespace
{
// A real folder at the path, made when missing.
bool MakeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

bool MakeFolders(const std::wstring& root, const std::wstring& relative)
{
    std::string path = ToOS(root);
    // The root itself may lie below folders that are links (a home folder).
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
    {
        YDKPtr<YOSFileSystem> files;
        if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || !files->CreateDirectory(root.c_str()))
            return false;
    }
    const std::string parts = ToOS(relative);
    size_t start = 0;
    while (start < parts.size())
    {
        size_t slash = parts.find('/', start);
        if (slash == std::string::npos)
            slash = parts.size();
        const std::string part = parts.substr(start, slash - start);
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
        {
            path += "/" + part;
            if (!MakeFolder(path))
                return false;
        }
        start = slash + 1;
    }
    return true;
}

bool IsPlanted(const std::string& path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

AssetFileWriter::~AssetFileWriter()
{
    Close();
}

bool AssetFileWriter::Create(const std::string& path)
{
    Close();
    // Made exclusively, so nothing a name left there points at is opened; a
    // left-over file (or a planted link) goes first.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    m_fd = ::open(path.c_str(), flags, 0644);
    if (m_fd < 0 && errno == EEXIST && ::unlink(path.c_str()) == 0)
        m_fd = ::open(path.c_str(), flags, 0644);
    return m_fd >= 0;
}

YOSBOOL AssetFileWriter::QueryInterface(const YOSIID&, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL AssetFileWriter::GetName(YOSString** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL AssetFileWriter::Close()
{
    if (m_fd < 0)
        return 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    return closed ? 1 : 0;
}

YOSBOOL AssetFileWriter::Read(void*, uint32_t, uint32_t, uint32_t* countRead)
{
    if (countRead != nullptr)
        *countRead = 0;
    m_error = YOS_IO_ERROR_NOT_ALLOWED;
    return 0;
}

YOSBOOL AssetFileWriter::Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten)
{
    if (countWritten != nullptr)
        *countWritten = 0;
    const uint64_t bytes = uint64_t(elementSize) * count;
    if (m_fd < 0 || (data == nullptr && bytes != 0))
    {
        m_error = YOS_IO_ERROR_NOT_OPEN;
        return 0;
    }
    if (m_written + bytes > m_limit)
    {
        m_overLimit = true;
        m_error = YOS_IO_ERROR_NOT_ALLOWED;
        return 0;
    }
    const uint8_t* from = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (done < bytes)
    {
        const ssize_t wrote = ::write(m_fd, from + done, bytes - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
        {
            m_error = YOS_IO_ERROR_FAILED;
            m_written += done;
            return 0;
        }
        done += static_cast<uint64_t>(wrote);
    }
    m_written += done;
    if (countWritten != nullptr)
        *countWritten = count;
    return 1;
}

YOSBOOL AssetFileWriter::GetPosition(uint32_t* position)
{
    if (position != nullptr)
        *position = static_cast<uint32_t>(m_written);
    return m_fd >= 0;
}
} // namespace yicpack
