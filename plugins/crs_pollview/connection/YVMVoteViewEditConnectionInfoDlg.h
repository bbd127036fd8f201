// The teacher's small modal dialog for how mobile devices connect: the
// teacher password, the classroom server's TCP port and whether the mobile
// service runs. It only edits, checks and gives back the three values; the
// class connection window applies them. GTK thread only.
#pragma once

#include <cstdint>
#include <string>

#include "YDKWindow.h"

constexpr wchar_t YVM_EDIT_CONNECTION_LAYOUT[] = L"LAYOUT_EDIT_CONNECTION_INFO_DIALOG";

// What the dialog's check finds first (the password before the port).
enum class YVMConnectionInput
{
    Valid,
    BadPassword,
    BadPort
};
// The password as typed: 1 to 20 characters, none of '/', ':' and '\' (and,
// as for every access code, no blank at either end once trimmed); the port
// trimmed: digits only, 1 to 65535.
YVMConnectionInput YVMCheckConnectionInput(const std::wstring& password, const std::wstring& port);

class YVMVoteViewEditConnectionInfoDlg final : public YDKWindow<YWSWindow>
{
public:
    explicit YVMVoteViewEditConnectionInfoDlg(const std::wstring& title);

    void SetPassword(const std::wstring& password) { m_password = password; }
    const std::wstring& GetPassword() const { return m_password; }
    void SetPort(const std::wstring& port) { m_port = port; }
    const std::wstring& GetPort() const { return m_port; }
    void SetEnableMobile(bool on) { m_bEnableMobile = on; }
    bool GetEnableMobile() const { return m_bEnableMobile; }

    // 1 after OK, 2 after Cancel or when the dialog cannot be made.
    uint32_t DoModal(YWSWindow* parent);
    // The dialog running modally now, for tests; null when none.
    static YVMVoteViewEditConnectionInfoDlg* Running() { return s_running; }
    YWSWindow* GetDialog() const { return m_pWindow; }
    YWSWindow* GetOkButton() const { return m_ok; }
    YWSWindow* GetPasswordEdit() const { return m_passwordEdit; }
    YWSWindow* GetPortEdit() const { return m_portEdit; }
    YWSWindow* GetEnableBox() const { return m_enable; }

    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    bool _Validate();
    std::wstring _Text(YWSWindow* edit) const;

    static YVMVoteViewEditConnectionInfoDlg* s_running;
    std::wstring m_title;
    std::wstring m_password;
    std::wstring m_port;
    bool m_bEnableMobile = false;
    YWSWindow* m_ok = nullptr;
    YWSWindow* m_passwordEdit = nullptr;
    YWSWindow* m_portEdit = nullptr;
    YWSWindow* m_enable = nullptr;
    uint16_t m_nOkId = 1;
};
