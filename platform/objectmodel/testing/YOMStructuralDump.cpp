/*
 * Walks a model tree depth first and writes it as indented text that tests can compare as a
 * string. The entry function starts one recursive walk over a shared stream. For an object the
 * walk writes a head line, then its points, text, image, page background, metadata and children,
 * in that fixed order, so equal trees give equal text. Small helpers settle how numbers, colours
 * and metadata values look. The objects are only borrowed; what the getters hand out is held for
 * the length of one step.
 */
#include "YOMStructuralDump.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "YDKPtr.h"
#include "YDKPlatform.h"
#include "yom/YOMObjectModel.h"
#include "ygs/YGSGraphics.h"

namespace
{
const char* KindName(uint32_t kind)
{
    switch (kind)
    {
    case YOM_OBJECT_LINE:
        return "line";
    case YOM_OBJECT_RECTANGLE:
        return "rectangle";
    case YOM_OBJECT_ELLIPSE:
        return "ellipse";
    case YOM_OBJECT_POLYGON:
        return "polygon";
    case YOM_OBJECT_TEXT:
        return "text";
    case YOM_OBJECT_IMAGE:
        return "image";
    case YOM_OBJECT_STROKE:
        return "stroke";
    case YOM_OBJECT_MULTIMEDIA:
        return "multimedia";
    case YOM_OBJECT_GROUP:
        return "group";
    case YOM_OBJECT_LAYER:
        return "layer";
    case YOM_OBJECT_PAGE:
        return "page";
    case YOM_OBJECT_DOCUMENT:
        return "document";
    default:
        // Kinds without a name share this word, so two different unknown kinds look alike in the
        // dump.
        return "kind";
    }
}

// Numbers through the C locale's %g, which never groups digits.
std::string Number(double value)
{
    char text[32];
    // %g keeps six significant digits: 0.5 gives "0.5" and 1234567 gives "1.23457e+06". Smaller
    // differences do not show.
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08x", value);
    return text;
}

// Probes the value's interfaces in turn, string, data, then model object, and the first that
// answers decides the form. The value must not be null; DumpOne writes "?" for that case itself.
std::string Value(YOSObject* value)
{
    YDKPtr<YOSString> text;
    if (value->QueryInterface(IID_YOSString, text.Receive()))
        return "string \"" + YDKToUTF8(text->GetBuffer()) + "\"";
    YDKPtr<YOSData> data;
    if (value->QueryInterface(IID_YOSData, data.Receive()))
    {
        std::string bytes = "data " + std::to_string(data->GetSize());
        // Shows at most 16 bytes; later ones count only in the size. Hex gives ten characters, so
        // for byte 255 substr(8) cuts "0x000000ff" down to "ff".
        for (uint32_t i = 0; i < data->GetSize() && i < 16; ++i)
            bytes += " " + Hex(data->GetData()[i]).substr(8);
        return bytes;
    }
    // A model object held as metadata is named by kind only. The walk does not go into it, so a
    // reference back into the tree cannot make it loop.
    YDKPtr<YOMObject> object;
    if (value->QueryInterface(IID_YOMObject, object.Receive()))
        return std::string("object ") + KindName(object->GetType());
    // Any other value is told by the first 32 bits of its type id.
    const YOSIID* type = value->GetTypeId();
    return "value " + (type != nullptr ? Hex(type->Data1) : std::string("?"));
}

void DumpOne(YOMObject* object, unsigned options, int depth, std::ostringstream& out);

void Line(std::ostringstream& out, int depth, const std::string& text)
{
    out << std::string(size_t(depth) * 2, ' ') << text << '\n';
}

void DumpOne(YOMObject* object, unsigned options, int depth, std::ostringstream& out)
{
    // Zeroed first because the result of GetGeometry is not checked: corners it leaves untouched
    // print as 0,0.
    YOSPOINT a{}, b{};
    float angle = 0.0f;
    object->GetGeometry(&a, &b, &angle);
    std::string head = KindName(object->GetType());
    if (options & YOM_DUMP_IDS)
    {
        head += " id=" + std::to_string(object->GetId());
        YDKPtr<YOSString> text;
        // Asking makes one where the object has none (not in snapshots).
        if (object->GetIdText(&text))
            head += " uuid=" + YDKToUTF8(text->GetBuffer());
    }
    head += " at " + Number(a.x) + "," + Number(a.y) + " " + Number(b.x) + "," + Number(b.y) + " angle " +
            Number(angle) + " line " + Number(object->GetLineWidth()) + "/" + Hex(object->GetLineColor()) + "/" +
            std::to_string(object->GetLineStyle()) + "/" + std::to_string(object->GetLineEnds()) + " fill " +
            Hex(object->GetFillColor()) + " alpha " + std::to_string(object->GetTransparency()) + " visible " +
            std::to_string(object->IsVisible()) + " mode " + std::to_string(object->GetMode()) + " aux " +
            std::to_string(object->GetAuxValue1()) + "," + std::to_string(object->GetAuxValue2());
    // The active child is written only where there are children and the index is not negative.
    if (object->GetChildCount() > 0 && object->GetActiveChildIndex() >= 0)
        head += " active " + std::to_string(object->GetActiveChildIndex());
    Line(out, depth, head);
    if (object->GetPointCount() > 0)
    {
        std::string points = "points " + std::to_string(object->GetPointCount());
        const YOSPOINT* p = object->GetPoints();
        for (uint32_t i = 0; i < object->GetPointCount(); ++i)
            points += " " + Number(p[i].x) + "," + Number(p[i].y);
        // Times are optional and run parallel to the points, one for each, so the point count
        // bounds this loop too.
        if (const uint32_t* times = object->GetTimes())
        {
            points += " times";
            for (uint32_t i = 0; i < object->GetPointCount(); ++i)
                points += " " + std::to_string(times[i]);
        }
        Line(out, depth + 1, points);
    }
    YDKPtr<YOSString> text;
    if (object->GetText(&text))
        Line(out, depth + 1, "text \"" + YDKToUTF8(text->GetBuffer()) + "\"");
    YDKPtr<YGSImage> image;
    if (object->GetImage(&image))
        Line(out, depth + 1, "image " + std::to_string(image->GetWidth()) + "x" + std::to_string(image->GetHeight()));
    YDKPtr<YOMPage> page;
    // Only a page answers this query. Its background object is dumped two levels down, under the
    // "background mode" line, which keeps it apart from the page's children one level down.
    if (object->QueryInterface(IID_YOMPage, page.Receive()))
    {
        YDKPtr<YOMObject> background;
        Line(out, depth + 1, "background mode " + std::to_string(page->GetBackgroundMode()));
        if (page->GetBackgroundImage(&background))
            DumpOne(background, options, depth + 2, out);
    }
    YDKPtr<YOSList> keys;
    if (object->GetMetadataKeys(&keys) && !keys.IsNull())
    {
        YOSInterface* key = nullptr;
        // Popping empties the list and leaves each key's reference to this loop. The keys are
        // taken to be strings, without a check.
        while (keys->PopHead(&key))
        {
            const wchar_t* name = static_cast<YOSString*>(key)->GetBuffer();
            YDKPtr<YOSObject> value;
            // Starts at 0 so that a failed read of the flags still prints a definite number.
            uint32_t flags = 0;
            object->GetMetadataFlags(name, &flags);
            object->GetMetadata(name, &value);
            Line(out, depth + 1,
                 "meta " + YDKToUTF8(name) + " flags " + std::to_string(flags) + " = " +
                     (value.IsNull() ? std::string("?") : Value(value)));
            // Comes last because name points into the key's own buffer and is used up to the line
            // above.
            key->Release();
        }
    }
    // Children follow in index order, one level deeper; one that GetChild does not deliver gets no
    // line.
    for (uint32_t i = 0; i < object->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (object->GetChild(i, &child))
            DumpOne(child, options, depth + 1, out);
    }
}
} // namespace

std::string YOMStructuralDump(YOMObject* object, unsigned options)
{
    std::ostringstream out;
    // A null object still gives a line, so a test can compare a missing tree like any other.
    if (object == nullptr)
        return "none\n";
    DumpOne(object, options, 0, out);
    return out.str();
}
