// The shape recognizer "Shape Recognizer" (id 2, kind 1): objects that are
// not strokes pass through first; the strokes go into the engine's shape
// document, which keeps them while later calls extend the same strokes, and
// what the engine finds in the whole document comes back as lines, polygons,
// ellipses and strokes. Every count, index and range the engine answers is
// checked before it is used: an engine that lies makes the call fail.
#pragma once

#include <vector>

#include "YOMInkEngineTypes.h"
#include "YOMRecognizerBase.h"

class YOSResource;

class YOMShapeRecognizerImpl final : public YOMRecognizerBase
{
public:
    static constexpr int32_t kId = 2;

    YOMShapeRecognizerImpl(YOMObjectFactory* factory, YOSResource* archive = nullptr);
    ~YOMShapeRecognizerImpl() override;

    YOSBOOL Recognize(YOSList* strokes, YOSList** out, uint32_t flags, uint32_t options) override;

    void UnloadResources();
    // How many strokes the last calls fed to the shape document.
    size_t GetFedCount() const { return m_fedIds.size(); }
    uint32_t GetStrokesFedInAll() const { return m_nFedInAll; }

private:
    // Line properties copied onto every new object.
    struct LineStyle
    {
        float width = 1.0f;
        uint32_t color = 0xFF000000u;
        uint32_t style = 0;
        uint32_t fill = 0xFFFFFFFFu;
        uint32_t alpha = 255;
    };

    bool _InitializeEngine();
    void _Release();
    bool _SwitchArrowModelsOff(voReference knowledge);
    // False when the engine answered something that cannot be true.
    bool _ReadSegments(const std::vector<YDKPtr<YOMObject>>& strokes, const LineStyle& line,
                       std::vector<YDKPtr<YOMObject>>* made);
    // -1: not handled, 0: handled, -2: the engine lied.
    int _ShapeCandidate(voReference candidate, const LineStyle& line, std::vector<YDKPtr<YOMObject>>* made);
    void _InkCandidate(voReference segment, const std::vector<YDKPtr<YOMObject>>& strokes,
                       std::vector<YDKPtr<YOMObject>>* made, bool* lied);
    bool _ModelLabel(voReference candidate, std::string* label);

    YOSResource* m_pArchive = nullptr;
    bool m_bPrepared = false;
    bool m_bPrepareFailed = false;
    voEngine m_pEngine = nullptr;
    voReference m_pSegmenter = nullptr;
    voReference m_pRecognizer = nullptr;
    voReference m_pDocument = nullptr;
    std::vector<uint32_t> m_fedIds;
    size_t m_nFedPoints = 0;
    uint32_t m_nFedInAll = 0;
};
