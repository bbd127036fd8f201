/*
 * Edits a student's names, number, address and handset, and settles what happens when the name is
 * already taken. The text boxes are handled as one array indexed by Box, and the handset list
 * through two maps between item ids and handset numbers. OnInitDialog copies the fields into the
 * controls, and OnOk copies them back after its questions are answered. A student found outside
 * the class is kept in m_matched for the caller when the user agrees to a merge.
 */
#include "YSAAddStudentDlg.h"

#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YSAGradebookRoutines.h"

namespace
{
// Must stay in the order of the Box enumeration, since OnInitDialog uses one index for both.
constexpr const wchar_t* kBoxNames[] = {L"EDIT_FIRST_NAME", L"EDIT_MIDDLE_NAME", L"EDIT_LAST_NAME",
                                        L"EDIT_STUDENT_NUMBER", L"EDIT_ADDRESS", L"EDIT_CITY",
                                        L"EDIT_STATE", L"EDIT_ZIP", L"EDIT_COUNTRY"};
} // namespace

YSAAddStudentDlg::YSAAddStudentDlg(const wchar_t* title, const wchar_t* className)
    : YSAGradebookDialog(title), m_className(Safe(className))
{
}

YSAAddStudentDlg::~YSAAddStudentDlg()
{
    ReleaseHandsets();
}

uint32_t YSAAddStudentDlg::DoModal(YWSWindow* parent)
{
    // Cleared for each run, so that a cancelled run does not answer with the match or the pick of
    // an earlier one.
    m_matched = nullptr;
    m_bHandsetPicked = false;
    return RunLayout(L"LAYOUT_ADD_STUDENT_DIALOG", parent);
}

void YSAAddStudentDlg::OnDialogEnded()
{
    ReleaseHandsets();
    if (!m_handsetList.IsNull())
        m_handsetList->RemoveAllItems();
    m_handsetList = nullptr;
    for (YDKPtr<YWSWindow>& box : m_boxes)
        box = nullptr;
}

// Returns the list's item ids and empties both maps, so the destructor finds nothing left after a
// normal run.
void YSAAddStudentDlg::ReleaseHandsets()
{
    if (!g_oWindowSystem.IsNull())
        for (const auto& [item, handset] : m_itemToHandset)
            g_oWindowSystem->ReleaseId(item);
    m_itemToHandset.clear();
    m_handsetToItem.clear();
}

// Makes up to 65 items. Index 0 is the automatic choice, stored as -1; index 1 reads "1" and means
// handset 0, and index 64 means handset 63.
void YSAAddStudentDlg::FillHandsets()
{
    if (m_handsetList.IsNull() || g_oWindowSystem.IsNull())
        return;
    for (int32_t i = 0; i <= kHandsets; ++i)
    {
        const uint16_t item = g_oWindowSystem->CreateId();
        if (item == YWS_ID_NONE)
            break;
        if (i == 0)
            m_handsetList->InsertItem(0, item, Text(L"STR_AUTO_ASSIGN").c_str(), nullptr);
        else
            m_handsetList->AppendItem(item, std::to_wstring(i).c_str(), nullptr);
        m_itemToHandset[item] = i - 1;
        m_handsetToItem[i - 1] = item;
    }
}

void YSAAddStudentDlg::OnInitDialog()
{
    for (int box = 0; box < BOXES; ++box)
        m_boxes[box] = Control(kBoxNames[box]);
    m_handsetList = Control(L"DROP_DOWN_UNIT_NUMBER");
    FillHandsets();
    for (int box = 0; box < BOXES; ++box)
        if (!m_boxes[box].IsNull())
            m_boxes[box]->SetTextLimit(box == NUMBER ? kNumberLimit : kTextLimit);

    m_studentIdText = m_nStudentId != -1 ? std::to_wstring(m_nStudentId) : std::wstring();
    // Also in the order of Box, for the same reason as kBoxNames.
    const std::wstring* values[BOXES] = {&m_firstName, &m_middleName, &m_lastName, &m_studentIdText, &m_address,
                                         &m_city, &m_state, &m_zipcode, &m_country};
    for (int box = 0; box < BOXES; ++box)
        SetTextOf(m_boxes[box], *values[box]);
    if (!m_handsetList.IsNull())
    {
        // A handset the list lacks (64 or more) shows the automatic item;
        // OK stores what is selected then.
        const auto it = m_handsetToItem.find(m_nHandsetId);
        const auto automatic = m_handsetToItem.find(kAutomaticHandset);
        // Tries the stored handset, then the automatic item, then no selection at all if the list
        // could not be filled.
        m_handsetList->SetSelection(it != m_handsetToItem.end()          ? it->second
                                    : automatic != m_handsetToItem.end() ? automatic->second
                                                                         : YWS_ID_NONE);
    }

    const bool edit = IsEditMode();
    InitButtons(edit);
    // A new student starts without a name, so OK waits for OnWindowTextChanged; a record being
    // edited can be confirmed at once.
    Enable(m_okButton, edit);
    if (!m_boxes[FIRST].IsNull())
        m_boxes[FIRST]->SetFocus();
}

