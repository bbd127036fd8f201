// A recognition engine of the tests' own behind the 20 entry points the
// plug-in binds. Objects are copies in a table of live handles, so a
// release of anything the engine never handed out is refused. Handwriting
// reads the label its language resource gives for the stroke count (else
// the count in digits); shapes come from the fitting of each stroke.
//
// YOREL_ENGINE_DOUBLE_HOSTILE, as it is when an engine is made, chooses lies: "lengths" (text lengths that
// change between the two calls, or exceed any cap), "tables" (no interface
// tables), "counts" (huge counts and ranges); voDoubleSetHostileBytes makes
// every answer that can lie take its lie from the bytes.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "YOMInkEngineTypes.h"
#include "YOMShapeFit.h"

using enginedouble::FitPoint;
using enginedouble::ShapeFit;

namespace
{
// One type stands behind every handle. The type number tells which fields have meaning; the others
// keep their empty defaults.
struct Object
{
    uint32_t type = 0;
    std::string text;                        // charset name, label
    std::map<uint32_t, std::string> labels;  // language: stroke count -> label
    std::vector<std::string> models;         // knowledge, processor
    std::set<std::string> off;               // processor's switched-off models
    std::vector<std::vector<FitPoint>> ink;  // input, document
    std::vector<ShapeFit> fits;              // document after segmenting
    ShapeFit fit;                            // segment, candidate
    // For a segment: the index of its stroke in the document, and how many points that stroke has.
    int32_t stroke = 0;
    size_t points = 0;
    voLinePrimitive line{};
    voDecoratedLinePrimitive decorated{};
    voArcPrimitive arc{};
};

// Nothing reads its content; its address serves as the engine handle.
struct Engine
{
    uint32_t version;
};

// Guards the two handle tables and the engine counter. The objects themselves are read and changed
// outside it.
std::mutex g_lock;
std::set<void*> g_engines;
std::set<Object*> g_objects;
// Counts upward only, so a test can tell whether an engine was made again after one was destroyed.
uint32_t g_nEnginesCreated = 0;
std::vector<uint8_t> g_hostileBytes;
size_t g_nHostileAt = 0;

// The first four can come from the environment; Bytes holds only while hostile bytes are set.
enum class Hostile
{
    None,
    Lengths,
    Tables,
    Counts,
    Bytes
};

// Read when an engine is made: a test chooses the lies before it starts
// the recognizers.
Hostile g_mode = Hostile::None;

// An unset or unknown value means no lies.
Hostile ReadMode()
{
    const char* mode = std::getenv("YOREL_ENGINE_DOUBLE_HOSTILE");
    if (mode == nullptr)
        return Hostile::None;
    if (std::strcmp(mode, "lengths") == 0)
        return Hostile::Lengths;
    if (std::strcmp(mode, "tables") == 0)
        return Hostile::Tables;
    if (std::strcmp(mode, "counts") == 0)
        return Hostile::Counts;
    return Hostile::None;
}

// Given bytes win over the environment, even after the last one has been read; from then on the
// answers are true again.
Hostile Mode()
{
    return !g_hostileBytes.empty() ? Hostile::Bytes : g_mode;
}

// The next hostile byte; 0 (the truth) once they are used up.
uint8_t NextByte()
{
    return g_nHostileAt < g_hostileBytes.size() ? g_hostileBytes[g_nHostileAt++] : 0;
}

// Puts the first byte highest: 1, 2, 3, 4 gives 0x01020304. Missing bytes count as 0, so a lone
// last byte FF gives 0xFF000000.
uint32_t NextWord()
{
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word = (word << 8) | NextByte();
    return word;
}

// A count as the engine answers it.
int32_t Count(size_t truth)
{
    switch (Mode())
    {
    case Hostile::Counts:
        // The largest int32_t, above any cap a caller may set.
        return 0x7FFFFFFF;
    case Hostile::Bytes:
        // The low two bits decide, so one byte value in four starts a lie and 0 never does. The
        // word that follows may turn out negative: four FF bytes give -1.
        if ((NextByte() & 3) == 1)
            return static_cast<int32_t>(NextWord());
        break;
    default:
        break;
    }
    return static_cast<int32_t>(truth);
}

// Called after the true record is written and may replace all of it. Any bit pattern can result,
// so floats may become NaN or infinite.
void FillRecord(void* record, size_t size)
{
    if (Mode() == Hostile::Bytes && (NextByte() & 3) == 1)
        for (size_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(record)[i] = NextByte();
}

// Each call gives a new handle, even for something handed out before, and the caller must release
// it. A forgotten release therefore shows in the count of live objects.
Object* Make(uint32_t type)
{
    Object* object = new Object();
    object->type = type;
    std::lock_guard<std::mutex> hold(g_lock);
    g_objects.insert(object);
    return object;
}

// Compares the address with the table and does not follow it, so a released or invented handle
// gives null instead of a read of freed memory. The type is not checked here; callers that care do
// so themselves.
Object* Find(voReference handle)
{
    std::lock_guard<std::mutex> hold(g_lock);
    Object* object = static_cast<Object*>(handle);
    return g_objects.count(object) != 0 ? object : nullptr;
}

bool Alive(voEngine engine)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_engines.count(engine) != 0;
}

// Serves both calls of the text protocol: with a null buffer it tells the length, otherwise it
// fills the buffer. A text of three letters in Lengths mode is announced as 10 and then delivered
// as 3.
voBool Label(const std::string& text, voString* out)
{
    if (out == nullptr)
        return 0;
    size_t length = text.size();
    const Hostile mode = Mode();
    if (mode == Hostile::Lengths)
        length = out->bytes == nullptr ? length + 7 : length;
    else if (mode == Hostile::Bytes && (NextByte() & 3) == 1)
        length = NextWord();
    if (out->bytes == nullptr)
    {
        // In Lengths mode a text with an even number of bytes claims 8 MiB, so a length above a
        // reader's cap is tried as well as a changing one.
        out->byteCount = mode == Hostile::Lengths && text.size() % 2 == 0 ? (8u << 20) : length;
        return 1;
    }
    // The caller's buffer holds what it was told; never more is written.
    const size_t room = out->byteCount;
    // The room was read before byteCount is overwritten below. No terminating zero is written; the
    // length is the only end mark.
    std::memcpy(out->bytes, text.data(), std::min(room, text.size()));
    out->byteCount = length;
    return 1;
}

// Reads blocks until the reader gives nothing. The limit is tested before each block, so the
// result can pass 1 MiB by less than one block.
std::string ReadAll(voReadFunction read, void* parameter)
{
    std::string bytes;
    char buffer[512];
    while (bytes.size() < (1u << 20))
    {
        const size_t got = read(buffer, sizeof(buffer), parameter);
        // A reader that claims more than the buffer holds ends the loop, as appending that much
        // would read past the buffer.
        if (got == 0 || got > sizeof(buffer))
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

// Strides count bytes, so separate arrays (stride 4) and interleaved pairs (stride 8) both work.
// Missing arrays, too small strides or more than 2^24 points give an empty list.
std::vector<FitPoint> Points(const float* x, size_t xStride, const float* y, size_t yStride, size_t count)
{
    std::vector<FitPoint> points;
    if (x == nullptr || y == nullptr || xStride < sizeof(float) || yStride < sizeof(float) || count > (1u << 24))
        return points;
    for (size_t i = 0; i < count; ++i)
        points.push_back(FitPoint{*reinterpret_cast<const float*>(reinterpret_cast<const char*>(x) + i * xStride),
                                  *reinterpret_cast<const float*>(reinterpret_cast<const char*>(y) + i * yStride)});
    return points;
}

// ---- interface members

voBool Attach(voEngine, voReference target, voReference resource)
{
    Object* to = Find(target);
    Object* what = Find(resource);
    if (to == nullptr || what == nullptr)
        return 0;
    // The content is copied, so the target keeps working after the resource is released. Labels
    // are merged, a later one replacing an earlier one for the same stroke count, while models are
    // replaced as a whole.
    if (what->type == voNumbers::kLanguageResource)
        for (const auto& label : what->labels)
            to->labels[label.first] = label.second;
    else if (what->type == voNumbers::kShapeKnowledge)
        to->models = what->models;
    else
        return 0;
    return 1;
}

// Stands in two interface tables, for handwriting input and for shape documents, hence the two
// accepted types.
voBool AddInk(voEngine, voReference input, const float* x, size_t xStride, const float* y, size_t yStride,
              size_t count)
{
    Object* to = Find(input);
    if (to == nullptr || (to->type != voNumbers::kInkInput && to->type != voNumbers::kShapeDocument))
        return 0;
    // Arrays that Points refuses still add an empty stroke, so stroke numbers keep matching the
    // caller's.
    to->ink.push_back(Points(x, xStride, y, yStride, count));
    return 1;
}

// Takes a copy of the ink as it is now; strokes added to the input later do not reach the
// recognition.
voBool GiveInput(voEngine, voReference recognition, voReference input)
{
    Object* to = Find(recognition);
    Object* from = Find(input);
    if (to == nullptr || from == nullptr || from->type != voNumbers::kInkInput)
        return 0;
    to->ink = from->ink;
    return 1;
}

// Looks only at the number of strokes, not at their shape. Three strokes give the label stored for
// 3 or, without one, the text "3".
voBool Run(voEngine, voReference recognition, void*, void*)
{
    Object* object = Find(recognition);
    if (object == nullptr || object->type != voNumbers::kHandwriting)
        return 0;
    const uint32_t strokes = static_cast<uint32_t>(object->ink.size());
    const auto label = object->labels.find(strokes);
    object->text = label != object->labels.end() ? label->second : std::to_string(strokes);
    return 1;
}

// Copies the text into a new object, so the result does not change when the recognition runs again
// or is released.
voReference GetResult(voEngine, voReference recognition)
{
    Object* object = Find(recognition);
    if (object == nullptr)
        return nullptr;
    Object* result = Make(401);
    result->text = object->text;
    return result;
}

voReference GetCandidates(voEngine, voReference result)
{
    Object* object = Find(result);
    if (object == nullptr)
        return nullptr;
    Object* iterator = Make(354);
    iterator->text = object->text;
    return iterator;
}

// Looks only at the text: an empty one, like a dead handle, counts as the end, so a caller's loop
// does not wait for a candidate that is not there.
voBool AtEnd(voEngine, voReference iterator)
{
    Object* object = Find(iterator);
    return object == nullptr || object->text.empty() ? 1 : 0;
}

voBool CandidateLabel(voEngine, voReference iterator, voReference, voString* text)
{
    Object* object = Find(iterator);
    return object != nullptr ? Label(object->text, text) : 0;
}

// The charset must be a live handle, though the text is given out without conversion. A caller
// that releases the charset too early gets a failure.
voBool ModelLabel(voEngine, voReference model, voReference charset, voString* text)
{
    Object* object = Find(model);
    if (object == nullptr || Find(charset) == nullptr)
        return 0;
    return Label(object->text, text);
}

// A dead handle gives -1, which a caller can tell from an empty list.
int32_t ModelCount(voEngine, voReference knowledge)
{
    Object* object = Find(knowledge);
    return object != nullptr ? Count(object->models.size()) : -1;
}

// The index is checked against the real list, not against the count told before. A caller that
// believes a false count gets null.
voReference ModelAt(voEngine, voReference knowledge, int32_t index)
{
    Object* object = Find(knowledge);
    if (object == nullptr || index < 0 || static_cast<size_t>(index) >= object->models.size())
        return nullptr;
    Object* model = Make(voNumbers::kShapeModel);
    model->text = object->models[static_cast<size_t>(index)];
    return model;
}

// Remembers the model by its text, because ModelAt makes a new object each time and handles could
// not be compared. Zero switches off, any other value on again.
voBool SwitchModel(voEngine, voReference processor, voReference model, int32_t value)
{
    Object* to = Find(processor);
    Object* which = Find(model);
    if (to == nullptr || which == nullptr)
        return 0;
    if (value == 0)
        to->off.insert(which->text);
    else
        to->off.erase(which->text);
    return 1;
}

voBool ClearDocument(voEngine, voReference document)
{
    Object* object = Find(document);
    if (object == nullptr || object->type != voNumbers::kShapeDocument)
        return 0;
    // Ink and fits are emptied together, since SegmentAt pairs them by index.
    object->ink.clear();
    object->fits.clear();
    return 1;
}

int32_t SegmentCount(voEngine, voReference document)
{
    Object* object = Find(document);
    return object != nullptr ? Count(object->fits.size()) : -1;
}

// Each stroke is one segment, so the index names both. Segments exist only after the segmenter has
// run.
voReference SegmentAt(voEngine, voReference document, int32_t index)
{
    Object* object = Find(document);
    if (object == nullptr || index < 0 || static_cast<size_t>(index) >= object->fits.size())
        return nullptr;
    Object* segment = Make(voNumbers::kShapeSegment);
    segment->fit = object->fits[static_cast<size_t>(index)];
    segment->stroke = index;
    // Relies on there being no more fits than strokes: Process makes one per stroke, ClearDocument
    // empties both and AddInk only adds ink.
    segment->points = object->ink[static_cast<size_t>(index)].size();
    return segment;
}

voBool Process(voEngine, voReference processor, voReference document, void*, void*)
{
    Object* by = Find(processor);
    Object* object = Find(document);
    if (by == nullptr || object == nullptr || object->type != voNumbers::kShapeDocument)
        return 0;
    // The work is done for the segmenter alone; any other live processor just reports success. The
    // fits are built anew from all the ink, so running it again does not double them.
    if (by->type == voNumbers::kShapeSegmenter)
    {
        object->fits.clear();
        for (const std::vector<FitPoint>& stroke : object->ink)
            object->fits.push_back(enginedouble::FitStroke(stroke));
    }
    return 1;
}

// Gives the whole stroke with the last point included: five points give 0 to 4. An empty stroke
// also gives 0 to 0.
voBool Range(voEngine, voReference segment, int32_t, voInkRange* range)
{
    Object* object = Find(segment);
    if (object == nullptr || range == nullptr)
        return 0;
    range->stroke = object->stroke;
    range->firstPoint = 0;
    range->lastPoint = object->points == 0 ? 0.0f : static_cast<float>(object->points - 1);
    // Points far outside a small drawing, both in the stroke number and in the last point, to
    // exercise the caller's range check.
    if (Mode() == Hostile::Counts)
    {
        range->stroke = 1000;
        range->lastPoint = 1e6f;
    }
    FillRecord(range, sizeof(*range));
    return 1;
}

// There is exactly one candidate for each segment, unless the count lies.
int32_t CandidateCount(voEngine, voReference segment)
{
    return Find(segment) != nullptr ? Count(1) : -1;
}

// The kind of the fit decides whether the segment is a shape or stays ink. An index other than 0,
// as after a false count, gives null.
voReference CandidateAt(voEngine, voReference segment, int32_t index)
{
    Object* object = Find(segment);
    if (object == nullptr || index != 0)
        return nullptr;
    Object* candidate =
        Make(object->fit.kind == ShapeFit::Ink ? voNumbers::kInkCandidate : voNumbers::kShapeCandidate);
    candidate->fit = object->fit;
    return candidate;
}

// Makes the label from the kind and the number of corners. The recognizer compares it with
// "circle" and "ellipse" when it reads an arc.
voReference CandidateModel(voEngine, voReference candidate)
{
    Object* object = Find(candidate);
    if (object == nullptr)
        return nullptr;
    Object* model = Make(voNumbers::kShapeModel);
    model->text = enginedouble::ModelLabel(object->fit.kind, object->fit.corners.size());
    return model;
}

// A polygon has as many sides as corners, a polyline one fewer: four corners make 4 or 3. The
// recognizer tells closed from open shapes by this difference.
size_t PrimitiveTotal(const ShapeFit& fit)
{
    switch (fit.kind)
    {
    case ShapeFit::Line:
    case ShapeFit::Arrow:
    case ShapeFit::Circle:
    case ShapeFit::Ellipse:
    case ShapeFit::Arc:
        return 1;
    case ShapeFit::Polygon:
        return fit.corners.size();
    case ShapeFit::Polyline:
        return fit.corners.size() - 1;
    case ShapeFit::Ink:
        break;
    }
    return 0;
}

int32_t PrimitiveCount(voEngine, voReference candidate)
{
    Object* object = Find(candidate);
    return object != nullptr ? Count(PrimitiveTotal(object->fit)) : -1;
}

// Uses the true total for its limit, so an index taken from a false count gives null and not a
// corner that does not exist.
voReference PrimitiveAt(voEngine, voReference candidate, int32_t index)
{
    Object* object = Find(candidate);
    if (object == nullptr || index < 0 || static_cast<size_t>(index) >= PrimitiveTotal(object->fit))
        return nullptr;
    const ShapeFit& fit = object->fit;
    const size_t i = static_cast<size_t>(index);
    Object* primitive = nullptr;
    switch (fit.kind)
    {
    case ShapeFit::Arrow:
        primitive = Make(voNumbers::kDecoratedLinePrimitive);
        primitive->decorated = {fit.corners[0].x, fit.corners[0].y, fit.corners[1].x, fit.corners[1].y, 0, 1};
        break;
    case ShapeFit::Circle:
    case ShapeFit::Ellipse:
    case ShapeFit::Arc:
        // Circles, ellipses and open arcs share one record type; what sets them apart for the
        // caller is the model label.
        primitive = Make(voNumbers::kArcPrimitive);
        primitive->arc = {fit.centerX,   fit.centerY,    fit.minRadius, fit.maxRadius,
                          fit.orientation, fit.startAngle, fit.endAngle,  fit.direction};
        break;
    default:
    {
        primitive = Make(voNumbers::kLinePrimitive);
        const FitPoint a = fit.corners[i];
        // The remainder closes a polygon: with three corners, side 2 runs from corner 2 back to
        // corner 0. A polyline never wraps, as its last index is two below its number of corners.
        const FitPoint b = fit.corners[(i + 1) % fit.corners.size()];
        primitive->line = {a.x, a.y, b.x, b.y};
        break;
    }
    }
    return primitive;
}

// Refuses any other primitive type, so asking through the wrong interface fails instead of giving
// zeros. The caller's buffer must have room for a whole line record, as no size is passed.
voBool LineRecord(voEngine, voReference primitive, void* record)
{
    Object* object = Find(primitive);
    if (object == nullptr || record == nullptr || object->type != voNumbers::kLinePrimitive)
        return 0;
    std::memcpy(record, &object->line, sizeof(object->line));
    FillRecord(record, sizeof(object->line));
    return 1;
}

// Follows the same rule as LineRecord: the type must match, the truth is written first, and
// hostile bytes may then replace it.
voBool DecoratedRecord(voEngine, voReference primitive, void* record)
{
    Object* object = Find(primitive);
    if (object == nullptr || record == nullptr || object->type != voNumbers::kDecoratedLinePrimitive)
        return 0;
    std::memcpy(record, &object->decorated, sizeof(object->decorated));
    FillRecord(record, sizeof(object->decorated));
    return 1;
}

// Also gives the full turn of a circle or an ellipse as start and end angle, though the recognizer
// reads those only for other labels.
voBool ArcRecord(voEngine, voReference primitive, void* record)
{
    Object* object = Find(primitive);
    if (object == nullptr || record == nullptr || object->type != voNumbers::kArcPrimitive)
        return 0;
    std::memcpy(record, &object->arc, sizeof(object->arc));
    FillRecord(record, sizeof(object->arc));
    return 1;
}

// Brings functions of different signatures to one pointer type for the tables. A caller must cast
// back to the true signature before the call.
template <class Function> voFunction Member(Function function)
{
    return reinterpret_cast<voFunction>(function);
}

// Needed for the empty slots: reinterpret_cast does not turn nullptr into a function pointer, so
// the template would not compile for them.
voFunction Member(std::nullptr_t)
{
    return nullptr;
}

// The position of an argument becomes its slot number, as a braced list keeps the order.
template <class... Members> std::vector<voFunction> Table(Members... members)
{
    return {Member(members)...};
}

// The slots must match the numbers the plug-in asks for. In the segment table, for example, Range
// is 1, CandidateCount 2 and CandidateAt 3, with an empty slot 0 in front.
const std::map<uint32_t, std::vector<voFunction>>& Interfaces()
{
    // Built once and never changed, so the pointers that voGetInterface hands out stay valid. They
    // carry no length, so each table has to reach the highest slot that is asked for.
    static const std::map<uint32_t, std::vector<voFunction>> tables = {
        {voNumbers::kIterator, Table(&AtEnd)},
        {voNumbers::kAttach, Table(&Attach)},
        {voNumbers::kInk, Table(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                &AddInk)},
        {voNumbers::kInputTarget, Table(nullptr, &GiveInput)},
        {voNumbers::kRunnable, Table(&Run)},
        {voNumbers::kCandidates, Table(nullptr, &GetCandidates)},
        {voNumbers::kCandidateLabel, Table(nullptr, nullptr, &CandidateLabel)},
        {voNumbers::kRecognitionResult, Table(&GetResult)},
        {voNumbers::kModelLabel, Table(&ModelLabel)},
        {voNumbers::kKnowledgeModels, Table(&ModelCount, &ModelAt)},
        {voNumbers::kModelSwitch, Table(nullptr, nullptr, nullptr, &SwitchModel)},
        {voNumbers::kShapeDocumentInterface,
         Table(&ClearDocument, &AddInk, nullptr, nullptr, nullptr, &SegmentCount, &SegmentAt)},
        {voNumbers::kLineRecord, Table(&LineRecord)},
        {voNumbers::kDecoratedLineRecord, Table(&DecoratedRecord)},
        {voNumbers::kArcRecord, Table(&ArcRecord)},
        {voNumbers::kSegment, Table(nullptr, &Range, &CandidateCount, &CandidateAt)},
        {voNumbers::kCandidate, Table(&CandidateModel, nullptr, nullptr, &PrimitiveCount, &PrimitiveAt)},
        {voNumbers::kProcessor, Table(&Process)},
    };
    return tables;
}

// A data entry in one of the engine's small formats: "CHARSET name",
// "LANGUAGE name" then "count label" lines, or "SHAPES" then model labels.
Object* Parse(const std::string& bytes)
{
    std::istringstream lines(bytes);
    // The first line decides the format; empty data has none and gives null.
    std::string first;
    if (!std::getline(lines, first))
        return nullptr;
    if (first.rfind("CHARSET ", 0) == 0)
    {
        Object* object = Make(voNumbers::kCharset);
        // Skips the eight characters of "CHARSET " with its blank.
        object->text = first.substr(8);
        return object;
    }
    if (first.rfind("LANGUAGE", 0) == 0)
    {
        Object* object = Make(voNumbers::kLanguageResource);
        std::string line;
        while (std::getline(lines, line))
        {
            const size_t blank = line.find(' ');
            // Splits at the first blank only, so "2 hello world" gives the label "hello world" for
            // two strokes. Lines without a blank, or starting with one, are passed over.
            if (blank != std::string::npos && blank > 0)
                object->labels[static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10))] = line.substr(blank + 1);
        }
        return object;
    }
    if (first == "SHAPES")
    {
        Object* object = Make(voNumbers::kShapeKnowledge);
        std::string line;
        while (std::getline(lines, line))
            if (!line.empty())
                object->models.push_back(line);
        return object;
    }
    // An unknown heading makes no object, so the load fails and the shape recognizer's preparation
    // with it.
    return nullptr;
}
} // namespace

