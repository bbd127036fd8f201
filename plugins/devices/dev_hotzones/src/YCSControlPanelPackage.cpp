// A package loaded from the control-panel folder: it makes its panel and
// then serves as the panel's callback. A pen lifted in a region runs the
// region's commands; other pen calls go to the package's handler library.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "YCSHotzonesModel.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"
#include "yce/YCEManagers.h"

namespace ycshandler
{
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Owned by this user (or the system) and writable by nobody else.
bool IsOwnAndClosed(const struct stat& info)
{
    return (info.st_uid == ::geteuid() || info.st_uid == 0) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace ycshandler

bool YCSCheckHandlerLibrary(const std::wstring& folder, const std::wstring& path, std::string* real,
                            std::wstring* why)
{
    using namespace ycshandler;
    const std::string realFolder = RealPath(YDKToUTF8(folder.c_str()));
    const std::string realFile = RealPath(YDKToUTF8(path.c_str()));
    struct stat folderInfo;
    struct stat fileInfo;
    if (realFolder.empty() || ::stat(realFolder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        *why = L"the folder cannot be read";
    else if (realFile.empty() || ::stat(realFile.c_str(), &fileInfo) != 0)
        *why = L"there is no such file";
    else if (realFile.compare(0, realFolder.size() + 1, realFolder + "/") != 0 ||
             realFile.find('/', realFolder.size() + 1) != std::string::npos)
        *why = L"it lies outside the folder";
    else if (!S_ISREG(fileInfo.st_mode))
        *why = L"it is not a file";
    else if (!IsOwnAndClosed(folderInfo) || !IsOwnAndClosed(fileInfo))
        *why = L"it or its folder may be changed by another user";
    else
    {
        *real = realFile;
        return true;
    }
    return false;
}

YCSControlPanelImpl::~YCSControlPanelImpl()
{
    // Others may hold the panel longer: it calls back no more.
    if (m_pPanel != nullptr)
    {
        m_pPanel->Abandon();
        m_pPanel->Release();
    }
    if (m_pLibrary != nullptr)
        YDKFreeLibrary(m_pLibrary);
}

YOSBOOL YCSControlPanelImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(static_cast<YOSInterface*>(this), id, out);
}

bool YCSControlPanelImpl::Load(const wchar_t* path)
{
    YDKPtr<YCSControlPanelParser> package;
    if (!YCSControlPanelParser::Open(path, &package) || package.IsNull() || g_pYCSControlPanelManager == nullptr)
        return false;
    // The handler first: a package whose library is refused makes no panel,
    // so none is left to call into a dropped package.
    if (!package->GetHandlerPath().empty() && !_LoadHandler(package->GetHandlerPath()))
        return false;
    if (m_pPanel != nullptr)
    {
        m_pPanel->Abandon();
        m_pPanel->Release();
    }
    m_actions.clear();
    m_pPanel = g_pYCSControlPanelManager->MakePanel(package->GetSysName().c_str(), package->GetName().c_str(),
                                                    package->GetStyle(), package->GetDisplayImage(),
                                                    package->GetIconImage(), package->GetForm(), this);
    if (m_pPanel == nullptr)
        return false;
    for (const YCS_CONTROL_REGION_PARSER& region : package->GetRegions())
    {
        m_pPanel->AddRegion(region.name.c_str(), region.shape);
        // An action without elements runs nothing: the handler takes it.
        YDKPtr<YOSXMLElement> first;
        if (!region.action.IsNull())
            first.Attach(YDKGetChildElement(region.action, nullptr));
        if (!first.IsNull())
            m_actions[region.name] = region.action;
    }
    for (const YCS_CONTROL_PANEL_DEVICE_INFO& fixed : package->GetFixedLocations())
        m_pPanel->SetFixedLocation(fixed.productId, fixed.left, fixed.top, fixed.right, fixed.bottom);
    if (package->GetForm() == nullptr)
        YDK_LOG(YOS_LOG_TRACE, nullptr, L"Control panel %ls has no rectangle outline: it is never placed\n",
                package->GetSysName().c_str());
    return true;
}

bool YCSControlPanelImpl::_LoadHandler(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    std::string real;
    std::wstring why;
    if (!YCSCheckHandlerLibrary(folder, path, &real, &why))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"Control panel handler library '%ls' refused: %ls\n", path.c_str(),
                why.c_str());
        return false;
    }
    void* library = YDKLoadLibrary(YDKFromUTF8(real.c_str()).c_str());
    if (library == nullptr)
        return false;
    auto create =
        reinterpret_cast<YCSCreateControlPanelHandlerFn>(YDKGetAddress(library, "CreateControlPanelHandler"));
    if (create == nullptr)
    {
        YDKFreeLibrary(library);
        return false;
    }
    if (m_pLibrary != nullptr)
        YDKFreeLibrary(m_pLibrary);
    m_pLibrary = library;
    m_pHandler = create();
    return true;
}

void YCSControlPanelImpl::OnRegionPenDown(int32_t key, const wchar_t* region, int32_t pen, float x, float y,
                                          uint32_t extra)
{
    if (m_pHandler != nullptr)
        m_pHandler->OnPenDown(key, region, pen, x, y, extra);
}

void YCSControlPanelImpl::OnRegionPenMove(int32_t key, const wchar_t* region, int32_t pen, float x, float y,
                                          uint32_t extra)
{
    if (m_pHandler != nullptr)
        m_pHandler->OnPenMove(key, region, pen, x, y, extra);
}

void YCSControlPanelImpl::OnRegionPenUp(int32_t key, const wchar_t* region, int32_t pen, float x, float y,
                                        uint32_t extra)
{
    auto action = region != nullptr ? m_actions.find(region) : m_actions.end();
    if (action != m_actions.end())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"Region: %ls at Position: [%f,%f]\n", region, x, y);
        _RunRegionCommands(action->second);
    }
    else if (m_pHandler != nullptr)
    {
        m_pHandler->OnPenUp(key, region, pen, x, y, extra);
    }
}

void YCSControlPanelImpl::_RunRegionCommands(YOSXMLElement* action)
{
    YDKPtr<YCECommandManager> commands;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&commands) || commands.IsNull())
        return;
    YDKForEachChild(action, [&](YOSXMLNode* node) {
        YDKPtr<YOSXMLElement> command;
        YDKPtr<YOSString> name;
        if (node->GetNodeType() == YOS_XML_ELEMENT_NODE &&
            node->QueryInterface(IID_YOSXMLElement, command.Receive()) && command->GetAttribute(L"NAME", &name) &&
            !name.IsNull())
            commands->ExecuteCommand(name->GetBuffer(), command);
        return true;
    });
}
