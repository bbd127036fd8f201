// The file-type manager of the system program: the handlers of file
// extensions. A file named on the system program's command line, or handed
// to its running instance, is opened through it.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "yce/YCEManagers.h"

class YOSObjectFactory;
class YOSRoot;

class YCEFileTypeManagerImpl final : public YDKCounted<YCEFileTypeManager>
{
public:
    // Takes the object factory from the root.
    explicit YCEFileTypeManagerImpl(YOSRoot* root);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL RegisterFileType(const wchar_t* extension, YCEFileTypeCallback* handler, uint32_t flags) override;
    YOSBOOL UnregisterFileType(const wchar_t* extension) override;
    YOSBOOL GetFileTypes(YOSList** out) override;
    // A path whose extension nobody registered logs one line and answers false.
    YOSBOOL OpenFile(const wchar_t* path) override;

    // What OpenFile looks up: the lower-cased text after the path's last dot,
    // slashes and all; empty without a dot.
    static std::wstring ExtensionOf(const wchar_t* path);

private:
    std::recursive_mutex m_lock;
    // The whole handler pointer; handlers are not retained.
    std::map<std::wstring, YCEFileTypeCallback*> m_handlers;
    YDKPtr<YOSObjectFactory> m_objects;
};
