// The help manager: opens a topic of the suite's help pages in the desktop's
// browser ("xdg-open" with a file URL of the entry page and the topic after
// "#"), and in the bus host unpacks the installed help archive into the
// help folder once. Keeps no state: any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "YDKCounted.h"
#include "yhs/YHSHelp.h"

class YOSRoot;
struct YHSOpenerWatches;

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
    explicit YHSHelpManagerImpl(YOSRoot* root);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    // False without a help folder or when the opener does not start. The
    // opener runs on its own; when it ends having shown nothing (no
    // browser is set up: "xdg-open" ends with a status other than 0), a
    // message box names the page, on the GTK thread's main loop.
    YOSBOOL ShowHelp(const wchar_t* topic) override;
    // Tests: the message's text handed over instead of shown.
    void SetNotShownHook(std::function<void(const std::wstring&)> hook);

    // Unpacks "yorelhelp.zip" of the help folder and removes it. An archive
    // with a name outside the folder or a link, or one unzip fails on, is
    // kept and logged; the next start tries again.
    void InstallHelp();

private:
    // Stops watching the openers still running: their ends reach no code
    // of a module that may go.
    ~YHSHelpManagerImpl() override;

    YOSRoot* m_pRoot;
    std::shared_ptr<YHSOpenerWatches> m_watches;
};
