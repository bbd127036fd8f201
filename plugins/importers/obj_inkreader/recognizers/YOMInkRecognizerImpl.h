// The handwriting recognizer "Handwriting Recognizer" (id 1, kind 0): the
// strokes of a list become one text object that the engine read from them,
// over the strokes' box, in the default font at 0.8 times their typical
// height and in their most frequent colour. The engine and its language
// resources are loaded at the first recognition; a load that fails is
// undone and not tried again.
#pragma once

#include <vector>

#include "YOMInkEngineTypes.h"
#include "YOMRecognizerBase.h"

class YOSResource;

// What a recognition learns of its strokes.
struct YOM_STROKE_SET
{
    std::vector<YDKPtr<YOMObject>> strokes;
    float left, top, right, bottom;
    float typicalHeight;
    uint32_t dominantColor;
};

class YOMInkRecognizerImpl final : public YOMRecognizerBase
{
public:
    static constexpr int32_t kId = 1;

    // The archive (held) gives the engine's data entries and the string
    // table the language resources' names; null: the module's.
    YOMInkRecognizerImpl(YOMObjectFactory* factory, YOSResource* archive = nullptr);
    ~YOMInkRecognizerImpl() override;

    YOSBOOL Recognize(YOSList* strokes, YOSList** out, uint32_t flags, uint32_t options) override;

    // At module shutdown: the engine objects and the engine.
    void UnloadResources();

    // Strokes of type 0x40 in list order; groups are not looked into.
    static void CollectStrokes(const std::vector<YDKPtr<YOMObject>>& objects, YOM_STROKE_SET* set);
    // Bounds, typical height and dominant colour of a non-empty set.
    static void AnalyzeStrokes(YOM_STROKE_SET* set);

private:
    bool _LoadResources();
    bool _LoadLanguageResources();
    void _Release();
    // The engine's reading of the strokes; false when a step fails.
    bool _Read(const YOM_STROKE_SET& set, std::string* label);

    YOSResource* m_pArchive = nullptr; // held, or null for the module's
    bool m_bLoaded = false;
    bool m_bLoadFailed = false;
    voEngine m_pEngine = nullptr;
    std::vector<voReference> m_languageResources; // in loading order
    voReference m_pCharset = nullptr;
};
