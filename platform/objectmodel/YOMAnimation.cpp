// Animation steps of objects and pages, and their playback. The table is
// part of the document (undoable, saved); playback only changes what the
// node shows, keeping its rest state aside until every kind has ended.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "YDKGlobals.h"
#include "YOMFacetTearOff.h"
#include "YOMFacetsImpl.h"
#include "YOMObjectImpl.h"

// A page's frame calls these for every object: out of line, the small
// structs they pass go through memory and stall the loop.
#define YOM_FRAME_INLINE inline __attribute__((always_inline))

namespace
{
bool SingleKind(uint32_t kind)
{
    return kind != 0 && (kind & (kind - 1)) == 0;
}

bool ValidTimes(float delay, float duration)
{
    return std::isfinite(delay) && std::isfinite(duration) && delay >= 0.0f && duration >= 0.0f;
}

// Playback of a node changed (its runs, rest state or pushed states): the
// page whose layer holds it copies what its frames read again.
void PlayChanged(YOMNode* node)
{
    YOMNode* layer = node->Parent();
    YOMNode* page = layer != nullptr ? layer->Parent() : nullptr;
    if (page == nullptr || page->GetType() != YOM_OBJECT_PAGE)
        return;
    YOMFacets* facets = YOMFacetsIf(page);
    if (facets != nullptr && facets->players)
        facets->players->stale = true;
}

// Steps moved within the table: the runs look for theirs again.
void Rewind(YOMNode* node, YOMFacets& facets)
{
    PlayChanged(node);
    for (YOMAnimationRun& run : facets.running)
    {
        run.cursor = 0;
        run.cursorStart = 0.0;
        run.cached = false;
    }
}

// The document's lock while playback touches a node, so that a snapshot
// never sees half a state.
class DocumentLock
{
public:
    explicit DocumentLock(YOMNode* node) : m_pDocument(node->FindDocument())
    {
        if (m_pDocument != nullptr)
            m_pDocument->Lock();
    }
    ~DocumentLock()
    {
        if (m_pDocument != nullptr)
            m_pDocument->Unlock();
    }
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;
    YOMDocumentImpl* Document() const { return m_pDocument; }

private:
    YOMDocumentImpl* m_pDocument;
};

// The steps and options before and after one edit of the table.
class TableRecord final : public YOMRecord
{
public:
    TableRecord(YOMNode* node, std::vector<YOMAnimationStep> steps, std::map<uint32_t, uint32_t> options)
        : m_node(node), m_before(std::move(steps)), m_optionsBefore(std::move(options))
    {
        const YOMFacets& facets = YOMFacetsOf(node);
        m_after = facets.steps;
        m_optionsAfter = facets.options;
    }
    void Undo() override { _Put(m_before, m_optionsBefore); }
    void Redo() override { _Put(m_after, m_optionsAfter); }

private:
    void _Put(const std::vector<YOMAnimationStep>& steps, const std::map<uint32_t, uint32_t>& options)
    {
        YOMChange change(m_node.Get());
        YOMFacets& facets = YOMFacetsOf(m_node.Get());
        facets.steps = steps;
        facets.options = options;
        Rewind(m_node.Get(), facets);
        change.Cast(YOM_EVENT_CONTENT_CHANGED, m_node.Get());
    }

