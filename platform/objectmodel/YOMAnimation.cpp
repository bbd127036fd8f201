// Animation steps of objects and pages, and their playback. The table is
// part of the document (undoable, saved); playback only changes what the
// node shows, keeping its rest state aside until every kind has ended.
#include <algorithm>
#include <cmath>

#include "YDKGlobals.h"
#include "YOMFacetTearOff.h"
#include "YOMFacetsImpl.h"
#include "YOMObjectImpl.h"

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
// Trivial, so that room for one per kind costs nothing until used.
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

Pose Evaluate(const YOMFacets& facets, uint32_t kind, float elapsed, const YOMNodeState& rest)
{
    Pose pose = kRestPose;
    double start = 0.0;
    elapsed = std::max(0.0f, Finite(elapsed, 0.0f));
    for (const YOMAnimationStep& entry : facets.steps)
    {
        if (entry.kind != kind)
            continue;
        const YOM_TRANSITION& step = entry.step;
        const double span = double(step.delay) + step.duration;
        if (elapsed >= start + span)
        {
            start += span;
            continue;
        }
        const double local = elapsed - start;
        const float p = local < step.delay || step.duration <= 0.0f
                            ? (local < step.delay ? 0.0f : 1.0f)
                            : float(std::min(1.0, (local - step.delay) / step.duration));
        switch (step.effect)
        {
        case YOM_EFFECT_MOTION:
            pose.dx = (Finite(YOMTransitionFloat(step.parameter), rest.first.x) - rest.first.x) * (1.0f - p);
            pose.dy = (Finite(step.value, rest.first.y) - rest.first.y) * (1.0f - p);
            break;
        case YOM_EFFECT_SCALE:
        {
            const float fx = Finite(YOMTransitionFloat(step.parameter), 1.0f);
            const float fy = Finite(step.value, 1.0f);
            pose.sx = fx + (1.0f - fx) * p;
            pose.sy = fy + (1.0f - fy) * p;
            break;
        }
        case YOM_EFFECT_TRANSPARENCY:
        {
            const float from = float(step.parameter & 0xFF);
            pose.alpha = int32_t(std::lround(from + (float(rest.transparency) - from) * p));
            break;
        }
        default:
            break;
        }
        return pose;
    }
    pose.ended = true;
    return pose;
}

// The poses of the kinds running on one node (one bit each).
struct Poses
{
    Pose pose[32];
    uint32_t count = 0;
    void Add(const Pose& p) { pose[count++ & 31] = p; }
};

// The rest state under the poses of every running kind.
YOMNodeState Posed(const YOMNodeState& rest, const Poses& poses)
{
    float dx = 0.0f, dy = 0.0f, sx = 1.0f, sy = 1.0f;
    int32_t alpha = -1;
    for (uint32_t i = 0; i < poses.count && i < 32; ++i)
    {
        const Pose& pose = poses.pose[i];
        dx += pose.dx;
        dy += pose.dy;
        sx *= pose.sx;
        sy *= pose.sy;
        if (pose.alpha >= 0)
            alpha = pose.alpha;
    }
    YOMNodeState state = rest;
    if (alpha >= 0)
        state.transparency = uint8_t(std::clamp(alpha, 0, 255));
    if (dx == 0.0f && dy == 0.0f && sx == 1.0f && sy == 1.0f)
        return state;
    const float cx = (rest.first.x + rest.second.x) / 2;
    const float cy = (rest.first.y + rest.second.y) / 2;
    auto map = [&](const YOSPOINT& p) { return YOSPOINT{cx + (p.x - cx) * sx + dx, cy + (p.y - cy) * sy + dy}; };
    state.first = map(rest.first);
    state.second = map(rest.second);
    if (rest.points && !rest.points->empty())
    {
        auto points = std::make_shared<std::vector<YOSPOINT>>();
        points->reserve(rest.points->size());
        for (const YOSPOINT& p : *rest.points)
            points->push_back(map(p));
        state.points = std::move(points);
    }
    return state;
}

