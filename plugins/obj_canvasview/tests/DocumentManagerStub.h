// A document manager that answers every operation with its neutral value;
// test doubles override what they need.
#pragma once

#include "YOMDocumentManager.h"

namespace canvastest
{
// Holds no state, so setters forget what they are given and getters keep their fixed answers
// whatever was called before. A double that overrides one half of a pair, such as SetActiveView,
// must override GetActiveView as well if its test reads the value back.
class StubDocumentManager : public YOMDocumentManager
{
public:
    YOSBOOL GetName(YOSString** out) override { return None(out); }
    uint32_t GetFlags() override { return 0; }
    YOSBOOL Open(const wchar_t*, uint32_t, const YOM_DEVICE_INFO*) override { return 0; }
    YOSBOOL Import(const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL LoadDocument(const wchar_t*) override { return 0; }
    YOSBOOL Save(const wchar_t*) override { return 0; }
    YOSBOOL GetFilePath(YOSString** out) override { return None(out); }
    YOSBOOL GetFolder(YOSString** out) override { return None(out); }
    YOSBOOL GetFileName(YOSString** out) override { return None(out); }
    YOSBOOL GetDocument(YOMDocument** out) override { return None(out); }
    YOSBOOL IsModified() override { return 0; }
    YOSBOOL GetPageTemplate(YOMPage** out) override { return None(out); }
    YOSBOOL GetSnapToGrid() override { return 0; }
    YOSBOOL GetSnapToAngle() override { return 0; }
    YOSBOOL GetDisplayGrid() override { return 0; }
    // Nonzero, unlike the other counts and flags here, though the grid display and both snaps
    // answer off.
    uint32_t GetGridSpacing() override { return 5; }
    YOSBOOL GetHost(YWSWindow** out) override { return None(out); }
    // The view is neither stored nor retained, so the caller's own references alone decide how
    // long it lives.
    void AddView(YOMView*) override {}
    void RemoveView(YOMView*) override {}
    void SetActiveView(YOMView*) override {}
    YOSBOOL GetActiveView(YOMView** out) override { return None(out); }
    void AddControl(YOMControl*) override {}
    void RemoveControl(YOMControl*) override {}
    void AddUserValue(uint32_t) override {}
    uint32_t GetUserValueCount() override { return 0; }
    uint32_t GetUserValue(uint32_t) override { return 0; }
    void UpdateCommandStates(const uint32_t*, uint32_t) override {}
    void ExecuteCommand(uint32_t, const wchar_t*) override {}
    // The structure is left as the caller filled it; a test that reads it must set its fields
    // first.
    void GetCommandState(YOM_COMMAND_STATE*) override {}
    void SetEditMode(int32_t) override {}
    // Stays -1 even after SetEditMode, which drops its argument.
    int32_t GetEditMode() override { return -1; }
    // Returns at once without calling the operation, so code that relies on its effects needs an
    // override.
    uint32_t RunExclusive(YOMExclusiveOperation*, void*, void*) override { return 0; }
    YOSBOOL GetExclusiveOperation(YOMExclusiveOperation** out) override { return None(out); }
    void SetDevice(YCSDevice*) override {}
    YOSBOOL GetDevice(YCSDevice** out) override { return None(out); }
    YOSBOOL GetDeviceStrokeBuilder(YOMStrokeBuilder** out) override { return None(out); }
    uint32_t GetManagerId() override { return 0; }
    YOSBOOL GetInteractiveDevice(YCSDevice** out) override { return None(out); }
    YOSBOOL GetLiveInk(YOSInterface** out) override { return None(out); }
    YOSBOOL GetDragSource(YWSWindow** out) override { return None(out); }
    uint32_t DoDragDrop(YWSWindow*, YWSDataObject*, uint32_t) override { return 0; }

protected:
    // T is deduced from the out pointer, so one helper serves strings, windows, devices and the
    // rest; being protected, derived doubles can use it too.
    template <class T> static YOSBOOL None(T** out)
    {
        // Clearing the result keeps a caller that ignores the returned 0 from reading an
        // uninitialised pointer; a null out is accepted.
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};
} // namespace canvastest
