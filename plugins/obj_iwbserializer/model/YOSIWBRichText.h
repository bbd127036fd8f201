// What RTF runs become in the interchange model.
#pragma once

#include <vector>

#include "YOSIWBCounters.h"
#include "YOSRTFParser.h"
#include "YOSRTFWriter.h"
#include "YOSSVGTSpan.h"
#include "YOSSVGTextStyle.h"

// Where span extensions go: the interchange document keeps them by kind and
// owner id.
class YOSIWBExtensionRegistrar
{
public:
    virtual ~YOSIWBExtensionRegistrar() = default;
    // Retains the extension when kept; false when refused.
    virtual bool RegisterExtension(int32_t kind, const YDKString& id, YOSIWBSvgExtension* extension) = 0;
    // The extension kept under the kind and id, with a reference; null when
    // none is.
    virtual YDKPtr<YOSIWBSvgExtension> FindExtension(int32_t kind, const YDKString& id)
    {
        (void)kind;
        (void)id;
        return YDKPtr<YOSIWBSvgExtension>();
    }
};

// The registry kinds of element and text-span extensions.
constexpr int32_t YOS_IWB_EXTENSION_ELEMENT = 0;
constexpr int32_t YOS_IWB_EXTENSION_TSPAN = 3;

// A text element's content in order: spans and string objects (text pieces,
// "svg:tbreak" and "svg:tbreak-list").
using YOSIWBTextContent = std::vector<YDKPtr<YOSObject>>;

// The style of one text run: size, fill from the run's colour (low 8 bits of
// each component), white second colour, weight, style, decoration, the
// paragraph's alignment and the run's font family (also when empty).
void YOSIWBStyleFromRun(const YOS_RTF_RUN& run, YOSSVGTextStyle* style);

// RTF into content: per text run a span (its style from the run) and a
// string with the run's text; per paragraph end "svg:tbreak", or
// "svg:tbreak-list" after a list paragraph. The first span of a list
// paragraph registers a "list" extension and keeps it. False, with nothing added, when
// the RTF does not read; false when a registration is refused (what was
// added stays).
bool AddTextSpansFromRTF(YOSIWBTextContent& content, const YDKString& rtf, YOSIWBCounters& counters,
                         YOSIWBExtensionRegistrar& registrar);

// 2 for the span's type id, 1 for the string object's, 0 otherwise.
int32_t GetTextItemKind(const YOSIID& id);
// The style's effects word for the RTF writer: byte 0 bold (weight "bold"),
// byte 1 italic (style 3), byte 2 underline (decoration 1), byte 3
// strike-through (always clear).
void UpdateStyleFlags(YOSSVGTextStyle* style);
// The RTF of one run of text in the style: escaped, wrapped in the writer's
// bold, italic and underline runs, with the style's font, colour and size.
YDKString WriteStyledRun(YOSSVGTextStyle* style, YOSRTFWriter& writer, const YDKString& text);

// The writer's paragraph start for a style's alignment ("start" and "end"
// as "left" and "right", "justify" through the justify flag).
YDKString YOSIWBParagraphStart(YOSRTFWriter& writer, const YDKString& alignment, const YDKString& listStyle);

// The RTF of a span and its descendants (a span's ToRTF): its paragraph
// start when `forceOwn` or when it is a list item, its run, then its
// children, each span child starting a paragraph when its list state or
// alignment changes. `paragraphOpen` is shared through the whole text.
YDKString SpanToRTF(YOSSVGTSpan& span, bool forceFirstChild, bool forceOwn, YOSRTFWriter& writer,
                    bool& paragraphOpen);
