// An editor tool set: the current tool, every tool's drawing properties, the
// mode word and the selection style of one input, kept the same in every
// process through the message object "YOMEditorToolsMsgBus_%08X" (UID).
// Only the editor tools manager makes them.
//
// Locks: the message object's lock, then the state lock, never the other
// way round. Events are posted with neither held by this object.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOMObjectView.h"
#include "YOMToolsData.h"
#include "YOSMessage.h"
#include "yws/YWSEvents.h"

class YOMToolObject;

// The drawing properties of one tool.
struct YOM_PEN_INFO
{
    uint32_t kind = 0; // 0 none, 1 line, 2 rectangle, 4 ellipse, 8 polygon, 16 text, 64 ink
    float lineWidth = 0.0f;
    uint32_t lineColor = 0;
    uint32_t lineStyle = 0;
    uint32_t arrowStyle = 0;
    uint32_t fillColor = 0;
    uint8_t transparency = 0;
    std::wstring text;
    std::wstring fontFace;
    float fontSize = 0.0f;
    uint32_t textStyle = 0;
    uint32_t textColor = 0;
    uint32_t textFlags = 0;
    const YOSPOINT* points = nullptr; // a fixed outline table
    uint32_t pointCount = 0;
    uint32_t brush = 0;
};

// The 21 tools in the order a tool set fills its table.
extern const uint32_t YOM_TOOL_ORDER[21];
// The 17 tools of the property table (item 2), in its order.
extern const uint32_t YOM_TOOL_PROPERTY_ORDER[YOM_TOOL_PROPERTY_RECORDS];
// The initial record of a tool (before stored settings); kind 0 for codes
// that are no tool.
YOM_PEN_INFO YOMInitialPenInfo(uint32_t tool);
// The tool whose stored settings a tool shares.
uint32_t YOMSettingsTool(uint32_t tool);
// The properties a tool takes under a mode word.
uint32_t YOMAcceptedProperties(uint32_t tool, uint32_t mode);

class YOMEditorToolsImpl final : public YDKCounted<YOMEditorTools>,
                                 public YOSMessageObjectCallback,
                                 public YOSEventListenerCallback
{
public:
    // Reads the stored settings; the message object comes with Connect.
    YOMEditorToolsImpl(bool owner, const YWS_INPUT_INFO& input, uint32_t uid, uint32_t settingsIndex);
    ~YOMEditorToolsImpl() override;
    // Joins the message object (a client waits for its owner, see
    // YOSMessageFactory); called once, with no lock held.
    void Connect();

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // YOSEventCaster: listeners attach to GetEventSource instead.
    YOSBOOL AddListener(YOSEventListener*) override { return 0; }
    YOSBOOL RemoveListener(YOSEventListener*) override { return 0; }
    YOSBOOL HasListener(YOSEventListener*) override { return 0; }

    uint32_t GetStyleMask() override;
    uint32_t GetStyleFlags() override;
    float GetStyleLineWidth() override;
    uint32_t GetStyleLineColor() override;
    uint32_t GetStyleLineStyle() override;
    uint32_t GetStyleArrowStyle() override;
    void SetStyleLineWidth(float width) override;
    void SetStyleLineColor(uint32_t color) override;
    void SetStyleLineStyle(uint32_t style) override;
    void SetStyleArrowStyle(uint32_t style) override;
    uint32_t GetStyleFillColor() override;
    void SetStyleFillColor(uint32_t color) override;
    uint8_t GetStyleTransparency() override;
    void SetStyleTransparency(uint8_t transparency) override;
    // The text style belongs to the text editor: a tool set has none.
    YOSBOOL GetFontFace(YOSString** out) override
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
    float GetFontSize() override { return 0.0f; }
    uint32_t GetTextColor() override { return 0; }
    uint32_t GetTextStyle() override { return 0; }
    uint32_t GetTextStyleMask() override { return 0; }
    int32_t GetTextAlignment() override { return 0; }
    int32_t GetBullet() override { return 0; }
    void SetFontFace(const wchar_t*) override {}
    void SetFontSize(float) override {}
    void SetTextColor(uint32_t) override {}
    void SetTextStyle(uint32_t, uint32_t) override {}
    void SetTextAlignment(int32_t) override {}
    void SetBullet(int32_t) override {}

    uint32_t GetUID() override { return m_nUID; }
    void SetTool(uint32_t tool) override;
    uint32_t GetTool(YOMToolObject** object) override;
    uint32_t CreateToolObject(YOMToolObject** out) override;
    void SetLineWidth(uint32_t tool, float width) override;
    void SetLineColor(uint32_t tool, uint32_t color) override;
    void SetLineStyle(uint32_t tool, uint32_t style) override;
    void SetArrowStyle(uint32_t tool, uint32_t style) override;
    void SetFillColor(uint32_t tool, uint32_t color) override;
    void SetTransparency(uint32_t tool, uint8_t transparency) override;
    void SetToolProperties(uint32_t tool, uint32_t mask, float width, uint32_t lineColor, uint32_t lineStyle,
                           uint32_t arrowStyle, uint32_t fillColor, uint8_t transparency) override;
    YOSBOOL GetLineWidth(uint32_t tool, float* out) override;
    YOSBOOL GetLineColor(uint32_t tool, uint32_t* out) override;
    YOSBOOL GetLineStyle(uint32_t tool, uint32_t* out) override;
    YOSBOOL GetArrowStyle(uint32_t tool, uint32_t* out) override;
    YOSBOOL GetFillColor(uint32_t tool, uint32_t* out) override;
    YOSBOOL GetTransparency(uint32_t tool, uint8_t* out) override;
    void SendCommand(int32_t command, const wchar_t* text) override;
    void SetStyle(uint32_t mask, uint32_t flags, float width, uint32_t lineColor, uint32_t lineStyle,
                  uint32_t arrowStyle, uint32_t fillColor, uint8_t transparency) override;
    YOSBOOL GetEventSource(YOSEventSource** out) override;
    void ChangeMode(uint32_t set, uint32_t clear) override;
    void SetMode(uint32_t mode) override;
    uint32_t GetMode() override { return m_nMode.load(); }

    // The message object's callback (OnMessageData, GetVariableData,
    // OnConnected, EventToRequest, OnRequest in other texts).
    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t kind, YOSData** out) override;
    void OnDisconnected() override {}
    // A client publishes again what the owner had not sent back.
    void OnResynced() override;
    YOSBOOL SerializeEvent(YOSEvent* event, YOSData** out) override;
    YOSBOOL DeserializeEvent(const uint8_t* bytes, uint32_t length, YOSEvent** out) override;
    void OnEvent(YOSEvent*) override {}

    // The manager's shutdown: the current tool object goes, and no other is
    // made. A pending event may keep the set alive past the object model's
    // unloading, when releasing one of its objects would run unloaded code.
    void ReleaseToolObjects();

    // For tests and the manager.
    uint32_t GetSettingsIndex() const { return m_nSettingsIndex; }
    const YWS_INPUT_INFO& GetInput() const { return m_input; }
    bool IsOwner() const { return m_bOwner; }
    YOM_PEN_INFO GetPenInfo(uint32_t tool);
    std::wstring GetMessageObjectName() const { return m_name; }
    // The item 2 records as the getters fill them.
    std::vector<YOM_TOOL_RECORD> GetPropertyTable();