// C linkage keeps the plain names that a lookup by name needs, and default visibility exports them
// even if the library is built with hidden symbols.
#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

// Reads the environment each time. The mode is shared, so a new engine also changes how engines
// already living answer.
ENGINE_EXPORT voEngine voCreateEngine(uint32_t version)
{
    if (version != voNumbers::kEngineVersion)
        return nullptr;
    Engine* engine = new Engine{version};
    std::lock_guard<std::mutex> hold(g_lock);
    g_mode = ReadMode();
    g_engines.insert(engine);
    ++g_nEnginesCreated;
    return engine;
}

// A second destroy finds nothing in the table and returns 0. Objects are not released along with
// the engine, so those left behind still show in voDoubleLiveObjects.
ENGINE_EXPORT voBool voDestroyEngine(voEngine engine)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_engines.erase(engine) == 0)
        return 0;
    delete static_cast<Engine*>(engine);
    return 1;
}

ENGINE_EXPORT int32_t voGetError(voEngine)
{
    return 0;
}

ENGINE_EXPORT voBool voSetError(voEngine, int32_t)
{
    return 1;
}

// A missing table can mean a dead engine, an unknown number or a lie. In Bytes mode one byte value
// in eight hides the table, and 0 tells the truth.
ENGINE_EXPORT voInterfaceTable voGetInterface(voEngine engine, uint32_t interfaceNumber)
{
    if (!Alive(engine) || Mode() == Hostile::Tables)
        return nullptr;
    if (Mode() == Hostile::Bytes && (NextByte() & 7) == 1)
        return nullptr;
    const auto found = Interfaces().find(interfaceNumber);
    return found != Interfaces().end() ? found->second.data() : nullptr;
}

