/*
 * Drives a recognition engine through looked-up function pointers and turns its answers into
 * drawing objects. Recognize takes the lock, builds the engine on first need, feeds new strokes to
 * one lasting document, runs the segmenter and then the recognizer, and walks the result from
 * segments to candidates to primitives. The engine, its objects and the record of fed strokes
 * belong together, so _Release resets them as one. An answer that contradicts itself travels up as
 * a return value or a flag until Recognize drops everything made from it.
 */
#include "YOMShapeRecognizerImpl.h"

#include <cmath>
#include <cstring>

#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YOMInkEngine.h"
#include "YOMInkPlacement.h"
#include "YOSResource.h"

namespace
{
// Far more than any drawing makes; an answer above is a lie.
constexpr int32_t kMaxCandidates = 256;
// Caps the primitives of one candidate, so a huge count cannot keep the loop in _ShapeCandidate
// running.
constexpr int32_t kMaxPrimitives = 4096;
constexpr int32_t kMaxModels = 4096;
// The number of points an open arc is drawn with, whatever its size or sweep.
constexpr uint32_t kArcPoints = 360;
// The divisor the stored files expect, not the exact pi.
constexpr float kDegreesPerRadianDivisor = 3.14159f;
constexpr float kFullTurn = 6.28318f;

// Compared with the engine's labels as whole strings, so a label that differs in case or spacing
// stays switched on.
const char* const kArrowModels[] = {"polyline arrow", "polyline double arrow", "curved arrow",
                                    "curved double arrow"};

// NaN fails every ordered comparison, so range checks alone would let it through; callers test
// this first.
bool Finite(float value)
{
    return std::isfinite(value);
}

// A new character set object for labels.
voReference NewCharset(voEngine engine)
{
    static const char kName[] = "UTF-8";
    return g_oEngine.voCreateObjectEx(engine, voNumbers::kCharset, kName, 4);
}
} // namespace

// Takes a reference on the archive, if one is given, and the destructor gives it back. The engine
// itself is not built here but at the first Recognize that has points to read.
YOMShapeRecognizerImpl::YOMShapeRecognizerImpl(YOMObjectFactory* factory, YOSResource* archive)
    : YOMRecognizerBase(kId, YOM_RECOGNIZER_SHAPE, L"Shape Recognizer", factory), m_pArchive(archive)
{
    if (m_pArchive != nullptr)
        m_pArchive->Retain();
}

YOMShapeRecognizerImpl::~YOMShapeRecognizerImpl()
{
    // The engine objects go first, while the archive reference is still held.
    UnloadResources();
    if (m_pArchive != nullptr)
        m_pArchive->Release();
}

// Waits for a running Recognize, since both take the same lock. A later Recognize builds the
// engine again, unless an earlier preparation has failed.
void YOMShapeRecognizerImpl::UnloadResources()
{
    std::lock_guard<std::mutex> hold(m_recognizeLock);
    _Release();
}

// Takes no lock itself: the callers already hold m_recognizeLock, and locking a std::mutex twice
// in one thread is not allowed. It also tidies up after a half-finished preparation, when some of
// the members are still null.
void YOMShapeRecognizerImpl::_Release()
{
    // The objects are released through the engine that made them, so this must come before the
    // engine is destroyed.
    ReleaseEngineObject(m_pEngine, m_pSegmenter);
    ReleaseEngineObject(m_pEngine, m_pRecognizer);
    ReleaseEngineObject(m_pEngine, m_pDocument);
    m_pSegmenter = m_pRecognizer = m_pDocument = nullptr;
    if (m_pEngine != nullptr && g_oEngine.voDestroyEngine != nullptr)
        g_oEngine.voDestroyEngine(m_pEngine);
    m_pEngine = nullptr;
    m_bPrepared = false;
    // A new document starts empty. Ids left here would make Recognize believe those strokes were
    // already fed and skip them.
    m_fedIds.clear();
    m_nFedPoints = 0;
}

