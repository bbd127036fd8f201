// What happens to the points of one projector report before they are
// reported: dropped outside the active area, corrected for the lens,
// normalised to the 96 x 48 device units and, once calibrated, mapped to
// screen pixels; then matched to ten contact slots by a predictive
// nearest-neighbour tracker, so that each finger or pen keeps its slot from
// report to report. Fixed-size arrays only: it runs once per report on the
// reader thread, under its device's lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "YIPHomography.h"
#include "YOSGeometry.h"

constexpr size_t YIP_MAX_POINTS = 10;
constexpr size_t YIP_CONTACT_SLOTS = 10;
// The device units of uncalibrated points.
constexpr float YIP_DEVICE_WIDTH = 96;
constexpr float YIP_DEVICE_HEIGHT = 48;
// Squared distance within which a point may continue a contact.
constexpr float YIP_TRACK_GATE = 700;
// An empty entry of the distance matrix: the largest float.
constexpr float YIP_NO_DISTANCE = 3.4028235e38f;

// Contact states.
constexpr int32_t YIP_CONTACT_FREE = 0;
constexpr int32_t YIP_CONTACT_DOWN = 1;
constexpr int32_t YIP_CONTACT_MOVING = 2;
constexpr int32_t YIP_CONTACT_UP = 3;

struct YIP_CONTACT
{
    int32_t state;
    // Updates since the contact went down.
    uint32_t count;
    float x, y;
    // Change of position, of velocity and of acceleration at the last update.
    float vx, vy;
    float ax, ay;
    float jx, jy;
};

// Radial lens correction about a centre; k = 4 / (w² + h²) of the frame it
// was made for.
struct YIP_DISTORTION_FILTER
{
    float cx, cy;
    double k, k1, k2;
};

YIP_DISTORTION_FILTER YIPMakeDistortionFilter(float cx, float cy, uint32_t frameWidth, uint32_t frameHeight,
                                              double k1, double k2);

// What the pipeline takes of its device for one report.
struct YIPPointSettings
{
    // Points outside are dropped; none: no test.
    YOSShape* activeArea = nullptr;
    const YIP_DISTORTION_FILTER* filter = nullptr;
    // The kind's frame: raw x and y are divided by these, then scaled to
    // the device units.
    float frameWidth = 1;
    float frameHeight = 1;
    // Set once calibrated: points are mapped and clamped to the screen.
    const YIPHomography* calibration = nullptr;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
};

// The points kept, in order, into `out` (room for n); a point that is not
// finite after any step is dropped.
size_t YIPTransformPoints(const YIPPointSettings& settings, const YOSPOINT* raw, size_t n, YOSPOINT* out);

typedef float YIPDistanceMatrix[YIP_MAX_POINTS][YIP_CONTACT_SLOTS];
// Per slot the index of the point given to it, or -1.
typedef int32_t YIPAssignment[YIP_CONTACT_SLOTS];

// Where the contact is expected next: position + velocity + acceleration +
// jerk.
YOSPOINT YIPPredictContact(const YIP_CONTACT& contact);
// Squared distances below the gate from each point to each active slot's
// prediction; every other entry empty. n at most YIP_MAX_POINTS.
void YIPBuildDistanceMatrix(const YIP_CONTACT* contacts, const YOSPOINT* points, size_t n, YIPDistanceMatrix matrix);
// Each slot to its nearest point, a contested slot to its nearest candidate
// first (the lowest slot and the first candidate win ties); the matrix is
// changed on the way.
void YIPMatchContacts(size_t n, YIPDistanceMatrix matrix, bool* used, YIPAssignment assignment);
// Matching, then every point still free to the first free or released slot.
void YIPAssignContacts(const YIP_CONTACT* contacts, const YOSPOINT* points, size_t n, YIPAssignment assignment);
// Down, move and up by the assignment.
void YIPUpdateContacts(YIP_CONTACT* contacts, const YOSPOINT* points, const YIPAssignment assignment);

// One report's kept points through the tracker (n is cut to YIP_MAX_POINTS).
void YIPTrackPoints(YIP_CONTACT* contacts, const YOSPOINT* points, size_t n);

// What a touch projector reports of a slot: nothing until the contact has
// been seen three times, down at the third sighting, then as it is. A
// contact lost right after its third sighting was reported down, so it goes
// up; one seen fewer times never went down.
YIP_CONTACT YIPAdjustTouchContact(const YIP_CONTACT& contact);
