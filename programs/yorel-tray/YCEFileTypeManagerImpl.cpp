/*
 * Maps lower-cased file extensions to handlers and opens a path by passing it to the handler of
 * its extension. Registering, removing and looking up fold case through the same helper, so they
 * agree on the key. One recursive lock guards the map and stays held while a handler opens its
 * file: the handler may call back in on the same thread, other threads wait.
 */
#include "YCEFileTypeManagerImpl.h"

#include <cwctype>

#include "YDKGlobals.h"
#include "YOSTrayText.h"

namespace
{
std::wstring FileTypeLowerCase(const wchar_t* text)
{
    // Null gives the same empty string as empty text. towlower follows the C locale in force, so
    // letters outside ASCII may depend on it.
    std::wstring lower;
    for (const wchar_t* p = text; p != nullptr && *p != 0; ++p)
        lower.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(*p))));
    return lower;
}
} // namespace

YCEFileTypeManagerImpl::YCEFileTypeManagerImpl(YOSRoot* root)
{
    if (root != nullptr)
        root->GetInterface(&m_objects);
}

YOSBOOL YCEFileTypeManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCEFileTypeManager>(this, id, out);
}

YOSBOOL YCEFileTypeManagerImpl::RegisterFileType(const wchar_t* extension, YCEFileTypeCallback* handler, uint32_t)
{
    if (extension == nullptr || handler == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A later registration replaces the earlier handler, unlike in the command manager, where the
    // first one stays.
    m_handlers[FileTypeLowerCase(extension)] = handler;
    return 1;
}

YOSBOOL YCEFileTypeManagerImpl::UnregisterFileType(const wchar_t* extension)
{
    if (extension == nullptr)
        return 1;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_handlers.erase(FileTypeLowerCase(extension));
    return 1;
}

YOSBOOL YCEFileTypeManagerImpl::GetFileTypes(YOSList** out)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return YOSCreateNameList(m_objects, YOSKeysOf(m_handlers), out);
}

std::wstring YCEFileTypeManagerImpl::ExtensionOf(const wchar_t* path)
{
    const std::wstring lower = FileTypeLowerCase(path);
    // "/tmp/A.YOS" gives "yos", while "/a.b/c" gives "b/c". A path that ends in a dot gives an
    // empty text, as one without a dot does.
    const size_t dot = lower.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : lower.substr(dot + 1);
}

YOSBOOL YCEFileTypeManagerImpl::OpenFile(const wchar_t* path)
{
    if (path == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto found = m_handlers.find(ExtensionOf(path));
    if (found == m_handlers.end())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YCEFileTypeManager*>(this),
                L"No handler opens the file '%ls': its type is not registered", path);
        return 0;
    }
    return found->second->OpenFile(path);
}
