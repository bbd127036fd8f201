// What the object model's tests share: a core with the kit bound, the
// factory, small builders, a bitmap image of our own and a listener that
// writes each document event down as text.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestInstallation.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YOMObjectFactoryImpl.h"
#include "YOMStructuralDump.h"
#include "YorelCounted.h"
#include "YorelTestSupport.h"
#include "yom/YOMObjectModel.h"

namespace yomtest
{
// A bitmap of w x h pixels all of one value.
class TestBitmap final : public yoreldouble::Counted<YGSBitmapImage, YGSImage, YOSObject>
{
public:
    // Four bytes a pixel, rows without padding: 4 x 3 makes 48 bytes, each equal to fill. The cast
    // makes the product a size_t from the first factor on.
    TestBitmap(uint32_t width, uint32_t height, uint8_t fill)
        : m_nWidth(width), m_nHeight(height), m_pixels(size_t(width) * height * 4, fill)
    {
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        // The copy gets its own pixels, so a later SetPixelData on one does not show in the other.
        // It goes out with the reference it was created with.
        TestBitmap* copy = new TestBitmap(m_nWidth, m_nHeight, 0);
        copy->m_pixels = m_pixels;
        *out = copy;
        return 1;
    }
    // Compares identity, not content: a clone with the same pixels counts as different.
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YGSBitmapImage; }
    // Refuses, so a test that needs the content has to read it through GetPixelData.
    YOSBOOL Save(YOSIO*, const wchar_t*) override { return 0; }
    uint32_t GetWidth() override { return m_nWidth; }
    uint32_t GetHeight() override { return m_nHeight; }
    void SetFlags(uint32_t, uint32_t) override {}
    uint32_t GetFlags() override { return 0; }
    // Copies the whole picture. No size is passed, so the caller's buffer must hold width x height
    // x 4 bytes.
    YOSBOOL GetPixelData(void* buffer) override
    {
        std::copy(m_pixels.begin(), m_pixels.end(), static_cast<uint8_t*>(buffer));
        return 1;
    }
    YOSBOOL SetPixelData(const void* buffer) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        // Reads as many bytes as the picture has; the size of m_pixels stays as the constructor
        // set it.
        std::copy(bytes, bytes + m_pixels.size(), m_pixels.begin());
        return 1;
    }
    YOSBOOL IsValid() override { return 1; }

private:
    uint32_t m_nWidth;
    uint32_t m_nHeight;
    std::vector<uint8_t> m_pixels;
};

class ModelTest : public ::testing::Test
{
protected:
    // The core is a member declared before the kit, so its root exists by now. Attach takes over
    // the new factory's first reference.
    ModelTest()
    {
        m_kit.reset(new YDKModule(m_core.Root(), nullptr));
        EXPECT_TRUE(m_kit->IsReady());
        m_factory.Attach(new YOMObjectFactoryImpl());
    }
    // The factory goes before the kit, and the core outlives both as a member. Objects held in a
    // derived fixture's fields are already released when this runs.
    ~ModelTest() override
    {
        m_factory.Release();
        m_kit.reset();
    }

public:
    YDKPtr<YOMObject> Rect(float x = 10, float y = 10)
    {
        YDKPtr<YOMObject> object;
        m_factory->CreateRectangle(nullptr, x, y, x + 50, y + 40, 0.0f, 2.0f, 0xFF0000FFu, 0, 0xFF00FF00u, 255,
                                   &object);
        return object;
    }
    // Point i lies at (x + i, 2i). With the defaults the last is (15, 30), while the frame reaches
    // to (16, 32), one step past it.
    YDKPtr<YOMObject> Stroke(uint32_t points = 16, float x = 0)
    {
        std::vector<YOSPOINT> list;
        for (uint32_t i = 0; i < points; ++i)
            list.push_back(YOSPOINT{x + float(i), float(i * 2)});
        YDKPtr<YOMObject> object;
        m_factory->CreateStroke(nullptr, x, 0, x + float(points), float(points * 2), 0.0f, list.data(), points, 3.0f,
                                0xFF000000u, 0, YOM_COLOR_NONE, 255, &object);
        return object;
    }
    YOMObjectFactory* Factory() { return m_factory; }
    static YDKPtr<YGSImage> Bitmap(uint8_t fill)
    {
        YDKPtr<YGSImage> image;
        image.Attach(new TestBitmap(4, 3, fill));
        return image;
    }
    // An image object of a 4 x 3 bitmap at (5, 6).
    YDKPtr<YOMObject> Image(uint8_t fill)
    {
        YDKPtr<YOMObject> object;
        // The temporary pointer lets go of the bitmap at the end of this statement, so from then
        // on it lives by the references taken during the call.
        m_factory->CreateImageObject(nullptr, 5, 6, Bitmap(fill), &object);
        return object;
    }
    YDKPtr<YOMObject> Layer(std::initializer_list<YOMObject*> children = {})
    {
        YDKPtr<YOMObject> layer;
        m_factory->CreateLayer(nullptr, List(children), &layer);
        return layer;
    }
    YDKPtr<YOMObject> Group(std::initializer_list<YOMObject*> children = {})
    {
        YDKPtr<YOMObject> group;
        // The frame is (0, 0)-(100, 100) whatever the children cover.
        m_factory->CreateGroup(nullptr, 0, 0, 100, 100, 0.0f, List(children), &group);
        return group;
    }
    YDKPtr<YOMPage> Page(std::initializer_list<YOMObject*> layers = {})
    {
        YDKPtr<YOMPage> page;
        m_factory->CreatePage(nullptr, 1024, 768, 0xFFFFFFFFu, List(layers), &page);
        return page;
    }
    YDKPtr<YOMDocument> Document(std::initializer_list<YOMObject*> pages = {})
    {
        YDKPtr<YOMDocument> document;
        m_factory->CreateDocument(nullptr, List(pages), &document);
        if (!document.IsNull())
        {
            // Both calls follow in this order before a test sees the document. If creation failed
            // they are skipped and the caller gets a null pointer.
            document->FinishBuild();
            document->PrepareForUse();
        }
        return document;
    }
    static YDKPtr<YOMObject> Child(YOMObject* parent, uint32_t index)
    {
        YDKPtr<YOMObject> child;
        parent->GetChild(index, &child);
        return child;
    }
    // Gives a null list, not an empty one, for no objects, so Layer(), Group(), Page() and
    // Document() without arguments pass null to the factory. Otherwise the order of the arguments
    // is kept.
    static YDKPtr<YOSList> List(std::initializer_list<YOMObject*> objects)
    {
        YDKPtr<YOSList> list;
        if (objects.size() == 0)
            return list;
        g_oObjectFactory->CreateList(&list);
        for (YOMObject* object : objects)
            list->AddTail(object);
        return list;
    }
    static YDKPtr<YOSString> String(const wchar_t* text)
    {
        YDKPtr<YOSString> string;
        g_oObjectFactory->CreateString(text, &string);
        return string;
    }
    // Empty if the object gives no id text. Asking can itself create the id, as the dump notes.
    static std::string IdText(YOMObject* object)
    {
        YDKPtr<YOSString> text;
        return object->GetIdText(&text) ? YDKToUTF8(text->GetBuffer()) : std::string();
    }

protected:
    // The order of these fields matters: they are built from the top down and destroyed from the
    // bottom up, so the kit and the factory never outlast the core.
    yoreltest::TestInstallation m_installation;
    yoreltest::TestCore m_core;
    std::unique_ptr<YDKModule> m_kit;
    YDKPtr<YOMObjectFactory> m_factory;
};

