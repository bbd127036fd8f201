#include "YOMCanvasViewFactoryImpl.h"

#include "YOMDocumentFiles.h"
#include "YOMDocumentManagerImpl.h"
#include "YSAFileAttachmentWindow.h"
#include "YSAMultiPageWindow.h"
#include "YSAObjectPropertiesWindow.h"
#include "YSASelectionManager.h"
#include "YSASinglePageWindow.h"

namespace
{
template <class T> YOSBOOL Nothing(T** out)
{
    if (out != nullptr)
        *out = nullptr;
    return 0;
}

// The short forms of the view creators: the document manager first, then
// the parent window or none.
bool ViewArguments(YOSInterface* first, YOSInterface* second, YDKPtr<YOMDocumentManager>& manager,
                   YDKPtr<YWSWindow>& parent)
{
    if (first == nullptr || !first->QueryInterface(IID_YOMDocumentManager, manager.Receive()))
        return false;
    if (second != nullptr)
        second->QueryInterface(IID_YWSWindow, parent.Receive());
    return true;
}

// A view of a short form, made by `make` from its manager and parent.
template <class Make> YOSBOOL ShortFormView(YOSInterface* first, YOSInterface* second, YOSInterface** out, Make make)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOMDocumentManager> manager;
    YDKPtr<YWSWindow> parent;
    if (!ViewArguments(first, second, manager, parent))
        return 0;
    YOMView* view = nullptr;
    if (!make(manager.Get(), parent.Get(), &view))
        return 0;
    *out = view;
    return 1;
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

YOSBOOL YOMCanvasViewFactoryImpl::LoadAhead(const wchar_t* path)
{
    if (path == nullptr || *path == 0)
        return 0;
    YOMStartLoadAhead(path);
    return 1;
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateSinglePageView(YOSInterface* first, YOSInterface* second, YOSInterface** out)
{
    return ShortFormView(first, second, out, [](YOMDocumentManager* manager, YWSWindow* parent, YOMView** view) {
        return YSASinglePageWindow::Create(manager, parent, YSA_PAGE_VIEW_ARGS(), view);
    });
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateMultiPageView(YOSInterface* first, YOSInterface* second, YOSInterface** out)
{
    return ShortFormView(first, second, out, [](YOMDocumentManager* manager, YWSWindow* parent, YOMView** view) {
        return YSAMultiPageWindow::Create(manager, parent, YSA_SORTER_ARGS(), view);
    });
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateMultiPageView(YOMDocumentManager* manager, YWSWindow* parent, uint32_t flags,
                                                      uint32_t background, uint32_t frame, uint32_t number,
                                                      uint32_t activeFill, uint32_t activeBorder,
                                                      uint32_t inactiveFill, uint32_t inactiveBorder, YOMView** out)
{
    YSA_SORTER_ARGS args;
    args.flags = flags;
    args.background = background;
    args.frame = frame;
    args.number = number;
    args.activeFill = activeFill;
    args.activeBorder = activeBorder;
    args.inactiveFill = inactiveFill;
    args.inactiveBorder = inactiveBorder;
    return YSAMultiPageWindow::Create(manager, parent, args, out) ? 1 : 0;
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateFileAttachmentView(YOSInterface* first, YOSInterface* second,
                                                           YOSInterface** out)
{
    return ShortFormView(first, second, out, [](YOMDocumentManager* manager, YWSWindow* parent, YOMView** view) {
        return YSAFileAttachmentWindow::Create(manager, parent, YSA_ATTACHMENT_ARGS(), view);
    });
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateObjectPropertiesView(YOSInterface* first, YOSInterface* second,
                                                             YOSInterface** out)
{
    return ShortFormView(first, second, out, [](YOMDocumentManager* manager, YWSWindow* parent, YOMView** view) {
        return YSAObjectPropertiesWindow::Create(manager, parent, YSA_PROPERTIES_FLAGS, YSA_PROPERTIES_BACKGROUND,
                                                 YSA_PROPERTIES_COLOR_2, YSA_PROPERTIES_COLOR_3, view);
    });
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateSelectionManager(YOSInterface*, YOSInterface** out)
{
    return Nothing(out);
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateSinglePageView(YOMDocumentManager* manager, YWSWindow* parent,
                                                       uint32_t hostKind, uint32_t flags, uint32_t background,
                                                       uint32_t fullScreenBackground, uint32_t pageBorder,
                                                       uint32_t pageShadow, uint32_t selectionLine,
                                                       uint32_t selectionFill, float handleSize, uint32_t handle,
                                                       uint32_t rotationHandle, uint32_t rubberBandFill,
                                                       uint32_t rubberBandBorder, uint32_t zoomBandFill,
                                                       uint32_t zoomBandBorder, YOMView** out)
{
    YSA_PAGE_VIEW_ARGS args;
    args.hostKind = hostKind;
    args.flags = flags;
    args.background = background;
    args.fullScreenBackground = fullScreenBackground;
    args.pageBorder = pageBorder;
    args.pageShadow = pageShadow;
    args.selectionLine = selectionLine;
    args.selectionFill = selectionFill;
    args.handleSize = handleSize;
    args.handle = handle;
    args.rotationHandle = rotationHandle;
    args.rubberBandFill = rubberBandFill;
    args.rubberBandBorder = rubberBandBorder;
    args.zoomBandFill = zoomBandFill;
    args.zoomBandBorder = zoomBandBorder;
    return YSASinglePageWindow::Create(manager, parent, args, out) ? 1 : 0;
}

YOSBOOL YOMCanvasViewFactoryImpl::CreateSelectionManager(
    YOMView* owner, YWSWindow* window, YOMSelectionManagerCallback* callback, uint32_t layoutFlags,
    float horizontalSpacing, float verticalSpacing, float marginX, float marginY, float spare1, float spare2,
    YOSBOOL showInsertionMark, YOSBOOL copyOnlyFromOutside, uint32_t activeFill, uint32_t activeBorder,
    uint32_t inactiveFill, uint32_t inactiveBorder, YOMSelectionManager** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // The manager asks the callback for everything; it cannot work without one.
    if (callback == nullptr)
        return 0;
    YSA_SELECTION_MANAGER_ARGS args;
    args.layoutFlags = layoutFlags;
    args.horizontalSpacing = horizontalSpacing;
    args.verticalSpacing = verticalSpacing;
    args.marginX = marginX;
    args.marginY = marginY;
    args.spare1 = spare1;
    args.spare2 = spare2;
    args.showInsertionMark = showInsertionMark != 0;
    args.copyOnlyFromOutside = copyOnlyFromOutside != 0;
    args.activeFill = activeFill;
    args.activeBorder = activeBorder;
    args.inactiveFill = inactiveFill;
    args.inactiveBorder = inactiveBorder;
    *out = new YSASelectionManager(owner, window, callback, args);
    return 1;
}
