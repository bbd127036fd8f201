// Shape recognition of the strokes drawn with the shape recognition tool:
// the strokes never reach the page; all strokes of a group are recognized
// together and the newest result's shapes replace the previous result's.
#include "YDKFacilities.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YSASinglePageWindow.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr uint32_t kShapesRecognitionBit = 0x800000;
const YWS_INPUT_INFO kShapesDefaultInput = {1, -1, -1, 1};

YDKPtr<YOSList> ShapesList(const std::vector<YDKPtr<YOMObject>>& objects)
{
    YDKPtr<YOSList> list = YOMNewList();
    if (!list.IsNull())
        for (const YDKPtr<YOMObject>& object : objects)
            list->AddTail(object.Get());
    return list;
}
} // namespace

void YSASinglePageWindow::RecognizeShapes()
{
    const int32_t id = GetRecognizerId(YOM_RECOGNIZER_SHAPE);
    // No change group is open yet at this point. Once BeginChangeGroup has run there is no early
    // return, so EndChangeGroup is reached even when recognition fails.
    if (id == -1 || m_document.IsNull())
        return;
    YDKPtr<YOMView> hold(this);
    // A reference of its own, so the group ends on the document it began on even if m_document
    // changes on the way.
    YDKPtr<YOMDocument> document(m_document);
    document->BeginChangeGroup(0);
    YDKPtr<YOMObject> layer(m_container);
    if (!layer.IsNull() && m_nRecognitionCount != 0)
    {
        // Only those still on the layer: the user may have deleted some.
        std::vector<YDKPtr<YOMObject>> shown;
        // m_nRecognitionCount counts the results in force, so the shown one sits at the count less
        // one, and whatever lies past it is undone but redoable. With three results and a count of
        // 2, index 1 is taken.
        for (const YDKPtr<YOMObject>& shape : m_recognitionResults[m_nRecognitionCount - 1])
            if (layer->IndexOfChild(shape) >= 0)
                shown.push_back(shape);
        if (!shown.empty())
        {
            // The bounds are read before the removal, while the shapes still stand on the layer,
            // so that the places they leave are repainted.
            for (const YDKPtr<YOMObject>& shape : shown)
                AddDirtyRect(shape->GetBoundsAt(nullptr));
            layer->RemoveObjects(ShapesList(shown), 1);
        }
    }
    YDKPtr<YOMRecognizerManager> manager = YOMBoundService(YOMGlobals().recognizerManager);
    YDKPtr<YOMInkRecognizer> recognizer;
    YDKPtr<YOSList> result;
    if (!manager.IsNull() && manager->GetRecognizer(id, &recognizer) && !recognizer.IsNull())
    {
        YDKPtr<YOSList> strokes = ShapesList(m_pendingRecognition);
        // A failed call leaves result null: the stored results and the count stay as they were,
        // and AddRecognizedShapes puts back the shapes removed above.
        if (!strokes.IsNull() && !recognizer->Recognize(strokes, &result, 0, 1))
            result.Release();
    }
    if (!result.IsNull())
    {
        std::vector<YDKPtr<YOMObject>> shapes;
        YDKPtr<YOSEnumeration> each;
        if (result->CreateEnumeration(&each) && !each.IsNull())
            while (each->HasMore())
            {
                YOSInterface* item = nullptr; // lent by the list
                if (!each->GetNext(&item))
                    break;
                YDKPtr<YOMObject> shape = YOMAs<YOMObject>(item);
                if (!shape.IsNull())
                    shapes.push_back(shape);
            }
        // An undone recognition is no longer redoable once a new one comes.
        m_recognitionResults.resize(m_nRecognitionCount);
        // A result without usable shapes is stored as well, so it takes a place of its own in undo
        // and redo. With two results and a count of 1, the resize drops index 1, the new result
        // goes there and the count becomes 2.
        m_recognitionResults.push_back(std::move(shapes));
        ++m_nRecognitionCount;
    }
    AddRecognizedShapes();
    document->EndChangeGroup(0);
    UpdateDirtyRect(false);
}

void YSASinglePageWindow::AddRecognizedShapes()
{
    if (m_recognitionResults.empty() || m_nRecognitionCount == 0 || m_container.IsNull())
        return;
    // A copy, so the loop survives a call inside it that clears or resizes m_recognitionResults.
    const std::vector<YDKPtr<YOMObject>> shapes = m_recognitionResults[m_nRecognitionCount - 1];
    uint32_t style = 0, fill = 0;
    YOMEditorToolsManagerImpl* tools = YOMGlobals().editorToolsManager.Get();
    YDKPtr<YOMEditorTools> defaults;
    if (tools != nullptr && tools->GetEditorTools(kShapesDefaultInput, &defaults) && !defaults.IsNull())
    {
        if (!defaults->GetCurrentLineStyle(&style))
            style = 0;
        if (!defaults->GetCurrentFillColor(&fill))
            fill = 0;
    }
    YDKPtr<YOMObject> layer(m_container);
    for (const YDKPtr<YOMObject>& shape : shapes)
    {
        // The look is set before the parent test, so a shape that stays elsewhere takes on the
        // current line style and fill as well.
        shape->SetLineStyle(style);
        shape->SetFillColor(fill);
        // A shape still elsewhere (moved by the user) stays where it is.
        YDKPtr<YOMObject> parent;
        if (shape->GetParent(&parent) && !parent.IsNull())
            continue;
        layer->AppendChild(shape);
        AddDirtyRect(shape->GetBoundsAt(nullptr));
    }
}

void YSASinglePageWindow::ClearRecognitionStrokes()
{
    m_pendingRecognition.clear();
    m_undoneRecognition.clear();
    m_recognitionResults.clear();
    m_nRecognitionCount = 0;
}

// Moves the newest stroke to the undone ones and steps the count back, while the stored results
// stay for redo. The page itself is not touched here.
void YSASinglePageWindow::UndoRecognitionStroke()
{
    if (!m_pendingRecognition.empty())
    {
        m_undoneRecognition.push_back(m_pendingRecognition.back());
        m_pendingRecognition.pop_back();
    }
    if (m_nRecognitionCount != 0)
        --m_nRecognitionCount;
}

void YSASinglePageWindow::RedoRecognitionStroke()
{
    if (!m_undoneRecognition.empty())
    {
        m_pendingRecognition.push_back(m_undoneRecognition.back());
        m_undoneRecognition.pop_back();
    }
    // The count is used as an index plus one, so it must not pass the number of stored results.
    if (m_nRecognitionCount < m_recognitionResults.size())
        ++m_nRecognitionCount;
}

// A notice from tools that carry the recognition bit starts a new group; ShapesToolChanged handles
// the tools without it.
void YSASinglePageWindow::OnEditorToolNotify(YOMEditorTools* tools)
{
    if (tools != nullptr && (tools->GetTool(nullptr) & kShapesRecognitionBit) != 0)
        ClearRecognitionStrokes();
}

void YSASinglePageWindow::ShapesToolChanged(YOMEditorTools* tools)
{
    // Another tool ends the group: the next stroke no longer replaces the
    // shapes drawn so far.
    if (tools != nullptr && (tools->GetTool(nullptr) & kShapesRecognitionBit) == 0)
        ClearRecognitionStrokes();
}
