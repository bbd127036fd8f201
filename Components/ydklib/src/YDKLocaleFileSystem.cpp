/*
 * Wraps a file system so that callers use plain names while the folders hold locale variants of
 * them. Listings pass through _KeepBestVariants, which leaves one entry for each plain name.
 * Operations on a path pass through _OnResolved, which looks the path up in those same filtered
 * listings and hands the name it finds to the wrapped file system. Both rest on the locale and
 * language stored at construction, so a later change of the system's locale does not alter the
 * choice. Lookups are not cached; each one lists again.
 */
#include "YDKLocaleCommon.h"
#include "YDKWalk.h"

namespace
{
// A bracketed name ("help[fr_fr].html") as its plain name ("help.html") and
// the locale inside the brackets; other names are their own plain name.
void LocaleFilesSplit(const std::wstring& name, std::wstring* plain, std::wstring* inner)
{
    const size_t open = name.find(L'[');
    const size_t close = name.find(L']');
    // Only the first of each bracket counts: "a]b[c].txt" has its first ']' before the '[' and so
    // stays whole. An empty pair, as in "help[].html", gives "help.html" with an empty inner part,
    // which scores like a plain name.
    if (open == std::wstring::npos || close == std::wstring::npos || close < open)
    {
        *plain = name;
        inner->clear();
        return;
    }
    *inner = name.substr(open + 1, close - open - 1);
    *plain = name.substr(0, open) + name.substr(close + 1);
}

// Tells whether the caller already names one variant. Only the presence of both brackets is
// tested, not their order. The path must not be null.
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
    // The locale has to be set first, as the language is cut from it: "fr_fr" gives "fr".
    m_locale = YDKLocaleOrSystem(m_oSystem, locale);
    m_language = YDKLocaleLanguage(m_locale);
    m_oSystem->GetFileSystem(&m_oFiles);
}

YOSBOOL YDKLocaleFileSystem::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YDKLocaleFileSystem, YOSFileSystem>(this, id, out);
}

// Rewrites the list in place. For fr_fr, "help.html" (0), "help[en_us].html" (1) and
// "help[fr].html" (3) shrink to "help[fr].html", still under its bracketed name.
void YDKLocaleFileSystem::_KeepBestVariants(YOSList* list)
{
    struct Kept
    {
        std::wstring name;
        int32_t score;
    };
    // Keyed by plain name, so the rewritten list comes out in the order of the plain names and not
    // in the folder's.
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
        // A tie goes to the plain name: another language's variant is no
        // better than it, whatever order the folder lists them in.
        else if (score > found->second.score || (score == found->second.score && inner.empty()))
            found->second = Kept{name, score};
    }
    // The map holds its own copies of the names, so the list can be emptied before it is refilled.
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
    // The listing may succeed without handing over a list; that success is passed on unchanged.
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

// Compares the path, as whole text and with case, to the plain form of each listed name. The
// listing comes from this class's own filtered methods, so at most one entry can match and it is
// already the best variant.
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

// Answers the path unchanged when nothing matches, which leaves it to the wrapped file system to
// report a missing name.
std::wstring YDKLocaleFileSystem::_Resolve(const wchar_t* path, Listing listing)
{
    const std::wstring text = path;
    // A caller that spells out "help[de].html" gets that very file, even where another variant
    // would score higher.
    if (LocaleFilesIsBracketed(path))
        return text;
    std::wstring resolved;
    // With FilesThenFolders a file wins over a folder of the same plain name.
    if (listing != Listing::Folders && _Lookup(text, false, &resolved))
        return resolved;
    if (listing != Listing::Files && _Lookup(text, true, &resolved))
        return resolved;
    return text;
}

template <class Operation>
YOSBOOL YDKLocaleFileSystem::_OnResolved(const wchar_t* path, Listing listing, Operation operation)
{
    // _Resolve builds a string from the path, so null must go round it; the wrapped file system
    // decides what null means.
    if (path == nullptr)
        return operation(nullptr);
    const std::wstring resolved = _Resolve(path, listing);
    // The pointer is good only while the operation runs, as the string behind it ends with this
    // call.
    return operation(resolved.c_str());
}

