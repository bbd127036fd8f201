// The calling conventions of the outside recognition engine as this plug-in
// uses them: handles, the entry points' shapes, the numbers of the object
// types, interfaces and properties it passes, and the records the engine
// fills. Interfaces are tables of functions called by position; every member
// takes the engine first. A boolean answer counts as true when its low byte
// is not 0.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
typedef void* voEngine;
typedef void* voReference;
typedef int32_t voBool;
typedef void (*voFunction)();
typedef const voFunction* voInterfaceTable;
// Pulls up to `size` bytes into the buffer; 0 at the end or on an error.
typedef size_t (*voReadFunction)(void* buffer, size_t size, void* parameter);

// The engine's text answer: the caller's buffer (null to ask the length)
// and the length in bytes.
struct voString
{
    char* bytes;
    size_t byteCount;
};

// The ink a segment covers: a stroke of the document and point positions.
struct voInkRange
{
    int32_t stroke;
    float firstPoint;
    float lastPoint;
};

struct voLinePrimitive
{
    float x1, y1, x2, y2;
};

// Decoration values of each end: 1 is an arrow head.
struct voDecoratedLinePrimitive
{
    float x1, y1, x2, y2;
    int32_t firstDecoration;
    int32_t secondDecoration;
};

// Angles in radians; the direction byte 0 sweeps counter-clockwise.
struct voArcPrimitive
{
    float centerX, centerY;
    float minRadius, maxRadius;
    float orientation;
    float startAngle, endAngle;
    uint8_t direction;
};

typedef voEngine (*voCreateEngineFn)(uint32_t version);
typedef voBool (*voDestroyEngineFn)(voEngine);
typedef int32_t (*voGetErrorFn)(voEngine);
typedef voBool (*voSetErrorFn)(voEngine, int32_t);
typedef voInterfaceTable (*voGetInterfaceFn)(voEngine, uint32_t interfaceNumber);
typedef voBool (*voImplementsFn)(voEngine, uint32_t type, uint32_t interfaceNumber);
typedef voBool (*voIsCompatibleFn)(voEngine, voReference, uint32_t interfaceNumber);
typedef voBool (*voGetTypePropertyFn)(voEngine, uint32_t type, uint32_t property, void* value, size_t size);
typedef voBool (*voSetTypePropertyFn)(voEngine, uint32_t type, uint32_t property, const void* value, size_t size);
typedef voReference (*voCreateObjectFn)(voEngine, uint32_t type);
typedef voReference (*voCreateObjectExFn)(voEngine, uint32_t type, const void* parameter, size_t size);
typedef voReference (*voLoadObjectFn)(voEngine, voReadFunction read, void* parameter);
typedef voReference (*voMakeObjectFn)(voEngine, uint32_t type, const void* bytes, size_t size);
typedef voBool (*voStoreObjectFn)(voEngine, voReference, void* writer, void* parameter);
typedef voReference (*voAcquireObjectFn)(voEngine, voReference);
typedef voBool (*voReleaseObjectFn)(voEngine, voReference);
typedef voBool (*voIsSameFn)(voEngine, voReference, voReference);
typedef uint32_t (*voGetTypeFn)(voEngine, voReference);
typedef voBool (*voGetPropertyFn)(voEngine, voReference, uint32_t property, void* value, size_t size);
typedef voBool (*voSetPropertyFn)(voEngine, voReference, uint32_t property, const void* value, size_t size);

// Interface members.
typedef voBool (*voAttachFn)(voEngine, voReference target, voReference resource);
typedef voBool (*voAddStrokeFn)(voEngine, voReference input, const float* x, size_t xStride, const float* y,
                                size_t yStride, size_t count);
typedef voBool (*voPairFn)(voEngine, voReference, voReference);
typedef voBool (*voRunFn)(voEngine, voReference, void*, void*);
typedef voReference (*voGetFn)(voEngine, voReference);
typedef voBool (*voTestFn)(voEngine, voReference);
typedef voBool (*voLabelFn)(voEngine, voReference, voReference charset, voString* text);
typedef int32_t (*voCountFn)(voEngine, voReference);
typedef voReference (*voAtFn)(voEngine, voReference, int32_t index);
typedef voBool (*voSwitchModelFn)(voEngine, voReference processor, voReference model, int32_t value);
typedef voBool (*voRangeFn)(voEngine, voReference segment, int32_t, voInkRange* range);
typedef voBool (*voRecordFn)(voEngine, voReference primitive, void* record);
typedef voBool (*voProcessFn)(voEngine, voReference processor, voReference document, void*, void*);
}

namespace voNumbers
{
constexpr uint32_t kEngineVersion = 0x04070000;

// Object types.
constexpr uint32_t kCharset = 101;
constexpr uint32_t kInkInput = 104;
constexpr uint32_t kHandwriting = 302;
constexpr uint32_t kLanguageResource = 303;
constexpr uint32_t kShapeKnowledge = 4001;
constexpr uint32_t kShapeSegmenter = 4002;
constexpr uint32_t kShapeRecognizer = 4003;
constexpr uint32_t kShapeDocument = 4004;
constexpr uint32_t kLinePrimitive = 4006;
constexpr uint32_t kDecoratedLinePrimitive = 4007;
constexpr uint32_t kArcPrimitive = 4008;
constexpr uint32_t kShapeModel = 4010;
constexpr uint32_t kShapeSegment = 4011;
constexpr uint32_t kShapeCandidate = 4012;
constexpr uint32_t kInkCandidate = 4015;

// Properties.
constexpr uint32_t kHandwritingMode = 0x012D0003;
constexpr uint32_t kSegmenterMode = 0x0FA20001;
constexpr uint32_t kRejectionThreshold = 0x0FA30001;

// Interfaces.
constexpr uint32_t kIterator = 150;
constexpr uint32_t kAttach = 152;
constexpr uint32_t kInk = 156;
constexpr uint32_t kInputTarget = 163;
constexpr uint32_t kRunnable = 164;
constexpr uint32_t kCandidates = 354;
constexpr uint32_t kCandidateLabel = 355;
constexpr uint32_t kRecognitionResult = 401;
constexpr uint32_t kModelLabel = 4100;
constexpr uint32_t kKnowledgeModels = 4101;
constexpr uint32_t kModelSwitch = 4102;
constexpr uint32_t kShapeDocumentInterface = 4103;
constexpr uint32_t kLineRecord = 4104;
constexpr uint32_t kDecoratedLineRecord = 4105;
constexpr uint32_t kArcRecord = 4106;
constexpr uint32_t kSegment = 4108;
constexpr uint32_t kCandidate = 4109;
constexpr uint32_t kProcessor = 4111;
} // namespace voNumbers
