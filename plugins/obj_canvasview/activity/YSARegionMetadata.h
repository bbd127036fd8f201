// The metadata of activity items and answer keys, read from values that
// lesson files may fill with anything: each reader takes any value (any
// kind, any size, none) and answers what it means or that it is absent.
// Stateless; any thread.
#pragma once

#include <cstdint>

#include "YOSGeometry.h"

class YOMObject;
class YOSObject;

// "HOME_LOCATION": four finite 32-bit floats x1, y1, x2, y2 in 16 bytes.
// Any other value counts as absent.
bool YSAReadHomeLocation(YOSObject* value, YOSRECT* out);
bool YSAGetHomeLocation(YOMObject* object, YOSRECT* out);

// "VALIDATION": one byte, 1 right, 0 wrong (any other byte reads as wrong,
// as only the byte 1 means right). An empty or missing value, or one of
// another size or kind, is unmarked.
constexpr int32_t kYSAUnmarked = -1;
constexpr int32_t kYSAMarkedWrong = 0;
constexpr int32_t kYSAMarkedRight = 1;
int32_t YSAReadValidation(YOSObject* value);
int32_t YSAGetValidation(YOMObject* object);

// The number an answer key's text reads as with "%f"; false when the value
// is not a text or its text does not start with a number.
bool YSAReadAnswerNumber(YOSObject* value, float* out);