// Goes through the models of the loaded knowledge and switches the listed arrows off on the
// segmenter, matching them by label. It needs m_pSegmenter, so it runs after the objects are
// created and the knowledge attached. False makes the whole preparation fail.
bool YOMShapeRecognizerImpl::_SwitchArrowModelsOff(voReference knowledge)
{
    voEngine engine = m_pEngine;
    voCountFn count = EngineMember<voCountFn>(engine, voNumbers::kKnowledgeModels, 0);
    voAtFn at = EngineMember<voAtFn>(engine, voNumbers::kKnowledgeModels, 1);
    voLabelFn label = EngineMember<voLabelFn>(engine, voNumbers::kModelLabel, 0);
    voSwitchModelFn off = EngineMember<voSwitchModelFn>(engine, voNumbers::kModelSwitch, 3);
    if (count == nullptr || at == nullptr || label == nullptr || off == nullptr)
        return false;
    const int32_t models = count(engine, knowledge);
    // A negative count is an error answer and a count above the cap is not believed; both stop
    // before the first model is fetched.
    if (models < 0 || models > kMaxModels)
        return false;
    for (int32_t i = 0; i < models; ++i)
    {
        voReference model = at(engine, knowledge, i);
        if (model == nullptr)
            return false;
        voReference charset = NewCharset(engine);
        std::string text;
        // Without a charset object the label is not asked for, and the model counts as unread.
        const bool read = charset != nullptr && ReadEngineText(engine, label, model, charset, &text);
        if (read)
            for (const char* arrow : kArrowModels)
                if (text == arrow)
                    off(engine, m_pSegmenter, model, 0);
        // Both references are given back before the result is looked at, so the early return below
        // leaks neither.
        ReleaseEngineObject(engine, charset);
        ReleaseEngineObject(engine, model);
        // A model without a label cannot be set up as asked.
        if (!read)
            return false;
    }
    return true;
}

// Builds everything or nothing: each step runs only if the ones before it succeeded, and a failure
// at any point ends in the same cleanup. Call it with m_recognizeLock held.
bool YOMShapeRecognizerImpl::_InitializeEngine()
{
    if (m_bPrepared)
        return true;
    // A failed preparation is remembered for the life of this object, so later calls do not load
    // the resource again and again. _Release leaves this flag as it is.
    if (m_bPrepareFailed || g_oEngine.voCreateEngine == nullptr)
        return false;
    m_pEngine = g_oEngine.voCreateEngine(voNumbers::kEngineVersion);
    bool ready = m_pEngine != nullptr;
    voReference knowledge = nullptr;
    if (ready)
    {
        m_pSegmenter = g_oEngine.voCreateObject(m_pEngine, voNumbers::kShapeSegmenter);
        m_pRecognizer = g_oEngine.voCreateObject(m_pEngine, voNumbers::kShapeRecognizer);
        ready = m_pSegmenter != nullptr && m_pRecognizer != nullptr;
    }
    if (ready)
    {
        // An archive given to the constructor wins over the global resource.
        knowledge = LoadEngineObject(m_pArchive != nullptr ? m_pArchive : g_oResource.Get(), m_pEngine,
                                     L"shape.res");
        voAttachFn attach = EngineMember<voAttachFn>(m_pEngine, voNumbers::kAttach, 0);
        // Both processors need the same knowledge, and the && chain stops at the first one that
        // refuses it.
        ready = knowledge != nullptr && attach != nullptr &&
                EngineTrue(attach(m_pEngine, m_pSegmenter, knowledge)) &&
                EngineTrue(attach(m_pEngine, m_pRecognizer, knowledge));
    }
    if (ready)
    {
        const float threshold = 0.1f;
        const int32_t mode = 0;
        // The 4 is the byte size of the value pointed to, a float here and an int32_t in the next
        // call. The results are not checked, so a refused property does not fail the preparation.
        g_oEngine.voSetProperty(m_pEngine, m_pRecognizer, voNumbers::kRejectionThreshold, &threshold, 4);
        g_oEngine.voSetProperty(m_pEngine, m_pSegmenter, voNumbers::kSegmenterMode, &mode, 4);
        m_pDocument = g_oEngine.voCreateObject(m_pEngine, voNumbers::kShapeDocument);
        ready = m_pDocument != nullptr && _SwitchArrowModelsOff(knowledge);
    }
    // The local reference is given back on success and on failure alike, before _Release can
    // destroy the engine it belongs to.
    ReleaseEngineObject(m_pEngine, knowledge);
    if (!ready)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"The shape recognition engine could not be prepared");
        _Release();
        m_bPrepareFailed = true;
        return false;
    }
    m_bPrepared = true;
    return true;
}

