/*
 * Turns raw camera points into screen points and follows them from frame to frame as contacts in a
 * fixed set of slots. YIPTransformPoints filters and maps the points. YIPTrackPoints then predicts
 * where each active contact should be, pairs points with contacts by squared distance and updates
 * the slots, which carry the motion history to the next frame. YIPAdjustTouchContact derives from
 * a slot the state to show, holding back contacts that are too young.
 */
#include "YIPPointProcessing.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsFinite(const YOSPOINT& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

bool IsActive(const YIP_CONTACT& contact)
{
    return contact.state == YIP_CONTACT_DOWN || contact.state == YIP_CONTACT_MOVING;
}
} // namespace

YIP_DISTORTION_FILTER YIPMakeDistortionFilter(float cx, float cy, uint32_t frameWidth, uint32_t frameHeight,
                                              double k1, double k2)
{
    const double w = frameWidth, h = frameHeight;
    // The factor is one over the half diagonal squared, so a squared offset times it is 1 at a
    // corner of a centred frame. For 640 by 480 it is 4 / 640000, and the corner offset (320, 240)
    // gives 160000 * 4 / 640000 = 1.
    return {cx, cy, 4.0 / (w * w + h * h), k1, k2};
}

// Returns how many points were kept, packed at the front of `out` in their old order. `out` needs
// room for n points; it may be `raw` itself, as writing never overtakes reading.
size_t YIPTransformPoints(const YIPPointSettings& settings, const YOSPOINT* raw, size_t n, YOSPOINT* out)
{
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
    {
        YOSPOINT point = raw[i];
        // The active area is tested in raw frame coordinates, before any correction.
        if (settings.activeArea != nullptr && !settings.activeArea->ContainsPoint(point.x, point.y))
            continue;
        if (const YIP_DISTORTION_FILTER* filter = settings.filter)
        {
            const double dx = double(point.x) - filter->cx, dy = double(point.y) - filter->cy;
            const double r = (dx * dx + dy * dy) * filter->k;
            // r is already a squared radius, so k1 goes with its second power and k2 with its
            // fourth. With k1 = 0.1 and k2 = 0, a point at r = 1 moves out to 1.1 times its
            // offset.
            const double f = 1 + filter->k1 * r + filter->k2 * r * r;
            point = {float(filter->cx + dx * f), float(filter->cy + dy * f)};
        }
        point = {point.x / settings.frameWidth * YIP_DEVICE_WIDTH, point.y / settings.frameHeight * YIP_DEVICE_HEIGHT};
        if (settings.calibration != nullptr)
        {
            point = settings.calibration->Map(point);
            // On the line w = 0 there is no place to clamp to.
            if (!IsFinite(point))
                continue;
            point.x = std::min(std::max(point.x, 0.0f), float(settings.screenWidth));
            point.y = std::min(std::max(point.y, 0.0f), float(settings.screenHeight));
        }
        if (!IsFinite(point))
            continue;
        out[kept++] = point;
    }
    return kept;
}

YOSPOINT YIPPredictContact(const YIP_CONTACT& contact)
{
    // The terms are differences between frames, not derivatives, so plain addition gives the next
    // step. Positions 0, 1, 4, 9 leave velocity 5, acceleration 2 and jerk 0, which predicts 16.
    return {contact.x + contact.vx + contact.ax + contact.jx, contact.y + contact.vy + contact.ay + contact.jy};
}

void YIPBuildDistanceMatrix(const YIP_CONTACT* contacts, const YOSPOINT* points, size_t n, YIPDistanceMatrix matrix)
{
    std::fill(&matrix[0][0], &matrix[0][0] + YIP_MAX_POINTS * YIP_CONTACT_SLOTS, YIP_NO_DISTANCE);
    for (size_t j = 0; j < YIP_CONTACT_SLOTS; ++j)
    {
        if (!IsActive(contacts[j]))
            continue;
        const YOSPOINT predicted = YIPPredictContact(contacts[j]);
        for (size_t i = 0; i < n; ++i)
        {
            const float dx = points[i].x - predicted.x, dy = points[i].y - predicted.y;
            const float d2 = dx * dx + dy * dy;
            // The gate is compared with the squared distance. Pairs outside it keep
            // YIP_NO_DISTANCE and cannot be matched.
            if (d2 < YIP_TRACK_GATE)
                matrix[i][j] = d2;
        }
    }
}

