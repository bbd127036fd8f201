#include "YDKLocale.h"
#include "YDKWalk.h"

namespace
{
// A bracketed name ("help[fr_fr].html") as its plain name ("help.html") and
// the locale inside the brackets; other names are their own plain name.
void LocaleFilesSplit(const std::wstring& name, std::wstring* plain, std::wstring* inner)
{
    const size_t open = name.find(L'[');
    const size_t close = name.find(L']');
    if (open == std::wstring::npos || close == std::wstring::npos || close < open)
    {
        *plain = name;
        inner->clear();
        return;
    }
    *inner = name.substr(open + 1, close - open - 1);
    *plain = name.substr(0, open) + name.substr(close + 1);
}

bool LocaleFilesIsBracketed(const wchar_t* path)
{
    const std::wstring text = path;
    return text.find(L'[') != std::wstring::npos && text.find(L']') != std::wstring::npos;
}
} // namespace

YDKLocaleFileSystem::YDKLocaleFileSystem(YOSRoot* root, const wchar_t* locale)
{
    if (root == nullptr || !root->GetInterface(&m_oSystem) || !root->GetInterface(&m_oObjectFactory) ||
        m_oSystem.IsNull() || m_oObjectFactory.IsNull())
        return;
    if (locale != nullptr)
    {
        m_locale = locale;
    }
    else
    {
        YDKPtr<YOSString> current;
        if (m_oSystem->GetLocale(&current) && !current.IsNull())
            m_locale.assign(current->GetBuffer(), current->GetLength());
    }
    m_language = YDKLocaleLanguage(m_locale);
    m_oSystem->GetFileSystem(&m_oFiles);
}

int32_t YDKLocaleFileSystem::Release()
{
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YDKLocaleFileSystem::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YDKLocaleFileSystem, YOSFileSystem>(this, id, out);
}

void YDKLocaleFileSystem::_KeepBestVariants(YOSList* list)
{
    struct Kept
    {
        std::wstring name;
        int32_t score;
    };
    std::map<std::wstring, Kept> best;
    for (const std::wstring& name : ydkwalk::Texts(list))
    {
        std::wstring plain;
        std::wstring inner;
        LocaleFilesSplit(name, &plain, &inner);
        const int32_t score = YDKLocaleScore(inner, m_locale, m_language);
        const auto found = best.find(plain);
        if (found == best.end())
            best.emplace(plain, Kept{name, score});
        else if (score > found->second.score)
            found->second = Kept{name, score};
    }
    list->RemoveAll();
    for (const auto& entry : best)
    {
        YDKPtr<YOSString> name;
        if (m_oObjectFactory->CreateString(entry.second.name.c_str(), &name) && !name.IsNull())
            list->AddTail(name);
    }
}

YOSBOOL YDKLocaleFileSystem::FindFiles(const wchar_t* pattern, YOSList** out, uint32_t flags)
{
    if (!m_oFiles->FindFiles(pattern, out, flags))
        return 0;
    if (out != nullptr && *out != nullptr)
        _KeepBestVariants(*out);
    return 1;
}

YOSBOOL YDKLocaleFileSystem::FindDirectories(const wchar_t* pattern, YOSList** out, uint32_t flags)
{
    if (!m_oFiles->FindDirectories(pattern, out, flags))
        return 0;
    if (out != nullptr && *out != nullptr)
        _KeepBestVariants(*out);
    return 1;
}

bool YDKLocaleFileSystem::_Lookup(const std::wstring& path, bool folders, std::wstring* resolved)
{
    YDKPtr<YOSList> names;
    const YOSBOOL listed = folders ? FindDirectories(nullptr, &names, 1) : FindFiles(nullptr, &names, 1);
    if (!listed || names.IsNull())
        return false;
    for (const std::wstring& name : ydkwalk::Texts(names))
    {
        std::wstring plain;
        std::wstring inner;
        LocaleFilesSplit(name, &plain, &inner);
        if (plain == path)
        {
            *resolved = name;
            return true;
        }
    }
    return false;
}

std::wstring YDKLocaleFileSystem::_Resolve(const wchar_t* path, Listing listing)
{
    const std::wstring text = path;
    if (LocaleFilesIsBracketed(path))
        return text;
    std::wstring resolved;
    if (listing != Listing::Folders && _Lookup(text, false, &resolved))
        return resolved;
    if (listing != Listing::Files && _Lookup(text, true, &resolved))
        return resolved;
    return text;
}