// Reads the label of the model behind a candidate. False means that there was no model or no
// readable text; the label is emptied first, so no older text remains in it.
bool YOMShapeRecognizerImpl::_ModelLabel(voReference candidate, std::string* label)
{
    label->clear();
    voGetFn model = EngineMember<voGetFn>(m_pEngine, voNumbers::kCandidate, 0);
    voLabelFn read = EngineMember<voLabelFn>(m_pEngine, voNumbers::kModelLabel, 0);
    voReference found = model != nullptr ? model(m_pEngine, candidate) : nullptr;
    if (found == nullptr)
        return false;
    voReference charset = NewCharset(m_pEngine);
    const bool ok = charset != nullptr && ReadEngineText(m_pEngine, read, found, charset, label);
    ReleaseEngineObject(m_pEngine, charset);
    ReleaseEngineObject(m_pEngine, found);
    return ok;
}

// Decorated lines and arcs become objects one by one inside the loop, while plain lines are
// gathered in a chain and turned into a single object after it. On -2 some objects may already be
// in made; Recognize throws them away.
int YOMShapeRecognizerImpl::_ShapeCandidate(voReference candidate, const LineStyle& line,
                                            std::vector<YDKPtr<YOMObject>>* made)
{
    voEngine engine = m_pEngine;
    voCountFn count = EngineMember<voCountFn>(engine, voNumbers::kCandidate, 3);
    voAtFn at = EngineMember<voAtFn>(engine, voNumbers::kCandidate, 4);
    if (count == nullptr || at == nullptr)
        return -2;
    const int32_t primitives = count(engine, candidate);
    if (primitives < 0 || primitives > kMaxPrimitives)
        return -2;
    std::vector<YOSPOINT> chain;
    bool lastIsLine = false, handled = false;
    voLinePrimitive single{};
    int lines = 0;
    for (int32_t i = 0; i < primitives; ++i)
    {
        voReference primitive = at(engine, candidate, i);
        if (primitive == nullptr)
            return -2;
        const uint32_t type = g_oEngine.voGetType(engine, primitive);
        // Reset for each primitive, so after the loop it tells whether the last one was a plain
        // line that could be read. Only then does the chain become an object.
        lastIsLine = false;
        YDKPtr<YOMObject> object;
        if (type == voNumbers::kDecoratedLinePrimitive)
        {
            voDecoratedLinePrimitive record{};
            voRecordFn read = EngineMember<voRecordFn>(engine, voNumbers::kDecoratedLineRecord, 0);
            if (read != nullptr && EngineTrue(read(engine, primitive, &record)))
            {
                // Builds a bit mask, 1 for the first end and 2 for the second: a line with both
                // decorations equal to 1 gets 3. Other decoration values set no bit.
                const uint32_t ends = (record.firstDecoration == 1 ? 1u : 0u) |
                                      (record.secondDecoration == 1 ? 2u : 0u);
                m_pFactory->CreateLine(nullptr, record.x1, record.y1, record.x2, record.y2, line.width, line.color,
                                       line.style, ends, line.alpha, &object);
            }
            // Set even when the record could not be read: the type was known, so the caller does
            // not move on to another candidate.
            handled = true;
        }
        else if (type == voNumbers::kArcPrimitive)
        {
            std::string label;
            voArcPrimitive arc{};
            voRecordFn read = EngineMember<voRecordFn>(engine, voNumbers::kArcRecord, 0);
            // The arc record does not name its shape, so the label decides between a closed
            // ellipse and an open arc.
            if (!_ModelLabel(candidate, &label))
            {
                // This return skips the release at the end of the loop, so the primitive is given
                // back here.
                ReleaseEngineObject(engine, primitive);
                return -2;
            }
            if (read != nullptr && EngineTrue(read(engine, primitive, &arc)))
            {
                // The box is that of the unturned ellipse, and the turn is passed separately in
                // degrees. Centre (100, 50) with radii 40 and 20 gives the box from (60, 30) to
                // (140, 70).
                if (label == "circle" || label == "ellipse")
                    m_pFactory->CreateEllipse(nullptr, arc.centerX - arc.maxRadius, arc.centerY - arc.minRadius,
                                              arc.centerX + arc.maxRadius, arc.centerY + arc.minRadius,
                                              arc.orientation * 180.0f / kDegreesPerRadianDivisor, line.width,
                                              line.color, line.style, line.fill, line.alpha, &object);
                else
                {
                    // Makes the sign of the sweep follow the direction when the angles pass zero.
                    // Direction 0 from 5.5 to 0.5 gives -5, corrected to about 1.28; another
                    // direction from 1 to 2 gives 1, corrected to about -5.28.
                    float sweep = arc.endAngle - arc.startAngle;
                    if (arc.direction != 0 && sweep > 0)
                        sweep -= kFullTurn;
                    else if (arc.direction == 0 && sweep < 0)
                        sweep += kFullTurn;
                    // Point k lies at startAngle plus k steps, with k from 0 to 359.
                    const float step = sweep / static_cast<float>(kArcPoints);
                    std::vector<YOSPOINT> points(kArcPoints);
                    // The sine and cosine of the ellipse's own turn, applied to each point around
                    // the centre.
                    const double c = std::cos(arc.orientation), s = std::sin(arc.orientation);
                    // Each point turns the previous one by the step: two
                    // sines for the whole arc, exact to far below a pixel.
                    const double stepCos = std::cos(static_cast<double>(step));
                    const double stepSin = std::sin(static_cast<double>(step));
                    double ca = std::cos(static_cast<double>(arc.startAngle));
                    double sa = std::sin(static_cast<double>(arc.startAngle));
                    for (uint32_t k = 0; k < kArcPoints; ++k)
                    {
                        points[k].x = static_cast<float>(arc.centerX + arc.maxRadius * ca * c - arc.minRadius * sa * s);
                        points[k].y = static_cast<float>(arc.centerY + arc.maxRadius * ca * s + arc.minRadius * sa * c);
                        // The angle sum formulas. The new cosine waits in next because the sine on
                        // the following line still needs the old one.
                        const double next = ca * stepCos - sa * stepSin;
                        sa = sa * stepCos + ca * stepSin;
                        ca = next;
                    }
                    YOSPOINT min{}, max{};
                    GetPointsBounds(kArcPoints, points.data(), &min, &max);
                    // A stroke gets 0 and YOM_COLOR_NONE where the ellipse gets the line style and
                    // fill, so an open arc is never filled.
                    m_pFactory->CreateStroke(nullptr, min.x, min.y, max.x, max.y, 0.0f, points.data(), kArcPoints,
                                             line.width, line.color, 0, YOM_COLOR_NONE, line.alpha, &object);
                }
            }
            handled = true;
        }
        else if (type == voNumbers::kLinePrimitive)
        {
            voLinePrimitive record{};
            voRecordFn read = EngineMember<voRecordFn>(engine, voNumbers::kLineRecord, 0);
            if (read != nullptr && EngineTrue(read(engine, primitive, &record)))
            {
                // The first line gives both of its ends, a later one only its second end. This
                // takes it that each line starts where the previous one stopped; the start of a
                // later line is not looked at.
                if (lines == 0)
                {
                    single = record;
                    chain.push_back(YOSPOINT{record.x1, record.y1});
                    chain.push_back(YOSPOINT{record.x2, record.y2});
                }
                else
                {
                    const YOSPOINT next{record.x2, record.y2};
                    bool known = false;
                    for (const YOSPOINT& point : chain)
                        known = known || YDKPointsEqual(point, next);
                    // A point already in the chain is left out, which is how a closing line shows
                    // itself: it adds no new point.
                    if (!known)
                        chain.push_back(next);
                }
                ++lines;
                lastIsLine = true;
            }
            handled = true;
        }
        ReleaseEngineObject(engine, primitive);
        if (!object.IsNull())
            made->push_back(object);
    }
    // A lone line keeps its style and becomes a line object without end decorations, not a chain
    // of two points.
    if (primitives == 1 && lastIsLine)
    {
        YDKPtr<YOMObject> object;
        m_pFactory->CreateLine(nullptr, single.x1, single.y1, single.x2, single.y2, line.width, line.color,
                               line.style, 0, line.alpha, &object);
        if (!object.IsNull())
            made->push_back(object);
    }
    else if (lastIsLine && chain.size() >= 2)
    {
        YOSPOINT min{}, max{};
        GetPointsBounds(static_cast<uint32_t>(chain.size()), chain.data(), &min, &max);
        YDKPtr<YOMObject> object;
        // As many points as lines means a closed shape. A triangle A-B, B-C, C-A leaves three
        // points for three lines and becomes a polygon; A-B, B-C leaves three points for two lines
        // and becomes an open stroke.
        if (chain.size() == static_cast<size_t>(primitives))
            m_pFactory->CreatePolygon(nullptr, min.x, min.y, max.x, max.y, 0.0f, chain.data(),
                                      static_cast<uint32_t>(chain.size()), line.width, line.color, line.style,
                                      line.fill, line.alpha, &object);
        else
            m_pFactory->CreateStroke(nullptr, min.x, min.y, max.x, max.y, 0.0f, chain.data(),
                                     static_cast<uint32_t>(chain.size()), line.width, line.color, 0, YOM_COLOR_NONE,
                                     line.alpha, &object);
        if (!object.IsNull())
            made->push_back(object);
    }
    // A candidate with no primitives, or only unknown types, gives -1 and lets the caller try the
    // next one.
    return handled ? 0 : -1;
}