ENGINE_EXPORT voBool voImplements(voEngine, uint32_t, uint32_t interfaceNumber)
{
    return Interfaces().count(interfaceNumber) != 0 ? 1 : 0;
}

#ifndef ENGINE_DOUBLE_WITHOUT_IS_COMPATIBLE
// Left out when the macro is defined, which builds an engine library lacking this one entry point.
ENGINE_EXPORT voBool voIsCompatible(voEngine, voReference object, uint32_t)
{
    return Find(object) != nullptr ? 1 : 0;
}
#endif

ENGINE_EXPORT voBool voGetTypeProperty(voEngine, uint32_t, uint32_t, void*, size_t)
{
    return 0;
}

ENGINE_EXPORT voBool voSetTypeProperty(voEngine, uint32_t, uint32_t, const void*, size_t)
{
    return 0;
}

// Makes only objects that start empty. Language and shape knowledge come from voLoadObject, while
// segments, candidates and primitives come from their parents.
ENGINE_EXPORT voReference voCreateObject(voEngine engine, uint32_t type)
{
    if (!Alive(engine))
        return nullptr;
    switch (type)
    {
    case voNumbers::kInkInput:
    case voNumbers::kHandwriting:
    case voNumbers::kShapeSegmenter:
    case voNumbers::kShapeRecognizer:
    case voNumbers::kShapeDocument:
        return Make(type);
    default:
        return nullptr;
    }
}

