// The interchange element "svg:tspan": a piece of text with its own style,
// possibly holding nested spans, text pieces and paragraph breaks.
#pragma once

#include <vector>

#include "YDKPtr.h"
#include "YDKString.h"
#include "YOSIWBCounters.h"
#include "YOSIWBExtensions.h"
#include "YOSSVGTextStyle.h"

class YOSSVGTSpan : public YOSIWBObject
{
public:
    // Span trees deeper than this are not followed (written, or read as
    // plain text); a file's deeper spans are flattened into their parent.
    static constexpr int kMaxDepth = 64;

    // Identifier "tspan<n>" from the document's counter.
    explicit YOSSVGTSpan(YOSIWBCounters& counters);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGTSpan; }

    YDKString GetId() const { return m_id; }
    void SetId(const YDKString& id) { m_id = id; }
    YDKString GetFileId() const { return m_fileId; }
    void SetFileId(const YDKString& id) { m_fileId = id; }

    YOSSVGTextStyle GetStyle() const { return m_style; }
    void SetStyle(const YOSSVGTextStyle& style);
    YOSSVGTextStyle& Style() { return m_style; }
    YDKString GetText() const { return m_text; }
    void SetText(const YDKString& text) { m_text = text; }

    // A span or a string object (a text piece or "svg:tbreak"); null does
    // nothing.
    void AddChild(YOSObject* child);
    size_t GetChildCount() const { return m_children.size(); }
    YOSObject* GetChildAt(size_t index) const { return index < m_children.size() ? m_children[index].Get() : nullptr; }

    void SetExtension(YOSIWBTSpanExt* extension);
    YOSIWBTSpanExt* GetExtension() const { return m_extension.Get(); }
    uint8_t GetListFlag() const { return m_listFlag; }
    void SetListFlag(uint8_t flag) { m_listFlag = flag; }
    // An extension of type "list" or "normal".
    bool IsListItem() const;

    // "id", "font-family", "font-size", "font-style", "fill", "font-weight",
    // "text-align", "text-decoration"; false at the first refusal.
    bool WriteAttributes(YOSXMLElement* element) const;
    // A new "svg:tspan" under the parent with the span's attributes, its
    // text as CDATA, then its children in order: spans, breaks as
    // "svg:tbreak" and text pieces as CDATA, but for the first piece when
    // it repeats the span's text.
    bool Serialize(YOSXMLNode* parent, YOSXMLElement** out) const;
    // The string children that are no break, and the span children's plain
    // text, in order; the span's own text is not part of it.
    YDKString GetPlainText() const;

private:
    bool SerializeAt(YOSXMLNode* parent, YOSXMLElement** out, int depth) const;
    void AppendPlainText(std::wstring& out, int depth) const;

    YDKString m_id;
    YDKString m_fileId;
    YOSSVGTextStyle m_style;
    std::vector<YDKPtr<YOSObject>> m_children;
    YDKPtr<YOSIWBTSpanExt> m_extension;
    YDKString m_text;
    uint8_t m_listFlag = 0;
};

// The string object's text when the object is one, else null.
YOSString* YOSIWBAsString(YOSObject* object);
// The span when the object is one, else null.
YOSSVGTSpan* YOSIWBAsSpan(YOSObject* object);
