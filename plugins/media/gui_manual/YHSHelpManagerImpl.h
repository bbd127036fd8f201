// The help manager: opens a topic of the suite's help pages in the desktop's
// browser ("xdg-open" with a file URL of the entry page and the topic after
// "#"), and in the bus host unpacks the installed help archive into the
// help folder once. Keeps no state: any thread.
#pragma once

#include <string>

#include "YDKCounted.h"
#include "yhs/YHSHelp.h"

class YOSRoot;

// Percent-encodes UTF-8 text (RFC 3986): unreserved characters and "/" stay.
std::string YHSPercentEncode(const std::wstring& text);
// "file://" + the encoded page path, then "#" + the encoded topic unless it
// is empty.
std::string YHSHelpURL(const std::wstring& page, const wchar_t* topic);
// Why a listed archive entry name may not be unpacked (absolute, a ".."
// part, a backslash, empty), or null when it may.
const char* YHSRefuseEntryName(const std::string& name);

class YHSHelpManagerImpl final : public YDKCounted<YHSHelpManager>
{
public:
    explicit YHSHelpManagerImpl(YOSRoot* root) : m_pRoot(root) {}

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // False without a help folder or when the opener does not start.
    YOSBOOL ShowHelp(const wchar_t* topic) override;

    // Unpacks "yorelhelp.zip" of the help folder and removes it. An archive
    // with a name outside the folder or a link, or one unzip fails on, is
    // kept and logged; the next start tries again.
    void InstallHelp();

private:
    ~YHSHelpManagerImpl() override = default;

    YOSRoot* m_pRoot;
};
