// The stroke builder: pen samples with tick counts into one stroke.
#include <algorithm>
#include <cmath>

#include "YDKGlobals.h"
#include "YOMInteractionImpl.h"

YOMStrokeBuilderImpl::YOMStrokeBuilderImpl(uint32_t color, uint32_t alpha)
    : m_nColor(color), m_nAlpha(std::min<uint32_t>(alpha, 255))
{
}

YOSBOOL YOMStrokeBuilderImpl::SetWidth(float width)
{
    if (!std::isfinite(width) || width <= 0.0f)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"Stroke builder: width %f refused", double(width));
        return 0;
    }
    m_fWidth = width;
    return 1;
}

YOSBOOL YOMStrokeBuilderImpl::SetColor(uint32_t color)
{
    m_nColor = color;
    return 1;
}

YOSBOOL YOMStrokeBuilderImpl::SetTransparency(uint32_t alpha)
{
    if (alpha > 255)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"Stroke builder: transparency %u refused", alpha);
        return 0;
    }
    m_nAlpha = alpha;
    return 1;
}

void YOMStrokeBuilderImpl::_Add(float x, float y, uint32_t tick, bool always)
{
    if (!always && !m_points.empty())
    {
        const YOSPOINT& last = m_points.back();
        if (std::hypot(double(x) - last.x, double(y) - last.y) < YOM_STROKE_MIN_STEP)
            return;
    }
    m_points.push_back(YOSPOINT{x, y});
    // Unsigned arithmetic carries the tick counter's wrap.
    m_times.push_back(tick - m_nFirstTick);
}

YOSBOOL YOMStrokeBuilderImpl::Begin(float x, float y, uint32_t tick)
{
    if (m_bOpen || !std::isfinite(x) || !std::isfinite(y))
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"Stroke builder: begin refused (%ls)",
                m_bOpen ? L"a stroke is open" : L"point not finite");
        return 0;
    }
    m_points.clear();
    m_times.clear();
    m_nFirstTick = tick;
    m_bOpen = true;
    _Add(x, y, tick, true);
    return 1;
}

YOSBOOL YOMStrokeBuilderImpl::Move(float x, float y, uint32_t tick)
{
    if (!m_bOpen || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    _Add(x, y, tick, false);
    return 1;
}

YOSBOOL YOMStrokeBuilderImpl::End(float x, float y, uint32_t tick, YOMObject** out)
{
    if (out != nullptr)
        *out = nullptr;
    if (!m_bOpen)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"Stroke builder: end without begin");
        return 0;
    }
    // A last sample that is not finite ends the stroke at the one before.
    if (std::isfinite(x) && std::isfinite(y))
        _Add(x, y, tick, true);
    else if (m_points.size() == 1)
        _Add(m_points.back().x, m_points.back().y, m_nFirstTick + m_times.back(), true);
    m_bOpen = false;
    float left = m_points[0].x, top = m_points[0].y, right = left, bottom = top;
    for (const YOSPOINT& point : m_points)
    {
        left = std::min(left, point.x);
        top = std::min(top, point.y);
        right = std::max(right, point.x);
        bottom = std::max(bottom, point.y);
    }
    YOMNode* stroke = YOMNode::Create(YOM_OBJECT_STROKE);
    stroke->InitGeometry(left, top, right, bottom, 0.0f);
    stroke->InitStyle(m_fWidth, m_nColor, 0, 0, YOM_COLOR_NONE, m_nAlpha);
    stroke->SetPoints(m_points.data(), static_cast<uint32_t>(m_points.size()), m_times.data());
    m_points.clear();
    m_times.clear();
    if (out == nullptr)
    {
        stroke->ReleaseNode();
        return 0;
    }
    *out = stroke->AsObject();
    return 1;
}

void YOMStrokeBuilderImpl::Cancel()
{
    m_bOpen = false;
    m_points.clear();
    m_times.clear();
}