    YOMHeld m_node;
    std::vector<YOMAnimationStep> m_before, m_after;
    std::map<uint32_t, uint32_t> m_optionsBefore, m_optionsAfter;
};

// One table edit: recorded, cast as content changed. False (nothing
// changed) when the edit refuses or the node is a snapshot.
template <class Edit> YOSBOOL EditTable(YOMNode* node, Edit edit)
{
    if (node->IsReadOnly())
        return 0;
    YOMChange change(node);
    YOMFacets& facets = YOMFacetsOf(node);
    std::vector<YOMAnimationStep> steps = facets.steps;
    std::map<uint32_t, uint32_t> options = facets.options;
    if (!edit(facets))
        return 0;
    Rewind(node, facets);
    change.Push(std::unique_ptr<YOMRecord>(new TableRecord(node, std::move(steps), std::move(options))));
    change.Cast(YOM_EVENT_CONTENT_CHANGED, node);
    return 1;
}

uint32_t NextSetId(const YOMFacets& facets)
{
    uint32_t next = 1;
    for (const YOMAnimationStep& step : facets.steps)
        next = std::max(next, step.step.setId + 1);
    return next;
}

// What the steps of one kind do to the rest state at one time.
struct Pose
{
    float dx, dy;
    float sx, sy;
    int32_t alpha;
    bool ended;
};
constexpr Pose kRestPose{0.0f, 0.0f, 1.0f, 1.0f, -1, false};

float Finite(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Playback moves forward: the search starts at the step last in play, and
// only a time before it (or an edited table) starts it over. The step found
// is kept with what a frame needs of it, its effect's start against the rest
// state included. False after the kind's last step.
// The offset from rest at which a YOM_EFFECT_MOVE_TO step puts the node:
// its centre on the step's point.
void MoveToOffset(const YOMFacets& facets, const YOM_TRANSITION& step, float out[2])
{
    const float cx = (facets.restFirst.x + facets.restSecond.x) / 2;
    const float cy = (facets.restFirst.y + facets.restSecond.y) / 2;
    out[0] = Finite(YOMTransitionFloat(step.parameter), cx) - cx;
    out[1] = Finite(step.value, cy) - cy;
}

bool SeekStep(YOMNode* node, const YOMFacets& facets, YOMAnimationRun& run, float elapsed, const YOSPOINT& restFirst)
{
    PlayChanged(node);
    if (run.cursor > facets.steps.size() || elapsed < run.cursorStart || run.cursor == 0)
    {
        run.cursor = 0;
        run.cursorStart = 0.0;
        run.carried[0] = run.origin[0];
        run.carried[1] = run.origin[1];
    }
    for (size_t i = run.cursor; i < facets.steps.size(); ++i)
    {
        const YOMAnimationStep& entry = facets.steps[i];
        if (entry.kind != run.kind)
            continue;
        const YOM_TRANSITION& step = entry.step;
        const double span = double(step.delay) + step.duration;
        if (elapsed >= run.cursorStart + span)
        {
            run.cursorStart += span;
            if (step.effect == YOM_EFFECT_MOVE_TO)
                MoveToOffset(facets, step, run.carried);
            continue;
        }
        run.cursor = uint32_t(i);
        run.cached = true;
        run.effect = step.effect;
        run.duration = step.duration;
        run.begin = float(run.cursorStart);
        run.end = float(run.cursorStart + span);
        run.moving = float(run.cursorStart + step.delay);
        run.inverse = step.duration > 0.0f ? 1.0f / step.duration : 0.0f;
        const float x = YOMTransitionFloat(step.parameter);
        if (step.effect == YOM_EFFECT_MOTION)
        {
            run.from[0] = Finite(x, restFirst.x) - restFirst.x;
            run.from[1] = Finite(step.value, restFirst.y) - restFirst.y;
        }
        else if (step.effect == YOM_EFFECT_SCALE)
        {
            run.from[0] = Finite(x, 1.0f);
            run.from[1] = Finite(step.value, 1.0f);
        }
        else if (step.effect == YOM_EFFECT_MOVE_TO)
        {
            run.from[0] = run.carried[0];
            run.from[1] = run.carried[1];
            MoveToOffset(facets, step, run.to);
        }
        else
            run.from[0] = float(step.parameter & 0xFF);
        return true;
    }
    run.cursor = uint32_t(facets.steps.size());
    run.cached = false;
    return false;
}

YOM_FRAME_INLINE float Elapsed(const YOMRunFrame& run, float time)
{
    return std::max(0.0f, Finite(time - run.start, 0.0f));
}

// Whether the step found last is the one in play.
YOM_FRAME_INLINE bool InStep(const YOMRunFrame& run, float elapsed)
{
    return run.cached && elapsed >= run.begin && elapsed < run.end;
}

// The pose of the step in play; `kEffect`, when given, is its effect.
template <uint32_t kEffect = 0> YOM_FRAME_INLINE Pose StepPose(const YOMRunFrame& run, float elapsed, uint8_t restAlpha)
{
    Pose pose = kRestPose;
    // The share of the step's change done: 0 during its delay.
    const float local = elapsed - run.moving;
    const float p = local < 0.0f ? 0.0f : (run.duration <= 0.0f ? 1.0f : std::min(1.0f, local * run.inverse));
    switch (kEffect != 0 ? kEffect : run.effect)
    {
    case YOM_EFFECT_MOTION:
        pose.dx = run.from[0] * (1.0f - p);
        pose.dy = run.from[1] * (1.0f - p);
        break;
    case YOM_EFFECT_SCALE:
        pose.sx = run.from[0] + (1.0f - run.from[0]) * p;
        pose.sy = run.from[1] + (1.0f - run.from[1]) * p;
        break;
    case YOM_EFFECT_TRANSPARENCY:
        pose.alpha = int32_t(std::lround(run.from[0] + (float(restAlpha) - run.from[0]) * p));
        break;
    case YOM_EFFECT_MOVE_TO:
        pose.dx = run.from[0] + (run.to[0] - run.from[0]) * p;
        pose.dy = run.from[1] + (run.to[1] - run.from[1]) * p;
        break;
    default:
        break;
    }
    return pose;
}

Pose Evaluate(YOMNode* node, const YOMFacets& facets, YOMAnimationRun& run, float time, const YOSPOINT& restFirst,
              uint8_t restAlpha)
{
    const float elapsed = Elapsed(run, time);
    if (!InStep(run, elapsed) && !SeekStep(node, facets, run, elapsed, restFirst))
    {
        Pose pose = kRestPose;
        pose.ended = true;
        return pose;
    }
    return StepPose(run, elapsed, restAlpha);
}

// The poses of the kinds running on one node, taken together: offsets add,
// factors multiply, the last transparency holds.
struct Combined
{
    float dx = 0.0f, dy = 0.0f, sx = 1.0f, sy = 1.0f;
    int32_t alpha = -1;

    void Add(const Pose& pose)
    {
        dx += pose.dx;
        dy += pose.dy;
        sx *= pose.sx;
        sy *= pose.sy;
        if (pose.alpha >= 0)
            alpha = pose.alpha;
    }
    bool Moves() const { return dx != 0.0f || dy != 0.0f || sx != 1.0f || sy != 1.0f; }
    uint8_t Alpha(uint8_t rest) const { return alpha >= 0 ? uint8_t(std::clamp(alpha, 0, 255)) : rest; }
    // Scales about the centre of the rest box, then moves.
    YOSPOINT Map(const YOMNodeState& rest, const YOSPOINT& p) const
    {
        const float cx = (rest.first.x + rest.second.x) / 2;
        const float cy = (rest.first.y + rest.second.y) / 2;
        return YOSPOINT{cx + (p.x - cx) * sx + dx, cy + (p.y - cy) * sy + dy};
    }
    bool Same(const float pose[4]) const { return pose[0] == dx && pose[1] == dy && pose[2] == sx && pose[3] == sy; }
};

bool HasPoints(const YOMNodeState& state)
{
    return state.points && !state.points->empty();
}

// The rest state under a combined pose, as a whole state (for PushState).
YOMNodeState Posed(const YOMNodeState& rest, const Combined& pose)
{
    YOMNodeState state = rest;
    state.transparency = pose.Alpha(rest.transparency);
    if (!pose.Moves())
        return state;
    state.first = pose.Map(rest, rest.first);
    state.second = pose.Map(rest, rest.second);
    if (HasPoints(rest))
    {
        YOMPointsPtr points = YOMPoints::Make(nullptr, rest.points->size());
        YOSPOINT* to = points.Mutable()->data();
        for (const YOSPOINT& p : *rest.points)
            *to++ = pose.Map(rest, p);
        state.points = std::move(points);
    }
    return state;
}

// The area a frame changed, grown in place.
struct Bounds
{
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;

    void Add(float l, float t, float r, float b)
    {
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    }
    void Add(const YOSRECT& r) { Add(r.left, r.top, r.right, r.bottom); }
    void Add(const Bounds& b)
    {
        if (b.left <= b.right)
            Add(b.left, b.top, b.right, b.bottom);
    }
    YOSRECT Rect() const { return left <= right ? YOSRECT{left, top, right, bottom} : YOSRECT{0, 0, 0, 0}; }
};

bool SameShown(YOMNode* node, const YOMNodeState& b)
{
    const YOMBox a = node->Box();
    return a.first.x == b.first.x && a.first.y == b.first.y && a.second.x == b.second.x &&
           a.second.y == b.second.y && node->GetTransparency() == b.transparency &&
           node->GetPoints() == (HasPoints(b) ? b.points->data() : nullptr);
}

bool HasSteps(YOMNode* node, uint32_t kind)
{
    const YOMFacets* facets = YOMFacetsIf(node);
    if (facets == nullptr)
        return false;
    for (const YOMAnimationStep& step : facets->steps)
        if ((step.kind & kind) != 0)
            return true;
    return false;
}

bool Running(YOMNode* node, uint32_t mask)
{
    const YOMFacets* facets = YOMFacetsIf(node);
    if (facets == nullptr)
        return false;
    for (const YOMAnimationRun& run : facets->running)
        if ((run.kind & mask) != 0)
            return true;
    return false;
}

// The objects a page plays besides itself: those of its layers.
template <class Visit> void ForObjects(YOMNode* page, Visit visit)
{
    if (page->GetType() != YOM_OBJECT_PAGE)
        return;
    for (YOMNode* layer : *page->Children())
        if (const std::vector<YOMNode*>* children = layer->Children())
            for (YOMNode* child : *children)
                visit(child);
}

void Redrawn(YOMNode* node, const YOSRECT& before, YOMDocumentImpl* document, Bounds* changed)
{
    if (changed != nullptr)
    {
        changed->Add(before);
        changed->Add(node->GetBoundingRect());
    }
    if (document != nullptr)
        document->CastBookkeeping(YOM_EVENT_OBJECT_REDRAW, node->AsObject());
}

// Shows a whole state (or keeps it for PopState while a rest state is
// pushed) and tells the views.
void Show(YOMNode* node, YOMFacets& facets, const YOMNodeState& state, YOMDocumentImpl* document, Bounds* changed)
{
    if (!facets.pushed.empty())
    {
        facets.pushed.front() = state;
        return;
    }
    if (SameShown(node, state))
        return;
    const YOSRECT before = node->GetBoundingRect();
    node->RestoreState(state);
    facets.posedShown = nullptr;
    Redrawn(node, before, document, changed);
}

// Points for a posed frame: a buffer nobody else holds, else a new one.
const YOMPointsPtr& PointsBuffer(YOMFacets& facets, size_t count)
{
    for (YOMPointsPtr& buffer : facets.posedPoints)
        if (!buffer || buffer.use_count() == 1)
        {
            if (!buffer || buffer->size() != count)
                buffer = YOMPoints::Make(nullptr, count);
            return buffer;
        }
    facets.posedPoints[0] = YOMPoints::Make(nullptr, count);
    return facets.posedPoints[0];
}

// Where a pose puts a rest box: scaled about its centre, then moved.
struct PosedBox
{
    YOSPOINT first, second;
    uint8_t alpha;
};

YOM_FRAME_INLINE YOSPOINT Centre(const YOSPOINT& restFirst, const YOSPOINT& restSecond)
{
    return YOSPOINT{(restFirst.x + restSecond.x) / 2, (restFirst.y + restSecond.y) / 2};
}

YOM_FRAME_INLINE PosedBox PoseBox(const YOSPOINT& restFirst, const YOSPOINT& restSecond, const YOSPOINT& centre,
                                  uint8_t restAlpha, const Combined& pose)
{
    if (!pose.Moves())
        return PosedBox{restFirst, restSecond, pose.Alpha(restAlpha)};
    const float cx = centre.x;
    const float cy = centre.y;
    return PosedBox{{cx + (restFirst.x - cx) * pose.sx + pose.dx, cy + (restFirst.y - cy) * pose.sy + pose.dy},
                    {cx + (restSecond.x - cx) * pose.sx + pose.dx, cy + (restSecond.y - cy) * pose.sy + pose.dy},
                    pose.Alpha(restAlpha)};
}

YOM_FRAME_INLINE bool SameCorners(const YOMBox& shown, const PosedBox& box)
{
    return shown.first.x == box.first.x && shown.first.y == box.first.y && shown.second.x == box.second.x &&
           shown.second.y == box.second.y;
}

// Unturned boxes give the changed area from their corners alone.
YOM_FRAME_INLINE void AddUnturned(Bounds& changed, const YOMBox& shown, const PosedBox& box, float margin)
{
    changed.Add(std::min({shown.first.x, shown.second.x, box.first.x, box.second.x}) - margin,
                std::min({shown.first.y, shown.second.y, box.first.y, box.second.y}) - margin,
                std::max({shown.first.x, shown.second.x, box.first.x, box.second.x}) + margin,
                std::max({shown.first.y, shown.second.y, box.first.y, box.second.y}) + margin);
}

// A frame: the rest state under the pose, changing only what playback
// changes, without copying the state. Without rest points it needs nothing
// of the node's facets, so that a page's frame can pose from its copies.
template <bool kPoints>
void ShowPosedAt(YOMNode* node, YOMFacets* facets, const YOSPOINT& restFirst, const YOSPOINT& restSecond,
                 uint8_t restAlpha, const Combined& pose, YOMDocumentImpl* document, Bounds* changed)
{
    const bool moves = pose.Moves();
    const PosedBox box = PoseBox(restFirst, restSecond, Centre(restFirst, restSecond), restAlpha, pose);
    const YOMBox shown = node->Box();
    const bool samePoints =
        !kPoints || (moves ? node->GetPoints() == facets->posedShown && pose.Same(facets->posedPose)
                           : node->GetPoints() == facets->rest->points->data());
    if (samePoints && SameCorners(shown, box) && node->GetTransparency() == box.alpha)
        return;
    const bool turned = shown.angle != 0.0f;
    if (changed != nullptr)
    {
        if (turned)
            changed->Add(node->GetBoundingRect());
        else
            AddUnturned(*changed, shown, box, node->BoxMargin());
    }
    if (!kPoints)
        node->ShowPose(box.first, box.second, box.alpha, nullptr);
    else if (moves)
    {
        const float cx = (restFirst.x + restSecond.x) / 2;
        const float cy = (restFirst.y + restSecond.y) / 2;
        const YOMPointsPtr& buffer = PointsBuffer(*facets, facets->rest->points->size());
        const YOMPoints& from = *facets->rest->points;
        YOMPoints& to = *buffer.Mutable();
        for (size_t i = 0; i < from.size(); ++i)
            to[i] = YOSPOINT{cx + (from[i].x - cx) * pose.sx + pose.dx, cy + (from[i].y - cy) * pose.sy + pose.dy};
        node->ShowPose(box.first, box.second, box.alpha, buffer);
        facets->posedShown = buffer->data();
        facets->posedPose[0] = pose.dx;
        facets->posedPose[1] = pose.dy;
        facets->posedPose[2] = pose.sx;
        facets->posedPose[3] = pose.sy;
    }
    else
    {
        node->ShowPose(box.first, box.second, box.alpha, facets->rest->points);
        facets->posedShown = nullptr;
    }
    if (changed != nullptr && turned)
        changed->Add(node->GetBoundingRect());
    if (document != nullptr)
        document->CastBookkeeping(YOM_EVENT_OBJECT_REDRAW, node->AsObject());
}

// Without rest points nothing shows posed points (a rest state made clears
// them), so that path leaves them alone.
void ShowPosed(YOMNode* node, YOMFacets& facets, const Combined& pose, YOMDocumentImpl* document, Bounds* changed)
{
    if (!facets.pushed.empty())
        facets.pushed.front() = Posed(*facets.rest, pose);
    else if (facets.restPoints)
        ShowPosedAt<true>(node, &facets, facets.restFirst, facets.restSecond, facets.restAlpha, pose, document,
                          changed);
    else
        ShowPosedAt<false>(node, &facets, facets.restFirst, facets.restSecond, facets.restAlpha, pose, document,
                           changed);
}

// Puts a node back at rest once nothing runs on it.
void Settle(YOMNode* node, YOMFacets& facets, YOMDocumentImpl* document, Bounds* changed)
{
    if (!facets.running.empty() || !facets.rest)
        return;
    if (facets.held)
    {
        // A move-to holds its place; the rest state stays what is saved.
        Combined pose;
        pose.dx = facets.heldOffset[0];
        pose.dy = facets.heldOffset[1];
        ShowPosed(node, facets, pose, document, changed);
        PlayChanged(node);
        return;
    }
    const YOMNodeState rest = *facets.rest;
    Show(node, facets, rest, document, changed);
    facets.rest.reset();
    PlayChanged(node);
}

// A page transition's progress; true while it runs.
bool TransitionFrame(YOMNode* page, YOMFacets& facets, const YOMAnimationRun& run, float time, Bounds* changed)
{
    double total = 0.0;
    for (const YOMAnimationStep& step : facets.steps)
        if (step.kind == run.kind)
            total += double(step.step.delay) + step.step.duration;
    const double elapsed = std::max(0.0, double(time) - run.start);
    facets.progress = total > 0.0 ? float(std::min(1.0, elapsed / total)) : 1.0f;
    if (changed != nullptr)
    {
        const YOMBox box = page->Box();
        changed->Add(box.first.x, box.first.y, box.second.x, box.second.y);
    }
    return elapsed < total;
}

// A kind that ran to its end on a YOM_EFFECT_MOVE_TO step leaves the node
// at that step's place.
void HoldEnd(YOMFacets& facets, uint32_t kind)
{
    const YOMAnimationStep* last = nullptr;
    for (const YOMAnimationStep& step : facets.steps)
        if (step.kind == kind)
            last = &step;
    if (last == nullptr || last->step.effect != YOM_EFFECT_MOVE_TO || !facets.rest)
        return;
    MoveToOffset(facets, last->step, facets.heldOffset);
    facets.held = true;
}

// The poses of every running kind at `time`, ending the kinds of the mask
// that have passed their last step.
uint32_t UpdateNode(YOMNode* node, uint32_t mask, float time, YOMDocumentImpl* document, Bounds* changed)
{
    YOMFacets* facets = YOMFacetsIf(node);
    if (facets == nullptr || facets->running.empty())
        return YOM_ANIMATION_IDLE;
    const bool page = node->GetType() == YOM_OBJECT_PAGE;
    // Only a transition played on an object runs without a rest state.
    const YOSPOINT restFirst = facets->rest ? facets->restFirst : node->Box().first;
    const uint8_t restAlpha = facets->rest ? facets->restAlpha : uint8_t(node->GetTransparency());
    bool ran = false, playing = false;
    Combined pose;
    std::vector<YOMAnimationRun>& running = facets->running;
    for (size_t i = 0; i < running.size();)
    {
        YOMAnimationRun& run = running[i];
        if ((run.kind & mask) == 0)
        {
            ++i;
            continue;
        }
        ran = true;
        const bool goesOn = run.kind == YOM_ANIMATION_TRANSITION && page
                                ? TransitionFrame(node, *facets, run, time, changed)
                                : [&] {
                                      const Pose one = Evaluate(node, *facets, run, time, restFirst, restAlpha);
                                      pose.Add(one);
                                      return !one.ended;
                                  }();
        if (!goesOn)
        {
            PlayChanged(node);
            HoldEnd(*facets, run.kind);
            running.erase(running.begin() + std::ptrdiff_t(i));
            continue;
        }
        playing = true;
        ++i;
    }
    if (!ran)
        return YOM_ANIMATION_IDLE;
    // Kinds outside the mask keep the pose they were last given.
    for (YOMAnimationRun& run : running)
        if ((run.kind & mask) == 0 && run.kind != YOM_ANIMATION_TRANSITION)
            pose.Add(Evaluate(node, *facets, run, time, restFirst, restAlpha));
    if (facets->rest)
        ShowPosed(node, *facets, pose, document, changed);
    if (running.empty())
        Settle(node, *facets, document, changed);
    return playing ? YOM_ANIMATION_PLAYING : YOM_ANIMATION_ENDED;
}

bool StartNode(YOMNode* node, uint32_t kind, float time, YOMDocumentImpl* document)
{
    if (!HasSteps(node, kind) || node->IsReadOnly())
        return false;
    YOMFacets& facets = YOMFacetsOf(node);
    PlayChanged(node);
    if (kind != YOM_ANIMATION_TRANSITION && !facets.rest)
    {
        facets.rest.reset(new YOMNodeState(facets.pushed.empty() ? node->CaptureState() : facets.pushed.front()));
        facets.restFirst = facets.rest->first;
        facets.restSecond = facets.rest->second;
        facets.restAlpha = facets.rest->transparency;
        facets.restPoints = HasPoints(*facets.rest);
        facets.posedShown = nullptr;
    }
    YOMAnimationRun run{};
    run.kind = kind;
    run.start = Finite(time, 0.0f);
    // The next step starts where a move-to left the node.
    if (facets.held && kind != YOM_ANIMATION_TRANSITION)
    {
        run.origin[0] = run.carried[0] = facets.heldOffset[0];
        run.origin[1] = run.carried[1] = facets.heldOffset[1];
        facets.held = false;
    }
    auto at = std::lower_bound(facets.running.begin(), facets.running.end(), kind,
                               [](const YOMAnimationRun& a, uint32_t k) { return a.kind < k; });
    if (at != facets.running.end() && at->kind == kind)
        *at = run;
    else
        facets.running.insert(at, run);
    if (kind == YOM_ANIMATION_TRANSITION)
        facets.progress = 0.0f;
    if (document != nullptr)
        document->CastBookkeeping(YOM_EVENT_ANIMATION_STARTED, node->AsObject());
    return true;
}

void StopNode(YOMNode* node, uint32_t mask, YOMDocumentImpl* document)
{
    YOMFacets* facets = YOMFacetsIf(node);
    if (facets == nullptr)
        return;
    PlayChanged(node);
    facets->running.erase(std::remove_if(facets->running.begin(), facets->running.end(),
                                         [mask](const YOMAnimationRun& run) { return (run.kind & mask) != 0; }),
                          facets->running.end());
    if ((mask & YOM_ANIMATION_TRANSITION) != 0)
        facets->progress = 1.0f;
    if (facets->running.empty())
        Settle(node, *facets, document, nullptr);
    else if (facets->rest)
    {
        // The kinds left go on from where they stand; their poses come
        // with the next update. Until then the node shows its rest state.
        Show(node, *facets, *facets->rest, document, nullptr);
    }
}

// What a page's frame needs of one of its objects, read from the object's
// facets. Quick: one kind running, in a step found before, shown as a box
// from the rest state; everything else takes the full path.
void CopyPlayer(YOMPlayer& player)
{
    const YOMFacets* facets = YOMFacetsIf(player.node);
    if (facets == nullptr || facets->running.empty())
    {
        player.path = YOMPlayer::kIdle;
        return;
    }
    const YOMAnimationRun& run = facets->running.front();
    if (facets->running.size() != 1 || !facets->rest || !facets->pushed.empty() || facets->restPoints ||
        facets->posedShown != nullptr || run.kind == YOM_ANIMATION_TRANSITION || !run.cached)
    {
        player.path = YOMPlayer::kFull;
        return;
    }
    player.path = YOMPlayer::kQuick;
    player.run = run;
    player.restFirst = facets->restFirst;
    player.restSecond = facets->restSecond;
    player.restCentre = Centre(facets->restFirst, facets->restSecond);
    player.restAlpha = facets->restAlpha;
}

// An effect that holds still, for StepPose.
constexpr uint32_t kStillEffect = 0xFFFFFFFFu;

// ShowPosedAt<false>'s work for an unturned box without events, the
// changed area kept at hand.
template <uint32_t kEffect>
YOM_FRAME_INLINE void ShowQuick(YOMNode* node, const YOMPlayer& player, float elapsed, const YOMBox& shown,
                                Bounds& grown)
{
    Combined pose;
    pose.Add(StepPose<kEffect>(player.run, elapsed, player.restAlpha));
    const PosedBox box = PoseBox(player.restFirst, player.restSecond, player.restCentre, player.restAlpha, pose);
    if (SameCorners(shown, box) && node->GetTransparency() == box.alpha)
        return;
    AddUnturned(grown, shown, box, node->BoxMargin(player.inked));
    node->ShowPose(box.first, box.second, box.alpha, nullptr);
}

// The objects of the page's layers that carry facets, in the order a walk
// of its layers meets them.
void ListPlayers(YOMNode* page, YOMPlayers& players)
{
    players.tree = YOMTreeStamp();
    players.stale = false;
    players.list.clear();
    ForObjects(page, [&](YOMNode* child) {
        if (YOMFacetsIf(child) == nullptr)
            return;
        players.list.push_back(YOMPlayer{child, YOMPlayer::kIdle, 0, YOMNode::Inked(child->GetType()), YOMRunFrame{},
                                         {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}});
        CopyPlayer(players.list.back());
    });
}

// The page's list of its objects that carry facets, made again once the
// tree or their playback changed.
YOMPlayers& CurrentPlayers(YOMNode* page)
{
    YOMFacets& facets = YOMFacetsOf(page);
    if (!facets.players)
        facets.players.reset(new YOMPlayers());
    YOMPlayers& players = *facets.players;
    if (players.tree != YOMTreeStamp() || players.stale)
        ListPlayers(page, players);
    return players;
}

// The quick path of one object's frame: true when done with it (posed, or
// its kind outside the mask keeps its pose), false when the full path must
// play it.
YOM_FRAME_INLINE bool PlayQuick(const YOMPlayer& player, uint32_t mask, float time, YOMDocumentImpl* document,
                                Bounds& grown, uint32_t& result)
{
    if ((player.run.kind & mask) == 0)
        return true;
    const float elapsed = Elapsed(player.run, time);
    if (!InStep(player.run, elapsed))
        return false;
    result = YOM_ANIMATION_PLAYING;
    YOMNode* node = player.node;
    const YOMBox shown = node->Box();
    if (document == nullptr && shown.angle == 0.0f)
    {
        // Each effect's frame compiled apart, with the parts of the pose
        // it leaves alone known.
        switch (player.run.effect)
        {
        case YOM_EFFECT_MOTION:
            ShowQuick<YOM_EFFECT_MOTION>(node, player, elapsed, shown, grown);
            break;
        case YOM_EFFECT_SCALE:
            ShowQuick<YOM_EFFECT_SCALE>(node, player, elapsed, shown, grown);
            break;
        case YOM_EFFECT_TRANSPARENCY:
            ShowQuick<YOM_EFFECT_TRANSPARENCY>(node, player, elapsed, shown, grown);
            break;
        case YOM_EFFECT_MOVE_TO:
            ShowQuick<YOM_EFFECT_MOVE_TO>(node, player, elapsed, shown, grown);
            break;
        default:
            ShowQuick<kStillEffect>(node, player, elapsed, shown, grown);
            break;
        }
        return true;
    }
    Combined pose;
    pose.Add(StepPose(player.run, elapsed, player.restAlpha));
    Bounds one;
    ShowPosedAt<false>(node, nullptr, player.restFirst, player.restSecond, player.restAlpha, pose, document, &one);
    grown.Add(one);
    return true;
}

// The full path of one object's frame.
uint32_t PlayFull(YOMPlayer& player, uint32_t mask, float time, YOMDocumentImpl* document, Bounds& grown,
                  uint32_t result)
{
    Bounds area;
    const uint32_t one = UpdateNode(player.node, mask, time, document, &area);
    grown.Add(area);
    return one == YOM_ANIMATION_PLAYING || (one == YOM_ANIMATION_ENDED && result == YOM_ANIMATION_IDLE) ? one
                                                                                                          : result;
}

// A frame of the objects of a page's layers, each as UpdateNode would play
// it. Without a document nobody hears of the frame, so only an object's own
// full path changes playback while it runs, and only that object's: the
// list stands. With one, an object's events may change the tree (a view
// removes or adds an object): the list is then made again, and the frame
// goes on after the object last played, or from the start when that one
// has left (playing an object twice at one time changes nothing); and they
// may change another object's playback, which is then read again.
uint32_t PlayObjects(YOMNode* page, uint32_t mask, float time, YOMDocumentImpl* document, Bounds* changed,
                     uint32_t result)
{
    YOMPlayers& players = CurrentPlayers(page);
    std::vector<YOMPlayer>& list = players.list;
    // Grown here and given to `changed` at the end: an area is a union, in
    // any order the same. Its address never leaves, so that it stays in
    // registers while the frame writes the objects.
    Bounds grown;
    if (document == nullptr)
    {
        for (YOMPlayer& player : list)
        {
            if (player.path == YOMPlayer::kIdle ||
                (player.path == YOMPlayer::kQuick && PlayQuick(player, mask, time, nullptr, grown, result)))
                continue;
            result = PlayFull(player, mask, time, nullptr, grown, result);
            CopyPlayer(player);
        }
        players.stale = false;
    }
    else
    {
        const YOMNode* last = nullptr; // compared, never followed
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (players.tree != YOMTreeStamp())
            {
                ListPlayers(page, players);
                const auto at =
                    std::find_if(list.begin(), list.end(), [last](const YOMPlayer& p) { return p.node == last; });
                i = at != list.end() ? size_t(at - list.begin()) + 1 : 0;
                if (i >= list.size())
                    break;
            }
            YOMPlayer& player = list[i];
            last = player.node;
            if (players.stale)
                CopyPlayer(player);
            if (player.path == YOMPlayer::kIdle ||
                (player.path == YOMPlayer::kQuick && PlayQuick(player, mask, time, document, grown, result)))
                continue;
            result = PlayFull(player, mask, time, document, grown, result);
            if (players.tree == YOMTreeStamp())
                CopyPlayer(player);
        }
    }
    if (changed != nullptr)
        changed->Add(grown);
    return result;
}

class AnimationImpl final : public YOMFacetTearOff<YOMAnimation>
{
public:
    using YOMFacetTearOff<YOMAnimation>::YOMFacetTearOff;