// Takes exactly size bytes as the name and looks for no terminating zero. More than 64 bytes are
// refused.
ENGINE_EXPORT voReference voCreateObjectEx(voEngine engine, uint32_t type, const void* parameter, size_t size)
{
    if (!Alive(engine) || type != voNumbers::kCharset || parameter == nullptr || size > 64)
        return nullptr;
    Object* object = Make(type);
    object->text.assign(static_cast<const char*>(parameter), size);
    return object;
}

// Reads all the data before parsing it, so the reader and its parameter are not needed after the
// call.
ENGINE_EXPORT voReference voLoadObject(voEngine engine, voReadFunction read, void* parameter)
{
    if (!Alive(engine) || read == nullptr)
        return nullptr;
    return Parse(ReadAll(read, parameter));
}

ENGINE_EXPORT voReference voMakeObject(voEngine, uint32_t, const void*, size_t)
{
    return nullptr;
}

ENGINE_EXPORT voBool voStoreObject(voEngine, voReference, void*, void*)
{
    return 0;
}

ENGINE_EXPORT voReference voAcquireObject(voEngine, voReference)
{
    return nullptr;
}

// Removes the handle from the table before deleting it, so a second release returns 0 and does not
// touch the freed object.
ENGINE_EXPORT voBool voReleaseObject(voEngine, voReference handle)
{
    std::lock_guard<std::mutex> hold(g_lock);
    Object* object = static_cast<Object*>(handle);
    if (g_objects.erase(object) == 0)
        return 0;
    delete object;
    return 1;
}

