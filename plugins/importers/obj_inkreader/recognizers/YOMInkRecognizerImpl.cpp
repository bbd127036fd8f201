/*
 * Reads handwriting strokes through the recognition engine and returns them as one text object in
 * a list. Recognize filters the input, loads the engine on first use, measures the strokes with
 * AnalyzeStrokes, lets _Read produce a UTF-8 label and builds the text from both. The engine, its
 * character set and its language resources stay loaded between calls and are shared state under
 * m_recognizeLock. The engine library must be bound before a recognition can load anything, and
 * UnloadResources must run while it is still bound.
 */
#include "YOMInkRecognizerImpl.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "YDKFacilities.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOMInkEngine.h"
#include "YOMInkPlacement.h"
#include "YOSResource.h"
#include "YOSObject.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMInteraction.h"

YOMInkRecognizerImpl::YOMInkRecognizerImpl(YOMObjectFactory* factory, YOSResource* archive)
    : YOMRecognizerBase(kId, YOM_RECOGNIZER_HANDWRITING, L"Handwriting Recognizer", factory), m_pArchive(archive)
{
    if (m_pArchive != nullptr)
        m_pArchive->Retain();
}

YOMInkRecognizerImpl::~YOMInkRecognizerImpl()
{
    UnloadResources();
    if (m_pArchive != nullptr)
        m_pArchive->Release();
}

// Waits for a running recognition to finish before it frees the engine. A later Recognize would
// load everything again, unless an earlier load had failed.
void YOMInkRecognizerImpl::UnloadResources()
{
    std::lock_guard<std::mutex> hold(m_recognizeLock);
    _Release();
}

// The caller holds m_recognizeLock; taking it here would deadlock, since _LoadResources calls this
// with the lock already held. The objects go before the engine because releasing them needs it. A
// half-finished load is handled too, and the members are reset so that a second call finds nothing
// left to free.
void YOMInkRecognizerImpl::_Release()
{
    ReleaseEngineObject(m_pEngine, m_pCharset);
    m_pCharset = nullptr;
    while (!m_languageResources.empty())
    {
        ReleaseEngineObject(m_pEngine, m_languageResources.back());
        m_languageResources.pop_back();
    }
    if (m_pEngine != nullptr && g_oEngine.voDestroyEngine != nullptr)
        g_oEngine.voDestroyEngine(m_pEngine);
    m_pEngine = nullptr;
    m_bLoaded = false;
}

// Called with m_recognizeLock held. A missing voCreateEngine is not recorded as a failed load, so
// a call made after the engine is bound can still succeed.
bool YOMInkRecognizerImpl::_LoadResources()
{
    if (m_bLoaded)
        return true;
    // One failure is enough: every retry would make a new engine.
    if (m_bLoadFailed || g_oEngine.voCreateEngine == nullptr)
        return false;
    YOSResource* archive = m_pArchive != nullptr ? m_pArchive : g_oResource.Get();
    m_pEngine = g_oEngine.voCreateEngine(voNumbers::kEngineVersion);
    if (m_pEngine != nullptr)
        m_pCharset = LoadEngineObject(archive, m_pEngine, L"UTF-8.charset");
    if (m_pEngine == nullptr || m_pCharset == nullptr)
        YDK_LOG(YOS_LOG_ERROR, this, L"Error loading the recognition engine or its character set");
    // The language resources come last, as they are loaded into the engine just created. If any
    // part fails, all that was loaded is released again.
    m_bLoaded = m_pEngine != nullptr && m_pCharset != nullptr && _LoadLanguageResources();
    if (!m_bLoaded)
    {
        _Release();
        m_bLoadFailed = true;
    }
    return m_bLoaded;
}

// Loads the entries named by STR_LOCALE_RESOURCE_1, STR_LOCALE_RESOURCE_2 and so on until a name
// is missing or empty. The numbers must have no gap: with 1, 2 and 4 defined, only 1 and 2 are
// loaded. At least one entry is required, and one that does not load fails the whole call.
bool YOMInkRecognizerImpl::_LoadLanguageResources()
{
    YOSResource* archive = m_pArchive != nullptr ? m_pArchive : g_oResource.Get();
    YDKPtr<YOSStringTable> table;
    if (m_pArchive != nullptr)
    {
        YDKPtr<YOSResourceProperty> property;
        if (m_pArchive->GetProperty(L"STRINGTABLE", &property) && !property.IsNull())
            property->QueryInterface(IID_YOSStringTable, table.Receive());
    }
    for (int n = 1;; ++n)
    {
        wchar_t key[64];
        std::swprintf(key, 64, L"STR_LOCALE_RESOURCE_%d", n);
        const wchar_t* entry = m_pArchive != nullptr ? (table.IsNull() ? nullptr : table->GetString(key))
                                                     : YDKGetModuleString(key);
        if (entry == nullptr || *entry == 0)
        {
            if (!m_languageResources.empty())
                return true;
            YDK_LOG(YOS_LOG_ERROR, this, L"No recognition language resources found!");
            return false;
        }
        voReference resource = LoadEngineObject(archive, m_pEngine, entry);
        if (resource == nullptr)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Error loading recognition resource: %ls", entry);
            return false;
        }
        // Stored at once, so that _Release frees it if a later entry fails.
        m_languageResources.push_back(resource);
    }
}