// Copies the part of an input stroke that the engine left as ink. It keeps that stroke's own
// width, colour and alpha, not the common LineStyle. A range that cannot be read makes nothing but
// is not counted as a lie.
void YOMShapeRecognizerImpl::_InkCandidate(voReference segment, const std::vector<YDKPtr<YOMObject>>& strokes,
                                           std::vector<YDKPtr<YOMObject>>* made, bool* lied)
{
    voRangeFn range = EngineMember<voRangeFn>(m_pEngine, voNumbers::kSegment, 1);
    voInkRange ink{};
    if (range == nullptr || !EngineTrue(range(m_pEngine, segment, 0, &ink)))
        return;
    // A range outside the strokes or their points makes nothing.
    if (ink.stroke < 0 || static_cast<size_t>(ink.stroke) >= strokes.size() || !Finite(ink.firstPoint) ||
        !Finite(ink.lastPoint) || ink.firstPoint < 0 || ink.lastPoint < ink.firstPoint || ink.lastPoint > 1e9f)
    {
        *lied = true;
        return;
    }
    YOMObject* stroke = strokes[static_cast<size_t>(ink.stroke)];
    // The checks above must come first: converting a negative, infinite or too large float to
    // uint32_t is undefined. The fraction is cut off, so 2.7 becomes 2.
    const uint32_t first = static_cast<uint32_t>(ink.firstPoint);
    const uint32_t last = static_cast<uint32_t>(ink.lastPoint);
    if (last >= stroke->GetPointCount())
    {
        *lied = true;
        return;
    }
    // The points as the engine saw them, on the page.
    std::vector<float> x, y;
    GetPlacedPoints(stroke, &x, &y);
    // The placed points are a separate list, so the index is checked against its size too.
    if (last >= x.size())
        return;
    std::vector<YOSPOINT> points;
    // The last index is included: 2 to 5 copies four points. As last is not below first, there is
    // at least one.
    for (uint32_t i = first; i <= last; ++i)
        points.push_back(YOSPOINT{x[i], y[i]});
    YOSPOINT min{}, max{};
    GetPointsBounds(static_cast<uint32_t>(points.size()), points.data(), &min, &max);
    YDKPtr<YOMObject> object;
    m_pFactory->CreateStroke(nullptr, min.x, min.y, max.x, max.y, 0.0f, points.data(),
                             static_cast<uint32_t>(points.size()), stroke->GetLineWidth(), stroke->GetLineColor(), 0,
                             YOM_COLOR_NONE, stroke->GetAlpha(), &object);
    if (object.IsNull())
        return;
    // Times are optional. When present, the points are set again together with them, starting at
    // the time of the first copied point.
    if (const uint32_t* times = stroke->GetTimes())
        object->SetPoints(points.data(), static_cast<uint32_t>(points.size()), times + first);
    made->push_back(object);
}

