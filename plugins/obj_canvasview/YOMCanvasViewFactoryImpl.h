// The object view factory. The document manager and the views are not part
// of the plug-in yet: every creator answers false and leaves out null.
#pragma once

#include "YDKCounted.h"
#include "YOMObjectView.h"

class YOMCanvasViewFactoryImpl final : public YDKCounted<YOMCanvasViewFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateDocumentManager(YWSWindow* host, const wchar_t* name, uint32_t flags,
                                  YOMDocumentManager** out) override;
    YOSBOOL CreateSinglePageView(YOSInterface* first, YOSInterface* second, YOSInterface** out) override;
    YOSBOOL CreateMultiPageView(YOSInterface* first, YOSInterface* second, YOSInterface** out) override;
    YOSBOOL CreateFileAttachmentView(YOSInterface* first, YOSInterface* second, YOSInterface** out) override;
    YOSBOOL CreateObjectPropertiesView(YOSInterface* first, YOSInterface* second, YOSInterface** out) override;
    YOSBOOL CreateSelectionManager(YOSInterface* view, YOSInterface** out) override;
};