// Each free point picks its nearest slot; a slot picked by several goes to the closest, and the
// losers pick again. If A is 4 from slot 0 and B is 9 from slot 0 and 25 from slot 1, A gets slot
// 0 and B slot 1. The matrix is used up on the way, and on a tie the lower index wins.
void YIPMatchContacts(size_t n, YIPDistanceMatrix matrix, bool* used, YIPAssignment assignment)
{
    std::fill(assignment, assignment + YIP_CONTACT_SLOTS, -1);
    std::fill(used, used + n, false);
    int32_t candidates[YIP_CONTACT_SLOTS][YIP_MAX_POINTS];
    size_t counts[YIP_CONTACT_SLOTS];
    // Each pass settles one contested slot, so at most one pass per slot
    // and a last one.
    for (;;)
    {
        std::fill(counts, counts + YIP_CONTACT_SLOTS, 0);
        for (size_t i = 0; i < n; ++i)
        {
            if (used[i])
                continue;
            size_t best = YIP_CONTACT_SLOTS;
            float nearest = YIP_NO_DISTANCE;
            for (size_t j = 0; j < YIP_CONTACT_SLOTS; ++j)
                if (matrix[i][j] < nearest)
                {
                    nearest = matrix[i][j];
                    best = j;
                }
            if (best < YIP_CONTACT_SLOTS)
                candidates[best][counts[best]++] = int32_t(i);
        }
        size_t contested = 0;
        while (contested < YIP_CONTACT_SLOTS && counts[contested] <= 1)
            ++contested;
        if (contested == YIP_CONTACT_SLOTS)
            break;
        int32_t winner = candidates[contested][0];
        for (size_t c = 1; c < counts[contested]; ++c)
            if (matrix[candidates[contested][c]][contested] < matrix[winner][contested])
                winner = candidates[contested][c];
        used[winner] = true;
        assignment[contested] = winner;
        // Clearing the column keeps the slot from being picked again, so its count stays 0 and the
        // final loop does not overwrite the winner.
        for (size_t i = 0; i < n; ++i)
            matrix[i][contested] = YIP_NO_DISTANCE;
    }
    for (size_t j = 0; j < YIP_CONTACT_SLOTS; ++j)
        if (counts[j] == 1)
        {
            assignment[j] = candidates[j][0];
            used[candidates[j][0]] = true;
        }
}

void YIPAssignContacts(const YIP_CONTACT* contacts, const YOSPOINT* points, size_t n, YIPAssignment assignment)
{
    // Points beyond YIP_MAX_POINTS are dropped, as the matrix and `used` have no room for them.
    n = std::min(n, YIP_MAX_POINTS);
    YIPDistanceMatrix matrix;
    YIPBuildDistanceMatrix(contacts, points, n, matrix);
    bool used[YIP_MAX_POINTS];
    YIPMatchContacts(n, matrix, used, assignment);
    size_t slot = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (used[i])
            continue;
        // An active contact without a point keeps its slot for this frame, so that
        // YIPUpdateContacts can report it up. A slot already up or free can be taken at once.
        while (slot < YIP_CONTACT_SLOTS && (assignment[slot] != -1 || IsActive(contacts[slot])))
            ++slot;
        // No slot left: the point is not tracked.
        if (slot == YIP_CONTACT_SLOTS)
            break;
        assignment[slot] = int32_t(i);
    }
}

void YIPUpdateContacts(YIP_CONTACT* contacts, const YOSPOINT* points, const YIPAssignment assignment)
{
    for (size_t j = 0; j < YIP_CONTACT_SLOTS; ++j)
    {
        YIP_CONTACT& contact = contacts[j];
        if (assignment[j] < 0)
        {
            // Reported up once, then freed.
            contact.state = IsActive(contact) ? YIP_CONTACT_UP : YIP_CONTACT_FREE;
            continue;
        }
        const YOSPOINT& point = points[assignment[j]];
        if (!IsActive(contact))
        {
            contact = {YIP_CONTACT_DOWN, 0, point.x, point.y, 0, 0, 0, 0, 0, 0};
            continue;
        }
        const float vx = point.x - contact.x, vy = point.y - contact.y;
        // Each difference needs one more sample: the first move gives velocity, the second
        // acceleration, the third jerk. Jerk reads the old acceleration and acceleration the old
        // velocity, so the fields must be overwritten in this order.
        if (contact.count >= 1)
        {
            const float ax = vx - contact.vx, ay = vy - contact.vy;
            if (contact.count >= 2)
            {
                contact.jx = ax - contact.ax;
                contact.jy = ay - contact.ay;
            }
            contact.ax = ax;
            contact.ay = ay;
        }
        contact.vx = vx;
        contact.vy = vy;
        contact.x = point.x;
        contact.y = point.y;
        contact.state = YIP_CONTACT_MOVING;
        ++contact.count;
    }
}

void YIPTrackPoints(YIP_CONTACT* contacts, const YOSPOINT* points, size_t n)
{
    YIPAssignment assignment;
    YIPAssignContacts(contacts, points, n, assignment);
    YIPUpdateContacts(contacts, points, assignment);
}

// Works on a copy, so the tracker's slot keeps its true state. Counts 0, 1, 2, 3 of a moving touch
// show as free, free, down, moving. One lost at count 1 never appears; one lost at count 2 was
// already shown down, so its up is passed on.
YIP_CONTACT YIPAdjustTouchContact(const YIP_CONTACT& contact)
{
    YIP_CONTACT adjusted = contact;
    if (contact.count < 2)
        adjusted.state = YIP_CONTACT_FREE;
    else if (contact.count == 2)
        adjusted.state = contact.state == YIP_CONTACT_MOVING ? YIP_CONTACT_DOWN
                         : contact.state == YIP_CONTACT_UP   ? YIP_CONTACT_UP
                                                             : YIP_CONTACT_FREE;
    return adjusted;
}