// Takes at most one answer per segment: the candidates are tried in the engine's order until one
// is handled. It stops at the first lie and may leave objects in made, which the caller then
// clears.
bool YOMShapeRecognizerImpl::_ReadSegments(const std::vector<YDKPtr<YOMObject>>& strokes, const LineStyle& line,
                                           std::vector<YDKPtr<YOMObject>>* made)
{
    voEngine engine = m_pEngine;
    voCountFn segmentCount = EngineMember<voCountFn>(engine, voNumbers::kShapeDocumentInterface, 5);
    voAtFn segmentAt = EngineMember<voAtFn>(engine, voNumbers::kShapeDocumentInterface, 6);
    voCountFn candidateCount = EngineMember<voCountFn>(engine, voNumbers::kSegment, 2);
    voAtFn candidateAt = EngineMember<voAtFn>(engine, voNumbers::kSegment, 3);
    if (segmentCount == nullptr || segmentAt == nullptr || candidateCount == nullptr || candidateAt == nullptr)
        return false;
    const int32_t segments = segmentCount(engine, m_pDocument);
    // Each segment covers at least one point of the document.
    if (segments < 0 || static_cast<size_t>(segments) > m_nFedPoints)
        return false;
    bool lied = false;
    for (int32_t s = 0; s < segments && !lied; ++s)
    {
        voReference segment = segmentAt(engine, m_pDocument, s);
        if (segment == nullptr)
            return false;
        const int32_t candidates = candidateCount(engine, segment);
        // With lied set, the candidate loop does not start, but the segment is still released
        // below.
        if (candidates < 0 || candidates > kMaxCandidates)
            lied = true;
        for (int32_t c = 0; c < candidates && !lied; ++c)
        {
            voReference candidate = candidateAt(engine, segment, c);
            if (candidate == nullptr)
            {
                lied = true;
                break;
            }
            const uint32_t type = g_oEngine.voGetType(engine, candidate);
            int handled = -1;
            if (type == voNumbers::kShapeCandidate)
                handled = _ShapeCandidate(candidate, line, made);
            else if (type == voNumbers::kInkCandidate)
            {
                // The range belongs to the segment, not to the candidate, whose type only says
                // that the ink is to be kept.
                _InkCandidate(segment, strokes, made, &lied);
                handled = 0;
            }
            // Released before the result is acted on, so neither way out of the loop leaks it.
            ReleaseEngineObject(engine, candidate);
            if (handled == -2)
                lied = true;
            if (handled != -1)
                break;
        }
        ReleaseEngineObject(engine, segment);
    }
    return !lied;
}