private:
    class Applying;

    void _LoadSettings();
    void _StoreSetting(uint32_t tool, const wchar_t* name, const void* bytes);
    YDKPtr<YOMToolObject> _MakeObject(const YOM_PEN_INFO& info);
    void _Publish(int32_t item);
    void _PostEvent(uint32_t code);
    // A style setter's common part: false when nothing changed.
    template <class T> void _SetStyleValue(uint32_t bit, T YOM_STYLE_VALUES::*field, T value);
    void _PostStyleChange(uint32_t bit);
    bool _IsApplying() const;
    uint32_t _Resolve(uint32_t tool);
    // A client: false for an owner's value sent before the owner had what
    // this process sent of the same item.
    bool _TakeEcho(int32_t kind, const uint8_t* bytes, uint32_t length);
    bool _IsUnpublished(int32_t kind);
    YOSBOOL _HandOut(int32_t kind, const std::vector<uint8_t>& bytes, YOSData** out);

    const bool m_bOwner;
    const YWS_INPUT_INFO m_input;
    const uint32_t m_nUID;
    const uint32_t m_nSettingsIndex;
    const std::wstring m_name;
    YDKPtr<YOSMessageObject> m_object;
    // Items changed here before Connect had its object: a client's object is
    // made only after its first synchronisation, and a change meanwhile
    // would reach nobody. Published once the object is there.
    std::vector<int32_t> m_unpublished;
    YDKPtr<YOSEventSource> m_source;
    std::recursive_mutex m_stateLock;
    std::map<uint32_t, YOM_PEN_INFO> m_tools;
    uint32_t m_nTool;
    YDKPtr<YOMToolObject> m_toolObject;
    bool m_bToolObjectsReleased = false;
    YOM_EDITOR_STYLE_DATA m_style;
    // Read by the GTK thread and the bus thread without the state lock.
    std::atomic<uint32_t> m_nMode{0xFFFFFFFFu};
    std::map<uint32_t, uint32_t> m_toolModes;
    // The thread applying received values: what it changes is not published.
    std::atomic<std::thread::id> m_applyingThread{};
    // A client's values sent and not yet heard back from the owner, oldest
    // first, by item: what the owner sends before that echo is older than
    // them (a synchronisation of another process, another's earlier
    // change) and would undo the change here.
    std::mutex m_sentLock;
    std::map<int32_t, std::deque<std::vector<uint8_t>>> m_sent;
};
