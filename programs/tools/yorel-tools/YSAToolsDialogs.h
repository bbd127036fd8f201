// The toolbox's dialogs: a listener that places a window system dialog as
// it initialises (beside the toolbox, or centred on the toolbox's monitor),
// and the box that offers to leave interactive mode or calibrate again.
// GTK thread only.
#pragma once

#include <cstdint>

#include "YDKWindow.h"

class YSADialogListener final : public YDKWindow<YWSWindow>
{
public:
    // Beside the owner (right, or left when the right does not fit) or
    // centred on the work area of the owner's monitor; any other mode leaves
    // the dialog where the window system put it.
    static constexpr uint32_t kBesideOwner = 0;
    static constexpr uint32_t kCentredOnMonitor = 1;

    // Listens to the dialog until destroyed.
    YSADialogListener(YWSWindow* owner, YWSWindow* dialog, uint32_t mode);
    ~YSADialogListener() override;

    void OnWindowInitialize(YWSWindow* window) override;

private:
    YWSWindow* m_pOwner;
    YWSWindow* m_pDialog;
    uint32_t m_nMode;
};

class YSAInteractiveMessageWindow final : public YDKWindow<YWSWindow>
{
public:
    static constexpr uint8_t kExit = 0;
    static constexpr uint8_t kRecalibrate = 1;

    // 1 when a button ended the box, 2 when it was cancelled or could not be
    // made.
    uint32_t DoModal(YWSWindow* parent);
    uint8_t GetChoice() const { return m_nChoice; }

    void OnWindowInitialize(YWSWindow* window) override;
    void OnWindowCommand(YWSWindow* window, uint16_t id) override;

private:
    uint16_t m_nExit = 0xFFFF;
    uint16_t m_nRecalibrate = 0xFFFF;
    uint8_t m_nChoice = kExit;
    YWSWindow* m_pParent = nullptr; // while DoModal runs
};