// Returns 0 with a null list only if no list could be made; other failures still hand over a list
// with the objects that passed through. The list is the caller's. With no points in any stroke it
// returns 1 without building an engine.
YOSBOOL YOMShapeRecognizerImpl::Recognize(YOSList* input, YOSList** out, uint32_t, uint32_t)
{
    if (out == nullptr)
        return 0;
    YDKPtr<YOSList> result = NewList();
    *out = nullptr;
    if (result.IsNull())
        return 0;
    std::lock_guard<std::mutex> hold(m_recognizeLock);
    const std::vector<YDKPtr<YOMObject>> objects = Objects(input);
    std::vector<YDKPtr<YOMObject>> strokes;
    bool anyPoints = false;
    for (const YDKPtr<YOMObject>& object : objects)
        if (object->GetType() == YOM_OBJECT_STROKE)
        {
            strokes.push_back(object);
            anyPoints = anyPoints || object->GetPointCount() != 0;
        }
        else
            result->AddTail(object);
    // Nothing to recognise: no engine is needed, and the document forgets
    // the strokes it held.
    if (!anyPoints)
    {
        if (m_bPrepared && !m_fedIds.empty())
        {
            if (voTestFn clear = EngineMember<voTestFn>(m_pEngine, voNumbers::kShapeDocumentInterface, 0))
                clear(m_pEngine, m_pDocument);
            m_fedIds.clear();
            m_nFedPoints = 0;
        }
        *out = result.Detach();
        return 1;
    }
    if (!_InitializeEngine())
    {
        *out = result.Detach();
        return 0;
    }
    voEngine engine = m_pEngine;
    // The document keeps the strokes while the input extends them.
    bool extends = strokes.size() >= m_fedIds.size();
    for (size_t i = 0; extends && i < m_fedIds.size(); ++i)
        extends = strokes[i]->GetId() == m_fedIds[i];
    voTestFn clear = EngineMember<voTestFn>(engine, voNumbers::kShapeDocumentInterface, 0);
    if (!extends)
    {
        if (clear != nullptr)
            clear(engine, m_pDocument);
        m_fedIds.clear();
        m_nFedPoints = 0;
    }
    LineStyle line;
    // At least one stroke exists here, as anyPoints was set by one. Every recognised shape takes
    // its look from the last stroke.
    const YDKPtr<YOMObject>& last = strokes.back();
    line.width = last->GetLineWidth();
    line.color = last->GetLineColor();
    line.style = last->GetLineStyle();
    line.fill = last->GetFillColor();
    line.alpha = last->GetAlpha();
    bool ok = clear != nullptr;
    voAddStrokeFn add = EngineMember<voAddStrokeFn>(engine, voNumbers::kShapeDocumentInterface, 1);
    std::vector<float> x, y;
    // Starts after the strokes already in the document, so the document's stroke numbers match the
    // indices in strokes.
    for (size_t i = m_fedIds.size(); ok && i < strokes.size(); ++i)
    {
        GetPlacedPoints(strokes[i], &x, &y);
        // The stride is given in bytes; x and y are separate, tightly packed arrays.
        ok = add != nullptr && EngineTrue(add(engine, m_pDocument, x.data(), sizeof(float), y.data(), sizeof(float),
                                              x.size()));
        m_fedIds.push_back(strokes[i]->GetId());
        // Counted over the whole document, since _ReadSegments uses it as the upper limit for the
        // number of segments.
        m_nFedPoints += x.size();
        ++m_nFedInAll;
    }
    voProcessFn process = EngineMember<voProcessFn>(engine, voNumbers::kProcessor, 0);
    // The segmenter must run first: the recognizer works on the document it has divided. Both run
    // over the whole document, so shapes of earlier strokes are returned again.
    ok = ok && process != nullptr && EngineTrue(process(engine, m_pSegmenter, m_pDocument, nullptr, nullptr)) &&
         EngineTrue(process(engine, m_pRecognizer, m_pDocument, nullptr, nullptr));
    std::vector<YDKPtr<YOMObject>> made;
    bool truthful = true;
    if (ok)
        truthful = _ReadSegments(strokes, line, &made);
    if (!truthful)
    {
        // What a lying engine described is not trusted, and the document
        // starts again at the next call.
        made.clear();
        // The pointer is not null here: truthful can only turn false when ok was true, and ok
        // requires it.
        clear(engine, m_pDocument);
        m_fedIds.clear();
        m_nFedPoints = 0;
    }
    for (const YDKPtr<YOMObject>& object : made)
        result->AddTail(object);
    const bool any = !result->IsEmpty();
    *out = result.Detach();
    return truthful && any ? 1 : 0;
}