ENGINE_EXPORT voBool voIsSame(voEngine, voReference a, voReference b)
{
    return a == b ? 1 : 0;
}

// A dead handle gives 0, so the caller sees a type it does not know.
ENGINE_EXPORT uint32_t voGetType(voEngine, voReference handle)
{
    Object* object = Find(handle);
    return object != nullptr ? object->type : 0;
}

ENGINE_EXPORT voBool voGetProperty(voEngine, voReference, uint32_t, void*, size_t)
{
    return 0;
}

// Checks the handle, the pointer and the size of 4 but stores nothing, so the recognizer's
// threshold and mode do not change the answers.
ENGINE_EXPORT voBool voSetProperty(voEngine, voReference handle, uint32_t, const void* value, size_t size)
{
    return Find(handle) != nullptr && value != nullptr && size == 4 ? 1 : 0;
}

// ---- what the tests ask of the double

ENGINE_EXPORT uint32_t voDoubleEnginesCreated()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_nEnginesCreated;
}

ENGINE_EXPORT uint32_t voDoubleLiveEngines()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return static_cast<uint32_t>(g_engines.size());
}

// Counts the objects of all engines together. A test that has unloaded its recognizers can compare
// this with the number from before to find a missing release.
ENGINE_EXPORT uint32_t voDoubleLiveObjects()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return static_cast<uint32_t>(g_objects.size());
}

// Copies the bytes, so the caller may free them, and starts reading from the first again. An empty
// range ends Bytes mode and brings back the one from the environment.
ENGINE_EXPORT void voDoubleSetHostileBytes(const uint8_t* bytes, size_t size)
{
    g_hostileBytes.assign(bytes, bytes + size);
    g_nHostileAt = 0;
}
