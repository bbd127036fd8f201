// The interchange text box "svg:textarea": its style and its content of
// spans, text pieces and paragraph breaks; written as nested "svg:tspan"
// elements, handed back as RTF, filled from RTF or from a file's elements.
#pragma once

#include "YOSIWBRichText.h"
#include "YOSSVGElement.h"

class YOSSVGText : public YOSSVGElement
{
public:
    // Box 0, default style, no content, id "text<n>".
    explicit YOSSVGText(YOSIWBCounters& counters);
    YOSSVGText(YOSIWBCounters& counters, float x, float y, float width, float height);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGText; }

    YOSSVGTextStyle GetTextStyle() const { return m_style; }
    void SetTextStyle(const YOSSVGTextStyle& style);
    YOSSVGTextStyle& TextStyle() { return m_style; }
    // The element extension's list mark is "list".
    bool IsList() const;

    // Null is ignored.
    void AddContent(YOSObject* item);
    const YOSIWBTextContent& GetContent() const { return m_content; }
    YOSIWBTextContent& Content() { return m_content; }

    // "id", "x", "y", "width", "height"; then a span of the element's style
    // holding the content's spans and breaks, a list span holding what
    // follows it up to its "svg:tbreak-list". Only the box attributes decide
    // the result.
    YOSBOOL Serialize(YOSXMLNode* node) override;
    // The content as one RTF document: "Arial" is font 0, text pieces run
    // in the element's style, spans write themselves.
    YDKString GetRTF();
    // RTF into the content (see AddTextSpansFromRTF); list extensions go to
    // the registrar.
    bool LoadRTF(const YDKString& rtf, YOSIWBCounters& counters, YOSIWBExtensionRegistrar& registrar);
    // The text pieces that are no break, and the spans' plain text, in order.
    YDKString GetPlainText() const;
    // The id of the outer span the element's style is written in.
    const YDKString& GetStyleSpanId() const { return m_wrapperId; }
    void SetStyleSpanId(const YDKString& id) { m_wrapperId = id; }

private:
    YOSSVGTextStyle m_style;
    YOSIWBTextContent m_content;
    // The id of the outer span the element's style is written in.
    YDKString m_wrapperId;
};

// Applies the text-style attributes an element carries ("fill",
// "font-family", "font-size" unless within 0.0001 of 0, "font-weight",
// "font-stretch", "font-style", "text-align", "text-decoration" "none" or
// "underline"); absent ones leave the style as it was.
void YOSIWBReadTextStyle(YOSXMLElement* element, YOSSVGTextStyle* style);

// A file's "svg:tspan" read with the style it inherits: its "id" (file id,
// and the span's id when given), its own style attributes, its first text
// as its text (kept as it stands), its text and CDATA children and
// "svg:tbreak" elements as pieces, nested spans as children. Spans deeper
// than YOSSVGTSpan::kMaxDepth are flattened into the deepest span kept:
// their texts and breaks become its pieces. The extension of kind 3 under the
// id, when the registrar knows one, is the span's.
YDKPtr<YOSSVGTSpan> YOSIWBReadSpan(YOSXMLElement* element, const YOSSVGTextStyle& inherited,
                                   YOSIWBCounters& counters, YOSIWBExtensionRegistrar* registrar);

// A file's "svg:text" or "svg:textarea": id, box, transform and style, and
// its children as content (text and CDATA as pieces, "svg:tbreak" as the
// break piece, "svg:tspan" as spans). A lone outer span without text of its
// own, as this model writes the element's style, gives the element its
// style, id and content back. An "svg:a" child gives its first text as a
// piece for the kinds that act (sound, page, web, file), and the last one
// its kind and target to `link`. Null when the node is no element.
struct YOSIWBTextLink
{
    bool seen = false;
    int32_t kind = 0;
    YDKString target;
};
YDKPtr<YOSSVGText> YOSIWBReadText(YOSXMLElement* element, YOSIWBCounters& counters,
                                  YOSIWBExtensionRegistrar* registrar, YOSIWBTextLink* link = nullptr);
