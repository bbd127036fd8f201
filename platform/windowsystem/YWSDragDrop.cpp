// Drag and drop between windows of this and other programs (XDND through GTK 2).
#include <gtk/gtk.h>

#include "YDKGlobals.h"
#include "YWSDataObjectImpl.h"
#include "YWSThreadRule.h"
#include "YWSWindowImpl.h"
#include "YWSWindowSystemImpl.h"

uint32_t YWSWindowImpl::DoDragDrop(YWSDataObject* /*data*/, uint32_t /*allowed*/)
{
    YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"DoDragDrop: not implemented");
    return YWS_DROP_NONE;
}

YOSBOOL YWSWindowImpl::EnableDragDrop(YOSBOOL /*on*/)
{
    YDK_LOG(YOS_LOG_STATUS, static_cast<YWSWindow*>(this), L"EnableDragDrop: not implemented");
    return 0;
}
