// The in-place editor of one text object over the page view. The page view
// reaches it through a creator hook, which stays empty until the editor's
// module fills it; without it the TEXT tool and text gestures do nothing.
// UI thread only.
#pragma once

#include <cstdint>

#include "YOSInterface.h"

class YOMDocumentManager;
class YOMObject;
class YSATextObjectEditorNotify;
class YWSWindow;

class YSATextObjectEditorWindow : public YOSInterface
{
public:
    // The frame laid over the page (retained for the caller).
    virtual YOSBOOL GetFrame(YWSWindow** out) = 0;
    // Writes the text back (with apply) and hands out the edited object
    // (retained); an emptied text of an object on a page is removed there.
    virtual YOSBOOL CommitText(YOSBOOL apply, YOMObject** out) = 0;
    virtual YOSBOOL IsEmpty() = 0;
    virtual YOSBOOL HasTextChanged() = 0;
    virtual void Copy() = 0;
    virtual void Cut() = 0;
    virtual void Paste() = 0;
    virtual void Clear() = 0;
    virtual void SelectAll() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual YOSBOOL CanPaste() = 0;
    virtual YOSBOOL CanUndo() = 0;
    virtual YOSBOOL CanRedo() = 0;
    virtual YOSBOOL HasSelectionRange() = 0;
    // 0 left, 1 right, 2 centre, -1 mixed.
    virtual int32_t GetParagraphAlignment() = 0;
    virtual void SetParagraphAlignment(int32_t alignment) = 0;
    virtual void ShowFontDialog() = 0;
};

// Makes an editor of the text object over `parent` for the caller's one
// reference, or null. `notify` is the page view, whose zoom the editor
// takes; neither it nor the manager is retained.
using YSATextObjectEditorCreator = YSATextObjectEditorWindow* (*)(YOMObject* text, YWSWindow* parent,
                                                                  uint32_t outline, uint32_t handle,
                                                                  YSATextObjectEditorNotify* notify,
                                                                  YOMDocumentManager* manager);
// Null empties the hook.
void YSASetTextObjectEditorCreator(YSATextObjectEditorCreator creator);
YSATextObjectEditorCreator YSAGetTextObjectEditorCreator();
