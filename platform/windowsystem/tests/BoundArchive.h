// A module's resource archive as the test's kit tables (strings, windows,
// images) while the object lives, with the kit event manager's messages set
// up, for tests that make a plug-in's windows in their own process; what was
// bound before comes back at the end.
#pragma once

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "WindowTestSupport.h"

namespace yoreltest
{
class BoundArchive
{
public:
    explicit BoundArchive(const wchar_t* archiveName)
        : m_resource(g_oResource), m_strings(g_oStringTable), m_windows(g_oWindowTable), m_images(g_oImageTable)
    {
        // Its strings are enough here; an archive that does not open binds
        // nothing.
        m_bBound = BindModuleArchive(archiveName) ||
                   (g_oResource.Get() != m_resource.Get() && !g_oStringTable.IsNull());
        m_bMessages = YDKEventManager::InitializeMessages();
    }
    ~BoundArchive()
    {
        if (m_bMessages)
            YDKEventManager::UninitializeMessages();
        g_oResource = m_resource;
        g_oStringTable = m_strings;
        g_oWindowTable = m_windows;
        g_oImageTable = m_images;
    }
    BoundArchive(const BoundArchive&) = delete;
    BoundArchive& operator=(const BoundArchive&) = delete;
    bool IsBound() const { return m_bBound; }

private:
    YDKPtr<YOSResource> m_resource;
    YDKPtr<YOSStringTable> m_strings;
    YDKPtr<YWSWindowTable> m_windows;
    YDKPtr<YGSImageTable> m_images;
    bool m_bBound = false;
    bool m_bMessages = false;
};
} // namespace yoreltest