// Dereferences each pointer unchecked, so the list must hold no nulls; Objects leaves them out.
void YOMInkRecognizerImpl::CollectStrokes(const std::vector<YDKPtr<YOMObject>>& objects, YOM_STROKE_SET* set)
{
    set->strokes.clear();
    for (const YDKPtr<YOMObject>& object : objects)
        if (object->GetType() == YOM_OBJECT_STROKE)
            set->strokes.push_back(object);
}

void YOMInkRecognizerImpl::AnalyzeStrokes(YOM_STROKE_SET* set)
{
    set->left = set->top = set->right = set->bottom = 0.0f;
    set->typicalHeight = 0.0f;
    set->dominantColor = 0xFF000000u;
    if (set->strokes.empty())
        return;
    // Colours in the order of their bytes in memory, lowest byte first.
    std::map<uint32_t, uint32_t> colors;
    std::vector<float> heights;
    float sum = 0.0f;
    for (size_t i = 0; i < set->strokes.size(); ++i)
    {
        float left = 0, top = 0, right = 0, bottom = 0;
        set->strokes[i]->GetBounds(&left, &top, &right, &bottom, nullptr);
        // Normalized so that reversed corners cannot give a negative height.
        YOSRECT box = YDKNormalizeRect(left, top, right, bottom);
        // The first box is taken as it is; a union with the initial zeros would stretch the bounds
        // to the page origin.
        if (i == 0)
        {
            set->left = box.left;
            set->top = box.top;
            set->right = box.right;
            set->bottom = box.bottom;
        }
        else
        {
            const YOSRECT all = YDKUnionRect(set->left, set->top, set->right, set->bottom, box.left, box.top,
                                             box.right, box.bottom);
            set->left = all.left;
            set->top = all.top;
            set->right = all.right;
            set->bottom = all.bottom;
        }
        heights.push_back(box.bottom - box.top);
        sum += box.bottom - box.top;
        ++colors[__builtin_bswap32(set->strokes[i]->GetLineColor())];
    }
    // The typical height is the average of the strokes taller than the mean, so small marks do not
    // pull it down. Heights 10, 10 and 40 have the mean 20, only 40 lies above it, and the result
    // is 40. When all heights are equal none is taller, and the mean itself is used.
    const float mean = sum / static_cast<float>(heights.size());
    float tallSum = 0.0f;
    size_t tall = 0;
    for (float height : heights)
        if (height > mean)
        {
            tallSum += height;
            ++tall;
        }
    set->typicalHeight = tall != 0 ? std::max(mean, tallSum / static_cast<float>(tall)) : mean;
    uint32_t best = 0;
    // On a tie the first colour in map order wins, because only a higher count replaces it. With
    // one stroke each of 0xFF0000FF and 0xFFFF0000, the second has the smaller key, 0x0000FFFF,
    // and is chosen. The key is swapped back before it is stored.
    for (const auto& color : colors)
        if (color.second > best)
        {
            best = color.second;
            set->dominantColor = __builtin_bswap32(color.first);
        }
}

