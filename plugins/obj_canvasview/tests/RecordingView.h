// A view of the tests' own for the document manager: records every call by
// name, answers the command policies, enabled queries and handled commands it
// is given, hands out the selection it is given, counts loads and refreshes,
// and answers whether a press is held as it is told.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOMView.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace canvastest
{
// Each override appends a line to the shared log through Note, bumps a counter, or answers from
// the public fields, so a test scripts the view by setting fields and then reads what the manager
// did. Take hands over the log and empties it, which cuts the record into stretches. Strokes,
// loads, refreshes and conversion steps stay out of the log and have fields of their own, and the
// queries for support, selection and held input leave no trace. The object counts its own
// references and deletes itself at zero, so it must be made with new.
class RecordingView final : public YOMNeutralView, public YOMInputView
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        // The new count is kept in a local because m_count is gone once the object has deleted
        // itself.
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOMView, YOMInputView>(this, id, out);
    }

    YOSBOOL GetWindow(YWSWindow** out) override
    {
        Note("GetWindow");
        *out = window.Get();
        // The caller gets a reference of its own to give back; the window field keeps the one it
        // holds.
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr;
    }
    YOSBOOL GetDocumentManager(YOMDocumentManager** out) override
    {
        *out = nullptr;
        // The view names no manager: the result is null and the answer 0.
        return 0;
    }
    uint32_t GetCommandSupport(uint32_t index) override
    {
        // A lookup with find leaves the map as the test filled it, where operator[] would add an
        // entry. An index that is not listed answers 0.
        auto it = support.find(index);
        return it != support.end() ? it->second : 0;
    }
    YOSBOOL QuerySelection(uint32_t query) override { return enabled.count(query) != 0; }
    YOSBOOL GetSelectedObjects(YOMObject** out) override
    {
        *out = selection.Get();
        // An empty selection answers 0 with a null result, and no reference changes hands.
        if (*out == nullptr)
            return 0;
        (*out)->Retain();
        return 1;
    }
    void DeselectAll() override { Note("DeselectAll"); }
    void SetActive(YOSBOOL active) override
    {
        Note("SetActive " + std::to_string(active));
        // Only deactivation runs the callback, after the note, so whatever the callback causes
        // stands behind "SetActive 0" in the log. The test for an empty function matters, as
        // calling one throws.
        if (!active && onDeactivate)
            onDeactivate();
    }
    void OnObjectChanged(YOMObject*) override { Note("OnObjectChanged"); }
    void OnObjectMetadataChanged(YOMObject*, const wchar_t*) override { Note("OnObjectMetadataChanged"); }
    void OnObjectNotify2(YOMObject*) override { Note("OnObjectNotify2"); }
    void OnObjectRedraw(YOMObject*) override { Note("OnObjectRedraw"); }
    void OnObjectNotify4(YOMObject*) override { Note("OnObjectNotify4"); }
    void OnObjectNotify5(YOMObject*) override { Note("OnObjectNotify5"); }
    void OnObjectDraw(YOMObject*, YGSGraphics*, uint32_t, uint32_t) override { Note("OnObjectDraw"); }
    void OnObjectHitTest(YOMObject*, float, float, uint32_t, YOSTransform*, uint32_t, uint32_t*) override
    {
        Note("OnObjectHitTest");
    }
    void OnObjectAdded(YOMObject*, YOMObject*) override { Note("OnObjectAdded"); }
    void OnObjectRemoved(YOMObject*, YOMObject*) override { Note("OnObjectRemoved"); }
    void OnPageRedraw(YOMObject*, uint32_t) override { Note("OnPageRedraw"); }
    void OnActiveContainerChanged(YOMObject*, YOMObject*) override { Note("OnActiveContainerChanged"); }
    void OnContainerRedraw(YOMObject*) override { Note("OnContainerRedraw"); }
    void OnRegionsChanged() override { Note("OnRegionsChanged"); }
    void SetDocument(YOMDocument* document) override
    {
        Note("SetDocument");
        this->document = document;
    }
    void OnCurrentPageChanged(YOMDocument*, YOMObject*) override { Note("OnCurrentPageChanged"); }
    void OnDocumentModified() override { Note("OnDocumentModified"); }
    void OnEditorToolChanged(YOMEditorTools*) override { Note("OnEditorToolChanged"); }
    void OnEditorToolNotify(YOMEditorTools*) override { Note("OnEditorToolNotify"); }
    void OnToolPropertiesChanged(YOMEditorTools*, uint32_t) override { Note("OnToolPropertiesChanged"); }
    void OnSelectionObjectChanged(YOMObject*) override { Note("OnSelectionObjectChanged"); }
    void OnSelectionNotify1() override { Note("OnSelectionNotify1"); }
    void OnSelectionNotify2() override { Note("OnSelectionNotify2"); }
    void PrepareMediaObject(YOMObject*) override { Note("PrepareMediaObject"); }
    uint32_t ExecuteCommand(uint32_t code, const wchar_t*) override
    {
        // The code is written in decimal: command 0x2003 appears as "ExecuteCommand 8195". The
        // answer is 1 only for codes listed in handles.
        Note("ExecuteCommand " + std::to_string(code));
        return handles.count(code) != 0;
    }
    void Redraw() override { Note("Redraw"); }
    void InsertObject(YOSInterface* item, uint32_t kind) override
    {
        Note("InsertObject " + std::to_string(kind));
        if (onInsert)
            onInsert(item, kind);
    }
    void DrawStrokeInProgress(YOMStrokeBuilder*) override { ++strokeDraws; }
    void SetFullScreenBorder(YOSBOOL on) override { Note("SetFullScreenBorder " + std::to_string(on)); }
    void OnDocumentLoaded() override { ++loaded; }
    void OnConvertStep(int32_t count) override { convertSteps.push_back(count); }
    void RefreshAll() override { ++refreshes; }
    YOSBOOL IsInputHeld() override { return held ? 1 : 0; }

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        // The swap leaves log empty, so the next call returns only what was noted after this one.
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
    std::vector<int32_t> convertSteps;
    std::map<uint32_t, uint32_t> support;
    std::set<uint32_t> enabled;
    std::set<uint32_t> handles;
    YDKPtr<YWSWindow> window;
    // The last document passed to SetDocument, kept as a plain pointer without a reference, so it
    // does not keep the document alive.
    YOMDocument* document = nullptr;
    std::function<void()> onDeactivate;
    // Runs after an insert is noted (a view of the test's that really inserts).
    std::function<void(YOSInterface*, uint32_t)> onInsert;
    int strokeDraws = 0;
    YDKPtr<YOMObject> selection;
    int loaded = 0;
    int refreshes = 0;
    bool held = false;

private:
    void Note(const std::string& line) { log.push_back(line); }
    // Starts at one: whoever makes the view owns that reference and ends it with Release.
    std::atomic<int32_t> m_count{1};
};
} // namespace canvastest