// Each path operation: resolve the path it names (a null path goes through
// unchanged), then the wrapped file system's operation.
#define YDK_LOCALE_RESOLVED(path, listing) ((path) != nullptr ? _Resolve((path), (listing)) : std::wstring())
#define YDK_LOCALE_ARGUMENT(original, resolved) ((original) != nullptr ? (resolved).c_str() : nullptr)

YOSBOOL YDKLocaleFileSystem::SetCurrentDirectory(const wchar_t* path)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(path, Listing::Folders);
    return m_oFiles->SetCurrentDirectory(YDK_LOCALE_ARGUMENT(path, resolved));
}

YOSBOOL YDKLocaleFileSystem::RemoveDirectory(const wchar_t* path, YOSBOOL recursive)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(path, Listing::Folders);
    return m_oFiles->RemoveDirectory(YDK_LOCALE_ARGUMENT(path, resolved), recursive);
}

YOSBOOL YDKLocaleFileSystem::RenameDirectory(const wchar_t* from, const wchar_t* to)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(from, Listing::Folders);
    return m_oFiles->RenameDirectory(YDK_LOCALE_ARGUMENT(from, resolved), to);
}

YOSBOOL YDKLocaleFileSystem::MoveDirectory(const wchar_t* from, const wchar_t* to)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(from, Listing::Folders);
    return m_oFiles->MoveDirectory(YDK_LOCALE_ARGUMENT(from, resolved), to);
}

YOSBOOL YDKLocaleFileSystem::CopyDirectory(const wchar_t* from, const wchar_t* to)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(from, Listing::Folders);
    return m_oFiles->CopyDirectory(YDK_LOCALE_ARGUMENT(from, resolved), to);
}

YOSBOOL YDKLocaleFileSystem::GetFullPath(const wchar_t* path, YOSString** out)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(path, Listing::Files);
    return m_oFiles->GetFullPath(YDK_LOCALE_ARGUMENT(path, resolved), out);
}

YOSBOOL YDKLocaleFileSystem::RemoveFile(const wchar_t* path)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(path, Listing::Files);
    return m_oFiles->RemoveFile(YDK_LOCALE_ARGUMENT(path, resolved));
}

YOSBOOL YDKLocaleFileSystem::RenameFile(const wchar_t* from, const wchar_t* to)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(from, Listing::Files);
    return m_oFiles->RenameFile(YDK_LOCALE_ARGUMENT(from, resolved), to);
}

YOSBOOL YDKLocaleFileSystem::MoveFile(const wchar_t* from, const wchar_t* to)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(from, Listing::Files);
    return m_oFiles->MoveFile(YDK_LOCALE_ARGUMENT(from, resolved), to);
}

YOSBOOL YDKLocaleFileSystem::CopyFile(const wchar_t* from, const wchar_t* to)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(from, Listing::Files);
    return m_oFiles->CopyFile(YDK_LOCALE_ARGUMENT(from, resolved), to);
}

YOSBOOL YDKLocaleFileSystem::GetFileAttributes(const wchar_t* path, uint32_t* attributes)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(path, Listing::FilesThenFolders);
    return m_oFiles->GetFileAttributes(YDK_LOCALE_ARGUMENT(path, resolved), attributes);
}

YOSBOOL YDKLocaleFileSystem::SetFileAttributes(const wchar_t* path, uint32_t attributes)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(path, Listing::FilesThenFolders);
    return m_oFiles->SetFileAttributes(YDK_LOCALE_ARGUMENT(path, resolved), attributes);
}

YOSBOOL YDKLocaleFileSystem::GetExtension(const wchar_t* path, YOSString** out)
{
    const std::wstring resolved = YDK_LOCALE_RESOLVED(path, Listing::FilesThenFolders);
    return m_oFiles->GetExtension(YDK_LOCALE_ARGUMENT(path, resolved), out);
}

#undef YDK_LOCALE_RESOLVED
#undef YDK_LOCALE_ARGUMENT

YOSBOOL YDKCreateLocaleFileSystem(YOSRoot* root, YOSFileSystem** out)
{
    return YDKCreateLocaleFileSystemForLocale(root, nullptr, out);
}

YOSBOOL YDKCreateLocaleFileSystemForLocale(YOSRoot* root, const wchar_t* locale, YOSFileSystem** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKLocaleFileSystem* files = new YDKLocaleFileSystem(root, locale);
    if (!files->IsReady())
    {
        files->Release();
        return 0;
    }
    *out = files;
    return 1;
}
