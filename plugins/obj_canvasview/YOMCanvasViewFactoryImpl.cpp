#include "YOMCanvasViewFactoryImpl.h"

#include "YOMDocumentManagerImpl.h"

namespace
{
template <class T> YOSBOOL Nothing(T** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}
} // namespace

YOSBOOL YOMCanvasViewFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMCanvasViewFactory>(this, id, out);
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateDocumentManager(YWSWindow* host, const wchar_t* name, uint32_t flags,
                                                        YOMDocumentManager** out)
{
    if (out == nullptr)
        return 0;
    *out = new YOMDocumentManagerImpl(host, name, flags);
    return 1;
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateSinglePageView(YOSInterface*, YOSInterface*, YOSInterface** out)
{
    return Nothing(out);
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateMultiPageView(YOSInterface*, YOSInterface*, YOSInterface** out)
{
    return Nothing(out);
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateFileAttachmentView(YOSInterface*, YOSInterface*, YOSInterface** out)
{
    return Nothing(out);
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateObjectPropertiesView(YOSInterface*, YOSInterface*, YOSInterface** out)
{
    return Nothing(out);
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateSelectionManager(YOSInterface*, YOSInterface** out)
{
    return Nothing(out);
}
