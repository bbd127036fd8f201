// What the content benchmarks share: an installation on disk for the local
// repository.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "YDKPtr.h"
#include "YDKServices.h"
#include "YICCatalogServices.h"
#include "YOSCore.h"

namespace benchcontent
{
// An installation folder on disk whose global folder holds the content
// folders, a core with the kit bound and the item factory registered.
class BenchInstallation
{
public:
    explicit BenchInstallation(const std::string& name)
    {
        std::string folder = "/var/tmp/yorel-bench-" + name + "-XXXXXX";
        if (::mkdtemp(&folder[0]) == nullptr)
            return;
        m_folder = folder;
        ::mkdir((m_folder + "/global").c_str(), 01777);
        ::setenv("YOREL_APPLICATION_DIR", m_folder.c_str(), 1);
        m_pCore = CreateCore(2);
        m_pRoot = m_pCore->GetRoot();
        m_bBound = YDKBindCoreServices(m_pRoot, nullptr);
        m_oFactory.Attach(new YICItemFactoryImpl());
        m_bBound = m_bBound && m_pRoot->RegisterInterface(IID_YICItemFactory, m_oFactory.Get());
    }
    ~BenchInstallation()
    {
        if (m_pRoot != nullptr)
        {
            m_pRoot->UnregisterInterface(IID_YICItemFactory);
            m_oFactory.Release();
            YDKReleaseCoreServices();
            m_pRoot->Release();
            m_pCore->Release();
        }
        if (!m_folder.empty())
            std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    bool IsReady() const { return m_bBound; }
    YOSRoot* Root() const { return m_pRoot; }

private:
    std::string m_folder;
    YOSCore* m_pCore = nullptr;
    YOSRoot* m_pRoot = nullptr;
    YDKPtr<YICItemFactory> m_oFactory;
    bool m_bBound = false;
};

} // namespace benchcontent
