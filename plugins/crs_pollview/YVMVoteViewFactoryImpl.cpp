#include "YVMVoteViewFactoryImpl.h"

#include "YVMMessageObject.h"
#include "YVMVoteViewClassConnectionWindowImpl.h"
#include "YVMVoteViewGlobals.h"
#include "YVMVoteViewManagerImpl.h"

YOSBOOL YVMVoteViewFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    // The process's vote settings while the services run, for the vote
    // windows and the tests.
    if (out != nullptr && YOSIsEqualId(id, IID_YVMVoteSettings))
    {
        *out = g_oVoteSettings.Get();
        if (*out == nullptr)
            return 0;
        g_oVoteSettings->Retain();
        *out = static_cast<YVMVoteSettings*>(g_oVoteSettings.Get());
        return 1;
    }
    return YOSQueryInterfaceAs<YVMVoteViewFactory>(this, id, out);
}

YOSBOOL YVMVoteViewFactoryImpl::CreateManager(YWSWindow* window, YVMVoteViewManager** out)
{
    if (out == nullptr)
        return 0;
    *out = new YVMVoteViewManagerImpl(window);
    return 1;
}

YOSBOOL YVMVoteViewFactoryImpl::CreateToolbar(uint32_t, YOSInterface*, YVMVoteViewManager*, YWSWindow*,
                                              YVMVoteViewToolbar** out)
{
    // The vote toolbar is not there yet.
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

YOSBOOL YVMVoteViewFactoryImpl::CreateClassConnectionWindow(uint32_t, YOSBOOL teacher, YWSWindow* parent,
                                                            YVMVoteViewClassConnectionWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (parent == nullptr)
        return 0;
    auto* window = new YVMVoteViewClassConnectionWindowImpl(teacher != 0, parent);
    if (!window->IsBuilt())
    {
        window->Release();
        return 0;
    }
    *out = window;
    return 1;
}

YOSBOOL YVMVoteViewFactoryImpl::GetStudentName(YVMStudent* student, YOSString** out)
{
    return ::GetStudentDisplayName(student, out) ? 1 : 0;
}
