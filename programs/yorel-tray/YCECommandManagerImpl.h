// The command manager of the system program: command names to handlers,
// and command files ("yos"), which it opens for the file-type manager.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "yce/YCEManagers.h"

class YOSIOFactory;
class YOSObjectFactory;
class YOSRoot;
class YOSXMLFactory;

class YCECommandManagerImpl final : public YDKCounted<YCECommandManager>, public YCEFileTypeCallback
{
public:
    // Takes its factories from the root and, when the root has a file-type
    // manager, registers the extension "yos" for command files there.
    explicit YCECommandManagerImpl(YOSRoot* root);
    // Takes the extension back from the file-type manager.
    ~YCECommandManagerImpl() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL RegisterCommand(const wchar_t* name, YCECommandCallback* handler) override;
    YOSBOOL UnregisterCommand(const wchar_t* name) override;
    YOSBOOL GetCommands(YOSList** out) override;
    // Each failure (unreadable, not well-formed, not a command file, a
    // command without a handler) logs one line.
    YOSBOOL RunCommandFile(const wchar_t* path) override;
    YOSBOOL ExecuteCommand(const wchar_t* name, YOSXMLElement* command) override;

    // A command file opened through the file-type manager.
    YOSBOOL OpenFile(const wchar_t* path) override;

private:
    // The handler of the name, under the lock; null when none.
    YCECommandCallback* _Find(const std::wstring& name);

    std::recursive_mutex m_lock;
    // The whole handler pointer; handlers are not retained.
    std::map<std::wstring, YCECommandCallback*> m_handlers;
    YDKPtr<YOSObjectFactory> m_objects;
    YDKPtr<YOSXMLFactory> m_xml;
    YDKPtr<YOSIOFactory> m_io;
    YDKPtr<YCEFileTypeManager> m_fileTypes;
};
