// The control-key gestures of the writing pad: one stroke on an empty pad,
// simplified (Douglas-Peucker, 10 units), read as backspace (left), enter
// (short down, longer left), space (short down, longer right) or tab (short
// up, longer right). Angles in degrees of pad coordinates: 0 right, 90 down.
#pragma once

#include <string>
#include <vector>

#include "YOSGeometry.h"

// Appends the gesture's key to `text` and answers true, or answers false.
bool RecognizeGesture(const std::vector<YOSPOINT>& points, std::wstring& text);
// Whether the angle lies within `half` of `centre`, bounds included, the
// range wrapping at 360.
bool AngleInRange(float centre, float half, float angle);