    // A step of a motion effect to the point, after the kind's last.
    YOSBOOL AddMotion(uint32_t effect, uint32_t kind, float delay, float duration, float x, float y, uint32_t flags)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return 0;
        YOMFacets* facets = YOMFacetsIf(m_pNode);
        const YOM_TRANSITION step{facets != nullptr ? NextSetId(*facets) : 1u,
                                  effect,
                                  flags,
                                  delay,
                                  duration,
                                  YOMTransitionWord(x),
                                  y};
        return Add(kind, 0xFFFFFFFFu, &step);
    }

    uint32_t GetCount(uint32_t mask) override
    {
        DocumentLock hold(m_pNode);
        const YOMFacets* facets = YOMFacetsIf(m_pNode);
        if (facets == nullptr)
            return 0;
        return uint32_t(std::count_if(facets->steps.begin(), facets->steps.end(),
                                      [mask](const YOMAnimationStep& step) { return (step.kind & mask) != 0; }));
    }
    YOSBOOL GetAt(uint32_t mask, uint32_t index, YOM_TRANSITION* out) override
    {
        DocumentLock hold(m_pNode);
        const YOMFacets* facets = YOMFacetsIf(m_pNode);
        if (out == nullptr || facets == nullptr)
            return 0;
        for (const YOMAnimationStep& step : facets->steps)
            if ((step.kind & mask) != 0 && index-- == 0)
            {
                *out = step.step;
                return 1;
            }
        return 0;
    }
    YOSBOOL Add(uint32_t kind, uint32_t index, const YOM_TRANSITION* step) override
    {
        if (step == nullptr || !SingleKind(kind) || !ValidTimes(step->delay, step->duration))
        {
            YDK_LOG(YOS_LOG_STATUS, this, L"Animation step refused: kind %u, bad times or no step", kind);
            return 0;
        }
        return EditTable(m_pNode, [&](YOMFacets& facets) {
            auto at = facets.steps.end();
            uint32_t seen = 0;
            for (auto it = facets.steps.begin(); it != facets.steps.end(); ++it)
                if (it->kind == kind && seen++ == index)
                {
                    at = it;
                    break;
                }
            facets.steps.insert(at, YOMAnimationStep{kind, *step});
            return true;
        });
    }
    YOSBOOL AddStep(uint32_t kind, float delay, float duration, uint32_t alpha, uint32_t flags) override
    {
        YOMFacets* facets = YOMFacetsIf(m_pNode);
        const YOM_TRANSITION step{facets != nullptr ? NextSetId(*facets) : 1u,
                                  YOM_EFFECT_TRANSPARENCY,
                                  flags,
                                  delay,
                                  duration,
                                  alpha & 0xFF,
                                  0.0f};
        return Add(kind, 0xFFFFFFFFu, &step);
    }
    YOSBOOL AddEffect(uint32_t kind, float delay, float duration, float x, float y, uint32_t flags) override
    {
        return AddMotion(YOM_EFFECT_MOTION, kind, delay, duration, x, y, flags);
    }
    YOSBOOL AddMoveTo(uint32_t kind, float delay, float duration, float x, float y, uint32_t flags) override
    {
        return AddMotion(YOM_EFFECT_MOVE_TO, kind, delay, duration, x, y, flags);
    }
    YOSBOOL RemoveAll(uint32_t mask) override
    {
        if (GetCount(mask) == 0)
            return 1;
        {
            DocumentLock hold(m_pNode);
            StopNode(m_pNode, mask, hold.Document());
        }
        return EditTable(m_pNode, [mask](YOMFacets& facets) {
            facets.steps.erase(std::remove_if(facets.steps.begin(), facets.steps.end(),
                                              [mask](const YOMAnimationStep& step) { return (step.kind & mask) != 0; }),
                               facets.steps.end());
            return true;
        });
    }
    uint32_t GetOption(uint32_t setId) override
    {
        DocumentLock hold(m_pNode);
        const YOMFacets* facets = YOMFacetsIf(m_pNode);
        if (facets == nullptr)
            return 0;
        const auto found = facets->options.find(setId);
        return found != facets->options.end() ? found->second : 0;
    }
    YOSBOOL SetOption(uint32_t setId, uint32_t option) override
    {
        {
            DocumentLock hold(m_pNode);
            const YOMFacets* facets = YOMFacetsIf(m_pNode);
            if (facets != nullptr && facets->options.count(setId) != 0 && facets->options.at(setId) == (option & 0xFF))
                return 1;
        }
        return EditTable(m_pNode, [&](YOMFacets& facets) {
            facets.options[setId] = option & 0xFF;
            return true;
        });
    }
    uint32_t GetOptionIds(uint32_t* out, uint32_t max) override
    {
        DocumentLock hold(m_pNode);
        const YOMFacets* facets = YOMFacetsIf(m_pNode);
        if (facets == nullptr)
            return 0;
        uint32_t i = 0;
        for (const auto& option : facets->options)
        {
            if (out != nullptr && i < max)
                out[i] = option.first;
            ++i;
        }
        return i;
    }