// Writes each event of a document down as "type group/code value value
// value", naming objects by the names the test gave them; the history's
// 4/1 only when asked.
class EventLog final : public YOSEventListenerCallback
{
public:
    // Keeps a plain pointer to the document, which must outlive the log because the destructor
    // still calls it. The type numbers are fetched before the listener is added, so the first
    // event can already be told apart.
    explicit EventLog(YOMDocument* document) : m_pDocument(document)
    {
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
        m_nDocumentType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_DOCUMENT);
        m_nQuietType = g_oEventFactory->RegisterEventType(&YOM_EVENT_TYPE_QUIET);
        EXPECT_TRUE(document->AddListener(m_listener));
    }
    ~EventLog() override { m_pDocument->RemoveListener(m_listener); }

    // Keyed by address and looked up when an event arrives, so a name counts only for later
    // events; naming an object again replaces its name.
    void Name(YOMObject* object, const std::string& name) { m_names[object] = name; }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        const uint32_t type = YOSEventTypeNumber(id);
        // Returns before the sender is looked at, so a skipped history event has no effect on
        // senderSteady.
        if (!history && YOSEventGroup(id) == 4 && YOSEventCode(id) == 1)
            return;
        std::string line = type == m_nDocumentType ? "edit" : (type == m_nQuietType ? "quiet" : "other");
        line += " " + std::to_string(YOSEventGroup(id)) + "/" + std::to_string(YOSEventCode(id));
        void* sender = YOSEventSender(event->GetData());
        if (m_pSender == nullptr)
            m_pSender = sender;
        // Once false it stays false. The sender must be the same for all events written down, not
        // null and not the document pointer itself.
        senderSteady = senderSteady && sender == m_pSender && sender != nullptr && sender != m_pDocument;
        for (uint32_t n = 1; n <= 3; ++n)
        {
            void* value = YOMEventValue(event, n);
            // Null values are left out without a mark, so a number 0 does not show and a later
            // value moves up in the line.
            if (value == nullptr)
                continue;
            auto named = m_names.find(value);
            if (named != m_names.end())
                line += " " + named->second;
            else if (n == 2 && YOSEventGroup(id) == 0 && YOSEventCode(id) == 1)
                line += " " + YDKToUTF8(static_cast<const wchar_t*>(value));
            else
                line += " " + std::to_string(reinterpret_cast<uintptr_t>(value));
        }
        lines.push_back(line);
    }

    std::vector<std::string> lines;
    bool senderSteady = true;
    // Whether the history's own events (4/1) are written down too.
    bool history = false;

private:
    YOMDocument* m_pDocument;
    YDKPtr<YOSEventListener> m_listener;
    std::map<void*, std::string> m_names;
    void* m_pSender = nullptr;
    uint32_t m_nDocumentType = 0;
    uint32_t m_nQuietType = 0;
};
} // namespace yomtest
