/*
 * Decides whether a link's target may be opened and hands an accepted one to the window system.
 * YOMOpenLinkTarget takes one of two paths: a web address has only its prefix tested, while a file
 * goes through YOMCheckLinkFile and then a question to the user. The file path that is asked about
 * and opened is the resolved one, not the text of the link. A refusal by either check is logged
 * and ends the call before anything is asked or opened.
 */
#include "YOMLinkSafety.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cwctype>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKString.h"
#include "YDKUtils.h"
#include "yws/YWSWindowSystem.h"

namespace
{
std::wstring LinkSafetyLower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}
} // namespace

bool YOMIsAllowedWebAddress(const wchar_t* target)
{
    if (target == nullptr)
        return false;
    const std::wstring lower = LinkSafetyLower(std::wstring(target).substr(0, 10));
    for (const wchar_t* scheme : {L"http://", L"https://", L"ftp://", L"mailto:"})
        if (lower.compare(0, std::wcslen(scheme), scheme) == 0 && std::wcslen(target) > std::wcslen(scheme))
            return true;
    return false;
}

// Writes *resolved only on success. On failure *refusal points to a string literal, which the
// caller must not free.
bool YOMCheckLinkFile(const wchar_t* path, std::wstring* resolved, const char** refusal)
{
    *refusal = nullptr;
    const std::string name = path != nullptr ? YDKToUTF8(path) : std::string();
    if (name.empty() || name[0] != '/')
    {
        *refusal = "not an absolute path";
        return false;
    }
    // The real file: "../" and links may lead anywhere, the checks hold there.
    char* real = realpath(name.c_str(), nullptr);
    if (real == nullptr)
    {
        *refusal = "no such file";
        return false;
    }
    // realpath allocates its result with malloc; copying and freeing it here leaves the later
    // returns nothing to release.
    const std::string file = real;
    free(real);
    struct stat info
    {
    };
    // The first test that fails gives the reason. One execute bit of owner, group or others is
    // enough to refuse: mode 0644 passes, 0755 does not. The launcher test compares the last eight
    // characters in lower case, so "/tmp/a.Desktop" is refused too.
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        *refusal = "not a regular file";
    else if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        *refusal = "an executable file";
    else if (access(file.c_str(), R_OK) != 0)
        *refusal = "not readable";
    else if (file.size() >= 8 && LinkSafetyLower(YDKFromUTF8(file.substr(file.size() - 8).c_str())) == L".desktop")
        *refusal = "a launcher file";
    else
    {
        *resolved = YDKFromUTF8(file.c_str());
        return true;
    }
    return false;
}

YOMLinkOpen YOMOpenLinkTarget(const wchar_t* target, bool file, YWSWindow* parent)
{
    if (g_oWindowSystem.IsNull() || target == nullptr)
        return YOMLinkOpen::Refused;
    std::wstring argument;
    if (!file)
    {
        if (!YOMIsAllowedWebAddress(target))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Link refused: \"%ls\" is no web address we open", target);
            return YOMLinkOpen::Refused;
        }
        argument = target;
    }
    else
    {
        const char* refusal = nullptr;
        // Fills argument with the resolved path, which the question shows and OpenURL receives.
        if (!YOMCheckLinkFile(target, &argument, &refusal))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Link refused: \"%ls\" is %s", target, refusal);
            return YOMLinkOpen::Refused;
        }
        const wchar_t* text = YDKGetModuleString(L"STR_HYPERLINK_OPEN_FILE");
        YDKString question;
        // The module string serves as the format, so a translation has to take one %ls, the path.
        question.Format(text != nullptr && *text != 0 ? text : L"Open the file \"%ls\"?", argument.c_str());
        const wchar_t* caption = YDKGetModuleString(L"STR_HYPERLINK_OPEN_FILE_TITLE");
        if (YDKMessageBox(parent, question.GetBuffer(), caption != nullptr ? caption : L"",
                          YWS_MB_YES | YWS_MB_NO | YWS_MB_ICON_WARNING) != YWS_MB_YES)
            return YOMLinkOpen::Declined;
    }
    // One argument of the opener's vector, never an option.
    if (!argument.empty() && argument[0] == L'-')
        argument = L"./" + argument;
    return g_oWindowSystem->OpenURL(argument.c_str()) ? YOMLinkOpen::Opened : YOMLinkOpen::Refused;
}