    YOSBOOL Start(uint32_t kind, float time) override
    {
        if (!SingleKind(kind))
            return 0;
        DocumentLock hold(m_pNode);
        bool started = StartNode(m_pNode, kind, time, hold.Document());
        if (kind != YOM_ANIMATION_TRANSITION)
            ForObjects(m_pNode, [&](YOMNode* child) { started = StartNode(child, kind, time, hold.Document()) || started; });
        return started ? 1 : 0;
    }
    uint32_t Update(uint32_t mask, float time, YOSRECT* changed) override
    {
        DocumentLock hold(m_pNode);
        Bounds bounds;
        Bounds* grown = changed != nullptr ? &bounds : nullptr;
        uint32_t result = UpdateNode(m_pNode, mask, time, hold.Document(), grown);
        if (m_pNode->GetType() == YOM_OBJECT_PAGE)
            result = PlayObjects(m_pNode, mask, time, hold.Document(), grown, result);
        if (changed != nullptr)
            *changed = bounds.Rect();
        return result;
    }
    YOSBOOL IsRunning(uint32_t mask) override
    {
        DocumentLock hold(m_pNode);
        if (Running(m_pNode, mask))
            return 1;
        if (m_pNode->GetType() != YOM_OBJECT_PAGE)
            return 0;
        // Only objects with facets run: the page's list of them, which its
        // frames keep too, instead of every object of a page of thousands
        // at each paint of a view.
        for (const YOMPlayer& player : CurrentPlayers(m_pNode).list)
            if (Running(player.node, mask))
                return 1;
        return 0;
    }
    YOSBOOL Stop(uint32_t mask) override
    {
        DocumentLock hold(m_pNode);
        StopNode(m_pNode, mask, hold.Document());
        ForObjects(m_pNode, [&](YOMNode* child) { StopNode(child, mask, hold.Document()); });
        return 1;
    }
    YOSBOOL Reset(uint32_t mask, uint32_t) override
    {
        {
            DocumentLock hold(m_pNode);
            auto release = [](YOMNode* node) {
                if (YOMFacets* facets = YOMFacetsIf(node))
                    facets->held = false;
            };
            release(m_pNode);
            ForObjects(m_pNode, release);
        }
        // A node nothing runs on goes back to rest now.
        Stop(mask);
        DocumentLock hold(m_pNode);
        auto settle = [&](YOMNode* node) {
            if (YOMFacets* facets = YOMFacetsIf(node))
                Settle(node, *facets, hold.Document(), nullptr);
        };
        settle(m_pNode);
        ForObjects(m_pNode, settle);
        return 1;
    }
    float GetProgress(uint32_t kind) override
    {
        DocumentLock hold(m_pNode);
        const YOMFacets* facets = YOMFacetsIf(m_pNode);
        return facets != nullptr && kind == YOM_ANIMATION_TRANSITION ? facets->progress : 1.0f;
    }
    YOSBOOL PushState(uint32_t) override
    {
        DocumentLock hold(m_pNode);
        YOMFacets& facets = YOMFacetsOf(m_pNode);
        PlayChanged(m_pNode);
        facets.pushed.push_back(m_pNode->CaptureState());
        if (facets.rest)
            m_pNode->RestoreState(*facets.rest);
        return 1;
    }
    YOSBOOL PopState() override
    {
        DocumentLock hold(m_pNode);
        YOMFacets* facets = YOMFacetsIf(m_pNode);
        if (facets == nullptr || facets->pushed.empty())
            return 0;
        PlayChanged(m_pNode);
        const YOMNodeState shown = facets->pushed.back();
        facets->pushed.pop_back();
        if (facets->pushed.empty())
            m_pNode->RestoreState(shown);
        return 1;
    }
};
} // namespace

YOSBOOL YOMQueryAnimation(YOMNode* node, void** out)
{
    *out = static_cast<YOMAnimation*>(new AnimationImpl(node));
    return 1;
}

#undef YOM_FRAME_INLINE
