// A core of this process with the dev_capture plug-in loaded from the
// installation's system folder, as a program's core loads it, and its
// services running. Only the services' interfaces are reached.
#pragma once

#include <cstdlib>
#include <string>

#include "YDKPtr.h"
#include "YOSCore.h"
#include "YOSGeometry.h"
#include "ycs/YCSDevices.h"

namespace capturetest
{
class LoadedCapture
{
public:
    // `owner`: the core hosts the message bus. `prepare` sees the root before
    // the module is added.
    explicit LoadedCapture(bool owner, void (*prepare)(YOSRoot*) = nullptr)
    {
        m_pCore = CreateCore(owner ? 1 : 2);
        m_pRoot = m_pCore->GetRoot();
        m_pRoot->GetInterface(IID_YOSLoader, m_oLoader.Receive());
        const char* installation = std::getenv("YOREL_APPLICATION_DIR");
        const std::string path = std::string(installation != nullptr ? installation : ".") + "/system/dev_capture.so";
        const std::wstring widePath(path.begin(), path.end());
        if (!m_oLoader.IsNull())
            m_oLoader->LoadModule(widePath.c_str(), &m_pModule);
        if (prepare != nullptr)
            prepare(m_pRoot);
        m_bAdded = m_pModule != nullptr && m_pRoot->AddModule(m_pModule);
        m_pCore->StartServices();
    }
    ~LoadedCapture()
    {
        m_pCore->StopServices();
        if (m_bAdded)
            m_pRoot->RemoveModule(m_pModule);
        if (m_pModule != nullptr)
            m_oLoader->UnloadModule(m_pModule);
        m_oLoader.Release();
        m_pRoot->Release();
        m_pCore->Release();
    }
    LoadedCapture(const LoadedCapture&) = delete;
    LoadedCapture& operator=(const LoadedCapture&) = delete;

    bool IsLoaded() const { return m_pModule != nullptr; }
    bool IsAdded() const { return m_bAdded; }
    YOSRoot* Root() const { return m_pRoot; }
    YOSModule* Module() const { return m_pModule; }
    template <class T> YDKPtr<T> Get() const
    {
        YDKPtr<T> service;
        m_pRoot->GetInterface(&service);
        return service;
    }

private:
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    YDKPtr<YOSLoader> m_oLoader;
    YOSModule* m_pModule = nullptr;
    bool m_bAdded = false;
};
} // namespace capturetest
