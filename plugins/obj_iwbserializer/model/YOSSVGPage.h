// The pages of an interchange document, the page set that holds them in
// order, and the "svg:switch" container of alternative elements.
#pragma once

#include <vector>

#include "YOSSVGElement.h"

class YOSSVGPage : public YOSSVGContainer
{
public:
    // Id "page<n>" from the document's page counter, which also gives the
    // page number; a given id replaces the default one (null keeps it).
    explicit YOSSVGPage(YOSIWBCounters& counters, const wchar_t* id = nullptr);

    const YOSIID* GetTypeId() override { return &IID_YOSSVGPage; }

    // The first child tells the background: a rectangle marked as
    // background gives kind 1 and its fill, an image so marked kind 2 and
    // the image, anything else kind 0.
    YOSBOOL AddChild(YOSIWBObject* child) override;
    // "id", then each child in order in its own element ("svg:a",
    // "svg:switch", "svg:g", or the tag of its type) until one fails.
    YOSBOOL Serialize(YOSXMLNode* node) override;

    int32_t GetBackgroundKind() const { return m_backgroundKind; }
    uint32_t GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(uint32_t argb) { m_backgroundColor = argb; }
    // No reference added.
    YOSSVGElement* GetBackgroundImage() const { return m_backgroundImage.Get(); }
    int32_t GetPageNumber() const { return m_pageNumber; }

    // The text after the first "#" (all of it without one) is the page's
    // id or one of its children's ids.
    bool MatchesReference(const wchar_t* reference) const;

private:
    int32_t m_backgroundKind = 0;
    uint32_t m_backgroundColor = 0xFFFFFFFFu;
    YDKPtr<YOSSVGElement> m_backgroundImage;
    int32_t m_pageNumber = 0;
};

class YOSSVGPageSet : public YOSIWBObject, public YOSIWBSerializable
{
public:
    YOSSVGPageSet() = default;

    const YOSIID* GetTypeId() override { return &IID_YOSSVGPageSet; }

    // Kept with a reference; null is refused.
    bool AddPage(YOSSVGPage* page);
    size_t GetPageCount() const { return m_pages.size(); }
    YOSSVGPage* GetPageAt(size_t index) const { return index < m_pages.size() ? m_pages[index].Get() : nullptr; }
    // Empty for an empty set.
    YDKString GetLastPageId() const;
    // The number of the first page whose MatchesReference takes the text;
    // -1 when none does.
    int32_t FindPageNumber(const wchar_t* reference) const;
    // One "svg:page" per page, each written while all before it were; a
    // failure leaves the later ones empty and the result 0.
    YOSBOOL Serialize(YOSXMLNode* node) override;

private:
    std::vector<YDKPtr<YOSSVGPage>> m_pages;
};

class YOSSVGSwitch : public YOSSVGContainer
{
public:
    // Id "switch<n>" from the document's switch counter.
    explicit YOSSVGSwitch(YOSIWBCounters& counters);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    const YOSIID* GetTypeId() override { return &IID_YOSSVGSwitch; }
    // Drawing elements, each in the element of its type, and links as
    // "svg:a"; anything else ends the writing with 0.
    YOSBOOL Serialize(YOSXMLNode* node) override;
};
