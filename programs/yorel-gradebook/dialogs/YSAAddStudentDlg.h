// The student dialog: a new student of the class, or a student's record
// and handset in the class. The title's text picks the mode
// ("STR_ADD_STUDENT", "STR_EDIT_STUDENT"). Names are compared without case:
// a student of that name in the class asks for confirmation; in add mode a
// student of that name in another class may be taken over (result 3), and
// GetMatchedStudent is then exactly the student the question found.
#pragma once

#include <map>
#include <vector>

#include "YSAGradebookDialog.h"

class YSAAddStudentDlg final : public YSAGradebookDialog
{
public:
    static constexpr uint32_t kTextLimit = 250;
    static constexpr uint32_t kNumberLimit = 9;
    // -1 assigns automatically; else 0 to 63, shown one more.
    static constexpr int32_t kAutomaticHandset = -1;
    static constexpr int32_t kHandsets = 64;
    static constexpr uint32_t kResultMerge = 3;

    YSAAddStudentDlg(const wchar_t* title, const wchar_t* className);
    ~YSAAddStudentDlg() override;

    // 1 a new student, 3 the matched student, 2 cancelled, no names or no layout.
    uint32_t DoModal(YWSWindow* parent);

    std::wstring GetFirstName() const { return m_firstName; }
    std::wstring GetMiddleName() const { return m_middleName; }
    std::wstring GetLastName() const { return m_lastName; }
    std::wstring GetAddress() const { return m_address; }
    std::wstring GetCity() const { return m_city; }
    std::wstring GetState() const { return m_state; }
    std::wstring GetZipcode() const { return m_zipcode; }
    std::wstring GetCountry() const { return m_country; }
    void SetFirstName(const wchar_t* text) { m_firstName = Safe(text); }
    void SetMiddleName(const wchar_t* text) { m_middleName = Safe(text); }
    void SetLastName(const wchar_t* text) { m_lastName = Safe(text); }
    void SetAddress(const wchar_t* text) { m_address = Safe(text); }
    void SetCity(const wchar_t* text) { m_city = Safe(text); }
    void SetState(const wchar_t* text) { m_state = Safe(text); }
    void SetZipcode(const wchar_t* text) { m_zipcode = Safe(text); }
    void SetCountry(const wchar_t* text) { m_country = Safe(text); }
    int32_t GetStudentID() const { return m_nStudentId; }
    void SetStudentID(int32_t id) { m_nStudentId = id; }
    int32_t GetHandsetID() const { return m_nHandsetId; }
    void SetHandsetID(int32_t id) { m_nHandsetId = id; }
    // After result 3: the student of another class the question was about.
    YDKPtr<YVMStudent> GetMatchedStudent() const { return m_matched; }

    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;

private:
    enum Box { FIRST, MIDDLE, LAST, NUMBER, ADDRESS, CITY, STATE, ZIP, COUNTRY, BOXES };

    void OnInitDialog() override;
    void OnDialogEnded() override;
    void OnOk() override;
    const wchar_t* HelpTopic() const override;
    bool IsEditMode() const { return TitleIs(L"STR_EDIT_STUDENT"); }
    void FillHandsets();
    void ReleaseHandsets();
    static std::wstring Safe(const wchar_t* text) { return text != nullptr ? text : L""; }

    std::wstring m_firstName, m_middleName, m_lastName;
    int32_t m_nStudentId = -1;
    std::wstring m_studentIdText;
    int32_t m_nHandsetId = kAutomaticHandset;
    std::wstring m_address, m_city, m_state, m_zipcode, m_country;
    YDKPtr<YWSWindow> m_boxes[BOXES];
    YDKPtr<YWSWindow> m_handsetList;
    // The user chose a handset item (the shown one may stand for a
    // handset the list lacks).
    bool m_bHandsetPicked = false;
    std::map<uint16_t, int32_t> m_itemToHandset;
    std::map<int32_t, uint16_t> m_handsetToItem;
    std::wstring m_className;
    YDKPtr<YVMStudent> m_matched;
};
