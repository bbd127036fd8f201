/*
 * Keeps a map from command names to handlers and runs commands either singly, from an element the
 * caller already holds, or in a batch from an XML file whose document element is COMMANDS. The
 * constructor also enters the object as the handler of its file extension, so a file opened by
 * type arrives at OpenFile and goes on to RunCommandFile. Registration, lookup and execution share
 * one recursive lock, which stays held while a handler runs. Handlers are bare pointers, so
 * whoever registers one must unregister it before it dies.
 */
#include "YCECommandManagerImpl.h"

#include "YDKGlobals.h"
#include "YOSTrayText.h"

namespace
{
// Without a dot, as the file-type manager cuts it from a path.
constexpr wchar_t kCommandFileExtension[] = L"yos";

// The element's attribute as text; false when it has none.
bool CommandAttribute(YOSXMLElement* element, const wchar_t* name, std::wstring* value)
{
    YDKPtr<YOSString> text;
    if (!element->GetAttribute(name, &text) || text.IsNull())
        return false;
    *value = YOSStringText(text);
    return true;
}
} // namespace

YCECommandManagerImpl::YCECommandManagerImpl(YOSRoot* root)
{
    if (root == nullptr)
        return;
    root->GetInterface(&m_objects);
    root->GetInterface(&m_xml);
    root->GetInterface(&m_io);
    if (root->GetInterface(&m_fileTypes))
        m_fileTypes->RegisterFileType(kCommandFileExtension, this, 3);
}

YCECommandManagerImpl::~YCECommandManagerImpl()
{
    // The file-type manager holds a bare pointer to this object, so the entry must go before the
    // object does.
    if (!m_fileTypes.IsNull())
        m_fileTypes->UnregisterFileType(kCommandFileExtension);
}

YOSBOOL YCECommandManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YCECommandManager>(this, id, out);
}

YCECommandCallback* YCECommandManagerImpl::_Find(const std::wstring& name)
{
    const auto found = m_handlers.find(name);
    return found != m_handlers.end() ? found->second : nullptr;
}

YOSBOOL YCECommandManagerImpl::RegisterCommand(const wchar_t* name, YCECommandCallback* handler)
{
    if (name == nullptr || handler == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // emplace leaves an existing entry alone: the first handler of a name stays, and a second
    // registration of that name answers 0.
    return m_handlers.emplace(name, handler).second ? 1 : 0;
}

YOSBOOL YCECommandManagerImpl::UnregisterCommand(const wchar_t* name)
{
    if (name == nullptr)
        return 1;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_handlers.erase(name);
    // An unknown name answers 1 as well, since the name is absent afterwards either way.
    return 1;
}

YOSBOOL YCECommandManagerImpl::GetCommands(YOSList** out)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return YOSCreateNameList(m_objects, YOSKeysOf(m_handlers), out);
}

YOSBOOL YCECommandManagerImpl::ExecuteCommand(const wchar_t* name, YOSXMLElement* command)
{
    if (name == nullptr)
        return 0;
    // Held during the handler's call. The lock is recursive, so a handler may run a further
    // command on the same thread, while other threads wait until it returns.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto found = m_handlers.find(name);
    if (found == m_handlers.end())
        return 0;
    // The map's own copy of the name: the caller's may go with its element.
    found->second->HandleCommand(found->first.c_str(), command);
    // The handler's own answer is dropped: 1 means that a handler was found and called, not that
    // the command succeeded.
    return 1;
}

YOSBOOL YCECommandManagerImpl::RunCommandFile(const wchar_t* path)
{
    if (path == nullptr || m_io.IsNull() || m_xml.IsNull())
        return 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    YDKPtr<YOSIO> stream;
    if (!m_io->CreateFileIO(&stream) || stream.IsNull() || !stream->Open(path, YOS_IO_READ))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YCECommandManager*>(this), L"The command file '%ls' cannot be read", path);
        return 0;
    }
    YDKPtr<YOSXMLDocument> document;
    const YOSBOOL loaded = m_xml->CreateDocument(&document) && document->Load(stream);
    // Closed before the result is tested, so that both outcomes leave the stream closed.
    stream->Close();
    if (!loaded)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YCECommandManager*>(this), L"The command file '%ls' is not well-formed",
                path);
        return 0;
    }
    YDKPtr<YOSXMLElement> root;
    // A document without an element is an empty batch and counts as success.
    if (!document->GetDocumentElement(&root) || root.IsNull())
        return 1;
    YDKPtr<YOSString> tag;
    if (!root->GetTagName(&tag) || YOSStringText(tag) != L"COMMANDS")
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YCECommandManager*>(this),
                L"The file '%ls' is no command file: its document element is not COMMANDS", path);
        return 0;
    }
    YDKPtr<YOSList> children;
    if (!root->GetChildNodes(&children, 1) || children.IsNull())
        return 1;
    // Follows the last COMMAND that has a NAME: a known command after an unknown one gives 1, the
    // reverse order gives 0. One without a handler does not stop the batch.
    YOSBOOL result = 1;
    YOSInterface* item = nullptr;
    while (children->PopHead(&item))
    {
        YDKPtr<YOSInterface> child;
        child.Attach(item);
        YDKPtr<YOSXMLElement> command;
        YDKPtr<YOSString> childTag;
        // Children that are not elements, or have another tag, are skipped without a log line and
        // leave the result alone.
        if (child.IsNull() || !child.QueryInterface(command) ||
            command->GetNodeType() != YOS_XML_ELEMENT_NODE || !command->GetTagName(&childTag) ||
            YOSStringText(childTag) != L"COMMAND")
            continue;
        std::wstring name;
        // A COMMAND without NAME is passed over.
        if (!CommandAttribute(command, L"NAME", &name))
            continue;
        YCECommandCallback* handler = _Find(name);
        if (handler == nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YCECommandManager*>(this),
                    L"The command '%ls' of the command file '%ls' has no handler", name.c_str(), path);
            result = 0;
            continue;
        }
        handler->HandleCommand(name.c_str(), command);
        result = 1;
    }
    return result;
}

YOSBOOL YCECommandManagerImpl::OpenFile(const wchar_t* path)
{
    // YCEFileTypeManagerImpl calls this with its own lock held, so on this path its lock is taken
    // before the command lock.
    return RunCommandFile(path);
}