YOSBOOL YDKLocaleFileSystem::SetCurrentDirectory(const wchar_t* path)
{
    return _OnResolved(path, Listing::Folders, [&](const wchar_t* p) { return m_oFiles->SetCurrentDirectory(p); });
}

YOSBOOL YDKLocaleFileSystem::RemoveDirectory(const wchar_t* path, YOSBOOL recursive)
{
    return _OnResolved(path, Listing::Folders,
                       [&](const wchar_t* p) { return m_oFiles->RemoveDirectory(p, recursive); });
}

// Only the source is resolved. The target is used as written, so a bracketed folder loses its
// locale mark unless the caller repeats it.
YOSBOOL YDKLocaleFileSystem::RenameDirectory(const wchar_t* from, const wchar_t* to)
{
    return _OnResolved(from, Listing::Folders, [&](const wchar_t* p) { return m_oFiles->RenameDirectory(p, to); });
}

YOSBOOL YDKLocaleFileSystem::MoveDirectory(const wchar_t* from, const wchar_t* to)
{
    return _OnResolved(from, Listing::Folders, [&](const wchar_t* p) { return m_oFiles->MoveDirectory(p, to); });
}

YOSBOOL YDKLocaleFileSystem::CopyDirectory(const wchar_t* from, const wchar_t* to)
{
    return _OnResolved(from, Listing::Folders, [&](const wchar_t* p) { return m_oFiles->CopyDirectory(p, to); });
}

YOSBOOL YDKLocaleFileSystem::GetFullPath(const wchar_t* path, YOSString** out)
{
    return _OnResolved(path, Listing::Files, [&](const wchar_t* p) { return m_oFiles->GetFullPath(p, out); });
}

// Removes the best variant alone. With "help[fr].html" and "help.html" present, a first call for
// "help.html" under fr_fr deletes the bracketed file and a second call deletes the plain one.
YOSBOOL YDKLocaleFileSystem::RemoveFile(const wchar_t* path)
{
    return _OnResolved(path, Listing::Files, [&](const wchar_t* p) { return m_oFiles->RemoveFile(p); });
}

YOSBOOL YDKLocaleFileSystem::RenameFile(const wchar_t* from, const wchar_t* to)
{
    return _OnResolved(from, Listing::Files, [&](const wchar_t* p) { return m_oFiles->RenameFile(p, to); });
}

YOSBOOL YDKLocaleFileSystem::MoveFile(const wchar_t* from, const wchar_t* to)
{
    return _OnResolved(from, Listing::Files, [&](const wchar_t* p) { return m_oFiles->MoveFile(p, to); });
}

YOSBOOL YDKLocaleFileSystem::CopyFile(const wchar_t* from, const wchar_t* to)
{
    return _OnResolved(from, Listing::Files, [&](const wchar_t* p) { return m_oFiles->CopyFile(p, to); });
}

// The path may name either kind of entry, so files are searched first and folders after them.
YOSBOOL YDKLocaleFileSystem::GetFileAttributes(const wchar_t* path, uint32_t* attributes)
{
    return _OnResolved(path, Listing::FilesThenFolders,
                       [&](const wchar_t* p) { return m_oFiles->GetFileAttributes(p, attributes); });
}

YOSBOOL YDKLocaleFileSystem::SetFileAttributes(const wchar_t* path, uint32_t attributes)
{
    return _OnResolved(path, Listing::FilesThenFolders,
                       [&](const wchar_t* p) { return m_oFiles->SetFileAttributes(p, attributes); });
}

YOSBOOL YDKLocaleFileSystem::GetExtension(const wchar_t* path, YOSString** out)
{
    return _OnResolved(path, Listing::FilesThenFolders,
                       [&](const wchar_t* p) { return m_oFiles->GetExtension(p, out); });
}

YOSBOOL YDKCreateLocaleFileSystem(YOSRoot* root, YOSFileSystem** out)
{
    return YDKCreateLocaleFileSystemForLocale(root, nullptr, out);
}

// The result is cleared before anything can fail, so a caller that gets 0 also finds null.
YOSBOOL YDKCreateLocaleFileSystemForLocale(YOSRoot* root, const wchar_t* locale, YOSFileSystem** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return YDKLocaleHandOut(new YDKLocaleFileSystem(root, locale), out);
}