YOSRECT Union(const YOSRECT& a, const YOSRECT& b)
{
    if (a.right <= a.left && a.bottom <= a.top)
        return b;
    return YOSRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

bool SameShown(YOMNode* node, const YOMNodeState& b)
{
    const YOMBox a = node->Box();
    return a.first.x == b.first.x && a.first.y == b.first.y && a.second.x == b.second.x &&
           a.second.y == b.second.y && node->GetTransparency() == b.transparency &&
           node->GetPoints() == (b.points && !b.points->empty() ? b.points->data() : nullptr);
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
    for (const auto& run : facets->running)
        if ((run.first & mask) != 0)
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

// Shows a state (or keeps it for PopState while a rest state is pushed) and
// tells the views.
void Show(YOMNode* node, YOMFacets& facets, const YOMNodeState& state, YOMDocumentImpl* document, YOSRECT* changed)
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
    if (changed != nullptr)
        *changed = Union(*changed, Union(before, node->GetBoundingRect()));
    if (document != nullptr)
        document->CastBookkeeping(YOM_EVENT_OBJECT_REDRAW, node->AsObject());
}

// Puts a node back at rest once nothing runs on it.
void Settle(YOMNode* node, YOMFacets& facets, YOMDocumentImpl* document, YOSRECT* changed)
{
    if (!facets.running.empty() || !facets.rest)
        return;
    const YOMNodeState rest = *facets.rest;
    Show(node, facets, rest, document, changed);
    facets.rest.reset();
}

// The poses of every running kind at `time`, ending the kinds of the mask
// that have passed their last step.
uint32_t UpdateNode(YOMNode* node, uint32_t mask, float time, YOMDocumentImpl* document, YOSRECT* changed)
{
    YOMFacets* facets = YOMFacetsIf(node);
    if (facets == nullptr || facets->running.empty())
        return YOM_ANIMATION_IDLE;
    bool ran = false, playing = false;
    YOMNodeState captured;
    if (!facets->rest)
        captured = node->CaptureState();
    const YOMNodeState& rest = facets->rest ? *facets->rest : captured;
    Poses poses;
    for (auto run = facets->running.begin(); run != facets->running.end();)
    {
        const uint32_t kind = run->first;
        if ((kind & mask) == 0)
        {
            ++run;
            continue;
        }
        ran = true;
        if (kind == YOM_ANIMATION_TRANSITION && node->GetType() == YOM_OBJECT_PAGE)
        {
            double total = 0.0;
            for (const YOMAnimationStep& step : facets->steps)
                if (step.kind == kind)
                    total += double(step.step.delay) + step.step.duration;
            const double elapsed = std::max(0.0, double(time) - run->second);
            facets->progress = total > 0.0 ? float(std::min(1.0, elapsed / total)) : 1.0f;
            if (changed != nullptr)
            {
                const YOMBox box = node->Box();
                *changed = Union(*changed, YOSRECT{box.first.x, box.first.y, box.second.x, box.second.y});
            }
            if (elapsed >= total)
            {
                run = facets->running.erase(run);
                continue;
            }
            playing = true;
            ++run;
            continue;
        }
        const Pose pose = Evaluate(*facets, kind, time - run->second, rest);
        if (pose.ended)
        {
            run = facets->running.erase(run);
            continue;
        }
        playing = true;
        poses.Add(pose);
        ++run;
    }
    if (!ran)
        return YOM_ANIMATION_IDLE;
    // Kinds outside the mask keep the pose they were last given.
    for (const auto& run : facets->running)
        if ((run.first & mask) == 0 && run.first != YOM_ANIMATION_TRANSITION)
            poses.Add(Evaluate(*facets, run.first, time - run.second, rest));
    if (facets->rest)
        Show(node, *facets, Posed(*facets->rest, poses), document, changed);
    Settle(node, *facets, document, changed);
    return playing ? YOM_ANIMATION_PLAYING : YOM_ANIMATION_ENDED;
}

bool StartNode(YOMNode* node, uint32_t kind, float time, YOMDocumentImpl* document)
{
    if (!HasSteps(node, kind) || node->IsReadOnly())
        return false;
    YOMFacets& facets = YOMFacetsOf(node);
    if (kind != YOM_ANIMATION_TRANSITION && !facets.rest)
        facets.rest.reset(new YOMNodeState(facets.pushed.empty() ? node->CaptureState() : facets.pushed.front()));
    facets.running[kind] = Finite(time, 0.0f);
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
    for (auto run = facets->running.begin(); run != facets->running.end();)
        run = (run->first & mask) != 0 ? facets->running.erase(run) : std::next(run);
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

class AnimationImpl final : public YOMFacetTearOff<YOMAnimation>
{
public:
    using YOMFacetTearOff<YOMAnimation>::YOMFacetTearOff;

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
        if (!std::isfinite(x) || !std::isfinite(y))
            return 0;
        YOMFacets* facets = YOMFacetsIf(m_pNode);
        const YOM_TRANSITION step{facets != nullptr ? NextSetId(*facets) : 1u,
                                  YOM_EFFECT_MOTION,
                                  flags,
                                  delay,
                                  duration,
                                  YOMTransitionWord(x),
                                  y};
        return Add(kind, 0xFFFFFFFFu, &step);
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
        if (changed != nullptr)
            *changed = YOSRECT{0, 0, 0, 0};
        DocumentLock hold(m_pNode);
        uint32_t result = UpdateNode(m_pNode, mask, time, hold.Document(), changed);
        ForObjects(m_pNode, [&](YOMNode* child) {
            const uint32_t one = UpdateNode(child, mask, time, hold.Document(), changed);
            if (one == YOM_ANIMATION_PLAYING || (one == YOM_ANIMATION_ENDED && result == YOM_ANIMATION_IDLE))
                result = one;
        });
        return result;
    }
    YOSBOOL IsRunning(uint32_t mask) override
    {
        DocumentLock hold(m_pNode);
        bool running = Running(m_pNode, mask);
        ForObjects(m_pNode, [&](YOMNode* child) { running = running || Running(child, mask); });
        return running ? 1 : 0;
    }
    YOSBOOL Stop(uint32_t mask) override
    {
        DocumentLock hold(m_pNode);
        StopNode(m_pNode, mask, hold.Document());
        ForObjects(m_pNode, [&](YOMNode* child) { StopNode(child, mask, hold.Document()); });
        return 1;
    }
    YOSBOOL Reset(uint32_t mask, uint32_t) override { return Stop(mask); }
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
