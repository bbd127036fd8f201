// The core of a headless content tool: started on a thread of its own from
// the installation (YOREL_APPLICATION_DIR) with the plug-ins that provide
// the wanted ids, the kit bound (with a resource archive of the
// installation's as the kit's own, when one is named), and the image tables
// loaded; stopped again when the object goes. No display is needed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "yom/YOMObjectModel.h"

namespace contenttool
{
inline std::atomic<int>& CoreCode()
{
    static std::atomic<int> code{-1};
    return code;
}

inline uint32_t NoteCode(void*, uint32_t kind, void* record)
{
    if (kind == YOS_CALLBACK_CORE)
        CoreCode() = static_cast<int>(static_cast<YOS_CALLBACK_EVENT*>(record)->code);
    return 1;
}

inline bool WaitForCode(int code)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (CoreCode() != code)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ToolCore
{
public:
    template <size_t N> explicit ToolCore(const YOSIID (&wanted)[N], const wchar_t* archive = nullptr)
    {
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
        if (!m_pCore->RunWithArguments(YOS_CORE_RUN_THREAD, &NoteCode, nullptr, wanted, uint32_t(N)) ||
            !WaitForCode(YOS_CORE_STARTED))
            m_failure = "the core did not start";
        else if (!YDKBindCoreServices(m_pRoot, archive))
            m_failure = archive != nullptr ? "the installation has no archive " + YDKToUTF8(archive)
                                           : std::string("the kit cannot be bound");
        else if (!LoadImageTableFacility())
            m_failure = "the installation has no graphics plug-in";
    }
    ~ToolCore()
    {
        UnloadImageTableFacility();
        YDKReleaseCoreServices();
        if (CoreCode() == YOS_CORE_STARTED && m_pCore->Quit())
            WaitForCode(YOS_CORE_STOPPED);
        m_pRoot->Release();
        m_pCore->Release();
    }
    ToolCore(const ToolCore&) = delete;
    ToolCore& operator=(const ToolCore&) = delete;

    YOSRoot* Root() const { return m_pRoot; }
    // Why the core cannot serve; empty when it runs.
    const std::string& Failure() const { return m_failure; }

private:
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    std::string m_failure;
};

// Writes the page as a one-page lesson of that size; why not, or empty. The
// serializer writes beside the file and puts it in place whole.
inline std::string SaveLesson(YOMObjectFactory* objects, YOMSerializerManager* serializers, YOMPage* page,
                              float width, float height, const std::string& path)
{
    YDKPtr<YOSList> pages, documents;
    YDKPtr<YOMDocument> document;
    YDKPtr<YOMSerializer> ink;
    if (!g_oObjectFactory->CreateList(&pages) || !g_oObjectFactory->CreateList(&documents))
        return "no lists";
    pages->AddTail(page);
    if (!objects->CreateDocument(nullptr, pages.Get(), &document) || document.IsNull())
        return "the page makes no lesson";
    document->FinishBuild();
    if (!serializers->FindSerializer(L"ink", &ink) || ink.IsNull())
        return "the installation has no lesson serializer";
    documents->AddTail(document.Get());
    if (ink->Save(documents.Get(), YDKFromUTF8(path.c_str()).c_str(), width, height, nullptr, nullptr, 0) !=
        YOM_SERIALIZER_OK)
        return "cannot write " + path;
    return std::string();
}

// A tool's run: `work` with the root of a core that serves the wanted ids,
// answering why it failed (empty when it did its work). Exit 0, else 1 with
// one line on standard error naming the tool.
template <size_t N>
int RunTool(const char* tool, const YOSIID (&wanted)[N], const std::function<std::string(YOSRoot*)>& work,
            const wchar_t* archive = nullptr)
{
    std::string failure;
    {
        ToolCore core(wanted, archive);
        failure = core.Failure().empty() ? work(core.Root()) : core.Failure();
    }
    if (failure.empty())
        return 0;
    std::fprintf(stderr, "%s: %s\n", tool, failure.c_str());
    return 1;
}
} // namespace contenttool
