// The class connection window: the QR code and the texts a mobile student
// or the teacher's own device needs to join the classroom server, polled
// once a second.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YVMConnectionText.h"
#include "YVMWebIDRequester.h"
#include "yvm/YVMVoteViewFactory.h"

class YDKEventManager;
class YGSBitmapImage;
class YOSTimerEventSource;

// Where the window's facts come from; the root's network services and
// classroom server unless a test hands in its own.
class YVMConnectionSource
{
public:
    virtual ~YVMConnectionSource() = default;
    virtual std::wstring HostName() = 0;
    // Dotted IPv4 addresses, in the network services' order.
    virtual std::vector<std::wstring> Addresses() = 0;
    // kind 0: TCP, 1: websocket.
    virtual bool Port(uint32_t kind, uint32_t* port) = 0;
    virtual bool IsRunning(uint32_t kind) = 0;
    virtual std::wstring TeacherPassword() = 0;
    // The active class's access code (student layout); false without a class.
    virtual bool ClassCode(std::wstring* code) = 0;
    // Sets the active class's access code; false without a class or when refused.
    virtual bool SetClassCode(const std::wstring& code) = 0;
    // The active class's name; false without a class.
    virtual bool ClassName(std::wstring* name) = 0;
    // The active class's id; false without a class.
    virtual bool ClassId(int32_t* id) = 0;
    // The classroom server's settings, as the teacher's dialog changes them.
    virtual bool SetTeacherPassword(const std::wstring& code) = 0;
    virtual void SetPort(uint32_t kind, uint32_t port) = 0;
    virtual bool StartService(uint32_t kind) = 0;
    virtual bool StopService(uint32_t kind) = 0;
    virtual void SetAutoStart(uint32_t kind, bool start) = 0;
};

// Applies the teacher's connection settings (password, TCP port, mobile
// service on or off) against the held ones: a new port goes to the TCP
// service and the next one to the websocket service, and running services
// restart on it; a service to be on is started (and starts by itself from
// then on), one to be off is stopped (and no longer starts by itself). The
// texts of the messages to show, in order: a service that did not stop or
// did not start.
std::vector<std::wstring> YVMApplyConnectionSettings(YVMConnectionSource& source, const std::wstring& heldPassword,
                                                       uint32_t heldPort, const std::wstring& password,
                                                       uint32_t port, bool enable);

std::unique_ptr<YVMConnectionSource> YVMMakeRootConnectionSource();

class YVMVoteViewClassConnectionWindowImpl final : public YDKCounted<YVMVoteViewClassConnectionWindow>,
                                                   public YVMVoteViewManagerCallback,
                                                   public YDKWindow<YWSWindow>
{
public:
    // The web id requester is made from the module's texts unless given. The
    // students' layout hears `manager`, else the module's manager where there
    // is one; the teacher's (on the classroom server's page) hears none.
    YVMVoteViewClassConnectionWindowImpl(bool teacher, YWSWindow* parent,
                                         std::unique_ptr<YVMConnectionSource> source = nullptr,
                                         std::unique_ptr<YVMWebIDRequester> webId = nullptr,
                                         YVMVoteViewManager* manager = nullptr);

    bool IsBuilt() const { return m_pTop != nullptr && m_qr != nullptr; }

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetWindow(YWSWindow** out) override;
    void Refresh() override;
    void UpdateClass() override;
    void Update() override;

    // For the tests: the text last encoded, the enlargement and the image.
    const std::wstring& GetQRText() const { return m_qrText; }
    uint32_t GetQRScale() const { return m_nScale; }
    uint32_t GetQRModules() const { return m_nModules; }
    bool HasQRImage() const { return !m_image.IsNull(); }
    YWSWindow* GetQRWindow() const { return m_qr; }
    bool IsMobileRunning() const { return m_bRunning; }
    // Whether the students' layout shows the connection information.
    bool IsInformationShown() const { return m_bInfoShown; }
    // The web id as shown, empty when none.
    std::wstring GetWebID() const;

    // YVMVoteViewManagerCallback: the active class's code changed elsewhere
    // while the teacher may be typing one: the held code goes back into the
    // box at once; the next refresh shows the new one.
    void OnClassPasswordChanged(YVMClass* classObject) override;

protected:
    void OnEvent(YOSEvent* event) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    // A click on the code shows it full screen.
    void OnWindowMouseUp(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;

private:
    ~YVMVoteViewClassConnectionWindowImpl() override;
    void _Take(const wchar_t* name, YWSWindow** out);
    void _SetText(YWSWindow* control, const std::wstring& text);
    void _UpdateQR(bool force);
    void _Scale();
    void _ShowStatus();
    void _ShowCode(const std::wstring& code);
    void _ApplyCode();
    void _EditConnection();
    void _UpdateWebID();
    void _ShowInformation(bool shown);
    void _ShowWebID();

    bool m_bTeacher;
    std::unique_ptr<YVMConnectionSource> m_source;
    YDKPtr<YVMVoteViewManager> m_manager;
    YWSWindow* m_pTop = nullptr;
    YWSWindow* m_pPanel = nullptr;
    YWSWindow* m_qr = nullptr;
    YWSWindow* m_instructions = nullptr;
    YWSWindow* m_hostText = nullptr;
    YWSWindow* m_addressText = nullptr;
    YWSWindow* m_portText = nullptr;
    YWSWindow* m_passwordText = nullptr;
    YWSWindow* m_statusText = nullptr;
    YWSWindow* m_edit = nullptr;
    YWSWindow* m_apply = nullptr;
    uint16_t m_nEditId = 0;
    uint16_t m_nShowInfoId = 0;
    YWSWindow* m_showInfo = nullptr;
    bool m_bInfoShown = true;
    YWSWindow* m_webIdText = nullptr;
    std::unique_ptr<YVMWebIDRequester> m_webId;
    // What the last web id request carried (empty: none).
    std::wstring m_webIdFacts;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YOSTimerEventSource> m_timer;
    YDKPtr<YGSBitmapImage> m_code;  // the encoder's pixels, one per module
    YDKPtr<YGSBitmapImage> m_image; // enlarged by m_nScale
    std::vector<uint8_t> m_modules; // one pixel per module
    uint32_t m_nModules = 0;
    uint32_t m_nScale = 0;
    bool m_bRunning = false;
    bool m_bStatusShown = false;
    std::wstring m_hostName;
    std::wstring m_addresses;
    std::wstring m_tcpPort;
    std::wstring m_webPort;
    std::wstring m_accessCode;
    std::wstring m_qrText;
    bool m_bEncoded = false;
};