void YSAAddStudentDlg::OnWindowTextChanged(YWSWindow* sender)
{
    if (sender == nullptr)
        return;
    bool ours = false;
    for (const YDKPtr<YWSWindow>& box : m_boxes)
        ours = ours || (!box.IsNull() && box->GetId() == sender->GetId());
    if (!ours)
        return;
    // One of the two names is enough, and blanks alone do not count.
    const bool complete = !Trimmed(TextOf(m_boxes[FIRST])).empty() || !Trimmed(TextOf(m_boxes[LAST])).empty();
    // Digits only, and at most nine of them by the box's limit, so the largest number, 999999999,
    // fits the int that OnOk scans into.
    KeepAccepted(m_boxes[NUMBER], &m_studentIdText, [](const std::wstring& text) { return IsDigits(text); });
    Enable(m_okButton, complete);
}

void YSAAddStudentDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (sender != nullptr && !m_handsetList.IsNull() && sender->GetId() == m_handsetList->GetId())
        m_bHandsetPicked = true;
}

void YSAAddStudentDlg::OnOk()
{
    const std::wstring first = Trimmed(TextOf(m_boxes[FIRST]));
    const std::wstring last = Trimmed(TextOf(m_boxes[LAST]));
    const bool edit = IsEditMode();
    bool merge = false;
    YDKPtr<YVMStudent> matched;
    // Skipped in edit mode while both names are unchanged, because the student would be found
    // under their own name.
    if (!(edit && first == m_firstName && last == m_lastName))
    {
        // This class is asked first. Only in add mode, and only without a match here, does the
        // search widen to all classes, by passing no class name.
        if (StudentExistsInClass(Manager(), &m_className, first, last))
        {
            if (ShowMessage(L"STR_WARNING_STUDENT_EXISTS", YWS_MB_ICON_WARNING | YWS_MB_YES | YWS_MB_NO) ==
                YWS_MB_NO)
                return;
        }
        else if (!edit)
        {
            // Kept now: the flow merges exactly the student asked about.
            matched = FindStudentInClass(Manager(), nullptr, first, last);
            if (!matched.IsNull())
            {
                const uint32_t answer = ShowMessage(L"STR_WARNING_MERGE_STUDENT", YWS_MB_ICON_WARNING | YWS_MB_YES |
                                                                                      YWS_MB_NO | YWS_MB_CANCEL);
                if (answer == YWS_MB_CANCEL)
                    return;
                merge = answer == YWS_MB_YES;
            }
        }
    }
    m_firstName = first;
    m_lastName = last;
    m_middleName = Trimmed(TextOf(m_boxes[MIDDLE]));
    const std::wstring number = TextOf(m_boxes[NUMBER]);
    int value = 0;
    // An empty box means no number, which OnInitDialog shows as an empty box again.
    if (number.empty())
        m_nStudentId = -1;
    else if (std::swscanf(number.c_str(), L"%d", &value) == 1)
        m_nStudentId = value;
    if (!m_handsetList.IsNull())
    {
        const auto it = m_itemToHandset.find(m_handsetList->GetSelection());
        // Handset 70, say, has no item and is shown as automatic. It is kept on OK unless
        // m_bHandsetPicked says that the user chose an item; a handset the list does have follows
        // the selection.
        const bool listed = m_handsetToItem.count(m_nHandsetId) != 0;
        if (it != m_itemToHandset.end() && (listed || m_bHandsetPicked))
            m_nHandsetId = it->second;
    }
    m_address = Trimmed(TextOf(m_boxes[ADDRESS]));
    m_city = Trimmed(TextOf(m_boxes[CITY]));
    m_state = Trimmed(TextOf(m_boxes[STATE]));
    m_zipcode = Trimmed(TextOf(m_boxes[ZIP]));
    m_country = Trimmed(TextOf(m_boxes[COUNTRY]));
    // Stays null unless the user answered yes, so a match that was declined never reaches the
    // caller.
    m_matched = merge ? matched : YDKPtr<YVMStudent>();
    // Without either name the run counts as cancelled, whatever the other boxes hold.
    if (m_firstName.empty() && m_lastName.empty())
        EndDialog(YWS_RESULT_CANCEL);
    else
        EndDialog(merge ? kResultMerge : YWS_RESULT_OK);
}

const wchar_t* YSAAddStudentDlg::HelpTopic() const
{
    if (IsEditMode())
        return L"yorelVote/Using the Gradebook/Modifying the Gradebook/Editing Student Information.htm";
    if (TitleIs(L"STR_ADD_STUDENT"))
        return L"yorelVote/Using the Gradebook/Setting Up Gradebook/Adding Students.htm";
    return nullptr;
}
