// The class's QR code full screen, so that students can scan it from the
// back of the room: a modal dialog over the whole monitor with the student
// instruction, the web id line and the code enlarged by a whole factor in a
// white frame. A click, Escape or the close box ends it. GTK thread only,
// except Retain and Release.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSInterface.h"

class YGSBitmapImage;

constexpr wchar_t YVM_QR_CODE_DIALOG_LAYOUT[] = L"LAYOUT_QR_CODE_STUDENT";

// The text encoded at the encoder's highest correction, one pixel per module
// (the quiet zone included): false without an encoder or for a text it
// refuses.
bool YVMEncodeQRModules(const std::wstring& text, std::vector<uint8_t>* modules, uint32_t* count);

class YVMVoteViewQRCodeDialog final : public YDKWindow<YWSWindow>, public YDKCounted<YOSInterface>
{
public:
    YVMVoteViewQRCodeDialog(const std::wstring& codeText, const std::wstring& webId);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // 2 when the dialog cannot be made, else the dialog's result.
    uint32_t RunModal(YWSWindow* parent);
    // The dialog running modally now, for tests; null when none.
    static YVMVoteViewQRCodeDialog* Running() { return s_running; }

    YWSWindow* GetDialog() const { return m_pWindow; }
    YWSWindow* GetCodeWindow() const { return m_code.Get(); }
    uint32_t GetModules() const { return m_nModules; }
    uint32_t GetScale() const { return m_nScale; }
    // Where the code is drawn in the code window (empty without a code).
    YOSRECT GetCodeRect() const;
    float GetInstructionHeight() const { return m_fInstructionHeight; }
    float GetWebIdHeight() const { return m_fWebIdHeight; }
    // The frame around the code: 15 px each way.
    static constexpr float kFrame = 15;

    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowMouseUp(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowKeyUp(YWSWindow* sender, uint8_t key) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    ~YVMVoteViewQRCodeDialog() override;
    void _ScaleCode();
    void _End(uint32_t result);

    static YVMVoteViewQRCodeDialog* s_running;
    std::wstring m_codeText;
    std::wstring m_webId;
    YDKPtr<YWSWindow> m_code;
    std::vector<uint8_t> m_modules;
    uint32_t m_nModules = 0;
    uint32_t m_nScale = 0;
    YDKPtr<YGSBitmapImage> m_image;
    float m_fInstructionHeight = 36;
    float m_fWebIdHeight = 72;
};