// Needs loaded resources and m_recognizeLock held. It builds a recognition object and an ink input
// for this call alone, runs the engine and takes the text of the first candidate. Later steps run
// only if the earlier ones gave something, and label is meant for use only when the answer is
// true.
bool YOMInkRecognizerImpl::_Read(const YOM_STROKE_SET& set, std::string* label)
{
    voEngine engine = m_pEngine;
    voReference recognition = g_oEngine.voCreateObject(engine, voNumbers::kHandwriting);
    if (recognition == nullptr)
        return false;
    const int32_t mode = 1;
    g_oEngine.voSetProperty(engine, recognition, voNumbers::kHandwritingMode, &mode, sizeof(mode));
    voAttachFn attach = EngineMember<voAttachFn>(engine, voNumbers::kAttach, 0);
    for (voReference resource : m_languageResources)
        if (attach == nullptr || !EngineTrue(attach(engine, recognition, resource)))
            break;
    voReference input = g_oEngine.voCreateObject(engine, voNumbers::kInkInput);
    voReference result = nullptr, iterator = nullptr;
    bool read = false;
    if (input != nullptr)
    {
        voAddStrokeFn add = EngineMember<voAddStrokeFn>(engine, voNumbers::kInk, 9);
        bool added = add != nullptr;
        std::vector<float> x, y;
        // Strokes without the ink interface or without points are skipped and do not fail the
        // reading; a stroke the engine refuses ends the loop and prevents the run.
        for (size_t i = 0; added && i < set.strokes.size(); ++i)
        {
            YDKPtr<YOMInkStroke> stroke;
            if (!set.strokes[i]->QueryInterface(IID_YOMInkStroke, stroke.Receive()) || stroke.IsNull())
                continue;
            GetPlacedPoints(set.strokes[i], &x, &y);
            if (x.empty())
                continue;
            // Each coordinate has its own packed array, hence a stride of one float for both.
            added = EngineTrue(add(engine, input, x.data(), sizeof(float), y.data(), sizeof(float), x.size()));
        }
        voPairFn give = EngineMember<voPairFn>(engine, voNumbers::kInputTarget, 1);
        voRunFn run = EngineMember<voRunFn>(engine, voNumbers::kRunnable, 0);
        voGetFn getResult = EngineMember<voGetFn>(engine, voNumbers::kRecognitionResult, 0);
        voGetFn getCandidates = EngineMember<voGetFn>(engine, voNumbers::kCandidates, 1);
        voTestFn atEnd = EngineMember<voTestFn>(engine, voNumbers::kIterator, 0);
        voLabelFn candidateLabel = EngineMember<voLabelFn>(engine, voNumbers::kCandidateLabel, 2);
        // The conditions are evaluated left to right, which gives the engine its input before the
        // run and asks for a result only after a successful run.
        if (added && give != nullptr && EngineTrue(give(engine, recognition, input)) && run != nullptr &&
            EngineTrue(run(engine, recognition, nullptr, nullptr)) && getResult != nullptr)
            result = getResult(engine, recognition);
        if (result != nullptr && getCandidates != nullptr)
            iterator = getCandidates(engine, result);
        // An iterator already at its end has no candidate to read.
        if (iterator != nullptr && atEnd != nullptr && !EngineTrue(atEnd(engine, iterator)))
            read = ReadEngineText(engine, candidateLabel, iterator, m_pCharset, label);
    }
    // Reached whichever step failed after the recognition object was made, so an early return
    // above would leak engine objects.
    ReleaseEngineObject(engine, iterator);
    ReleaseEngineObject(engine, result);
    ReleaseEngineObject(engine, input);
    ReleaseEngineObject(engine, recognition);
    return read;
}

// The answer depends on what the list holds: no objects, or strokes that all lack points, give
// success with an empty list; objects without a single stroke among them give failure. On failure
// *out stays null, as it is set only at the end.
YOSBOOL YOMInkRecognizerImpl::Recognize(YOSList* strokes, YOSList** out, uint32_t, uint32_t)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const std::vector<YDKPtr<YOMObject>> objects = Objects(strokes);
    YOM_STROKE_SET set{};
    CollectStrokes(objects, &set);
    bool anyPoints = false;
    for (const YDKPtr<YOMObject>& stroke : set.strokes)
        anyPoints = anyPoints || stroke->GetPointCount() != 0;
    // Nothing to read: an empty answer, not a failure.
    if (objects.empty() || (!set.strokes.empty() && !anyPoints))
    {
        YDKPtr<YOSList> empty = NewList();
        *out = empty.Detach();
        return *out != nullptr ? 1 : 0;
    }
    if (set.strokes.empty())
        return 0;
    // Held to the end, so loading and reading are one step for other threads. The work above uses
    // only local data and needs no lock.
    std::lock_guard<std::mutex> hold(m_recognizeLock);
    if (!_LoadResources())
        return 0;
    AnalyzeStrokes(&set);
    std::string label;
    if (!_Read(set, &label))
        return 0;
    const std::wstring text = YDKFromUTF8(label.c_str());
    YDKPtr<YOSString> rich;
    // The font size follows the strokes: a typical height of 40 gives 32.
    if (!g_oGraphicsFactory.IsNull())
        g_oGraphicsFactory->ConvertRichText(text.c_str(), YDKGetDefaultFontName().GetBuffer(),
                                            0.8f * set.typicalHeight, set.dominantColor, 0, 0, &rich);
    YDKPtr<YOMObject> object;
    if (m_pFactory != nullptr)
        m_pFactory->CreateText(nullptr, set.left, set.top, set.right, set.bottom, 1.0f, set.dominantColor, 0,
                               YOM_COLOR_NONE, 255, rich.IsNull() ? L"" : rich->GetBuffer(), &object);
    YDKPtr<YOSList> list = NewList();
    if (list.IsNull())
        return 0;
    if (!object.IsNull())
        list->AddTail(object);
    *out = list.Detach();
    return 1;
}
