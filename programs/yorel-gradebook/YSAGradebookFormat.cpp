/*
 * Records which values the callers pass to each format text and checks loaded texts against that
 * record. YSACheckFormatTexts looks each key up in the table from YSAGradebookFormats, lets
 * YSAFormatKinds read the conversions out of the text and compares the two letter strings. The
 * outcome is a list of readable problems, empty when all the texts given fit.
 */
#include "YSAGradebookFormat.h"

// Built on the first call and shared from then on, so the reference stays valid. An entry must
// change together with the arguments its callers pass.
const std::map<std::wstring, std::string>& YSAGradebookFormats()
{
    // The date order is a word ("MDY", "DMY", "YMD"), no conversion.
    static const std::map<std::wstring, std::string> formats = {
        {L"STR_ADDRESS_FORMAT", "sss"},
        {L"STR_ANSWER_POOL_FORMAT", "dd"},
        {L"STR_ATTENDANCE_ABSENT_FORMAT", "d"},
        {L"STR_ATTENDANCE_EXCUSED_FORMAT", "d"},
        {L"STR_ATTENDANCE_PRESENT_FORMAT", "d"},
        {L"STR_ATTENDANCE_TARDY_FORMAT", "d"},
        {L"STR_BIRTHDATE_FORMAT", "ddd"},
        {L"STR_DATE_FORMAT_DDMMYYYY", "ddd"},
        {L"STR_DATE_FORMAT_MMDDYYYY", "ddd"},
        {L"STR_DATE_FORMAT_YYYYMMDD", "ddd"},
        {L"STR_DATE_ORDER_FORMAT", ""},
        {L"STR_EXTRA_CREDIT_FORMAT", "fff"},
        {L"STR_HOMEWORK_FORMAT", "d"},
        {L"STR_MISC_FORMAT", "d"},
        {L"STR_NUM_QUESTIONS_FORMAT", "d"},
        {L"STR_NUM_SESSIONS_FORMAT", "d"},
        {L"STR_NUM_STUDENTS_FORMAT", "d"},
        {L"STR_QUESTION_TEXT", "s"},
        {L"STR_QUESTION_TYPE", "s"},
        {L"STR_REQUIRED_CORRECT", "d"},
        {L"STR_REPLACE_FILE_FORMAT", "s"},
        {L"STR_SESSION_NAME_FORMAT", "ss"},
        {L"STR_STUDENT_ID_FORMAT", "d"},
        {L"STR_TEST_FORMAT", "d"},
        {L"STR_TEXTS_SHORTENED_FORMAT", "ddd"},
        {L"STR_VOTER_FORMAT", "d"},
        {L"STR_WEIGHT_FORMAT", "f"},
    };
    return formats;
}

// Checks only the texts handed in; a table key absent from them is not reported.
std::vector<std::wstring> YSACheckFormatTexts(const std::map<std::wstring, std::wstring>& texts)
{
    std::vector<std::wstring> problems;
    const std::map<std::wstring, std::string>& formats = YSAGradebookFormats();
    const std::wstring suffix = L"_FORMAT";
    for (const auto& [key, text] : texts)
    {
        const auto known = formats.find(key);
        // The length test comes first because the subtraction would wrap around for keys shorter
        // than the suffix.
        const bool named = key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(),
                                                                        suffix) == 0;
        if (known == formats.end())
        {
            // An unknown key without the suffix is taken as plain text, where a percent sign is
            // harmless.
            if (named)
                problems.push_back(key + L": no caller knows this format");
            continue;
        }
        std::string kinds;
        // Number, kind and order must all agree. A STR_SESSION_NAME_FORMAT text with a single
        // string conversion yields "s" against "ss" and is reported.
        if (!YSAFormatKinds(text, &kinds))
            problems.push_back(key + L": \"" + text + L"\" is no format for printf");
        else if (kinds != known->second)
            problems.push_back(key + L": \"" + text + L"\" takes '" + std::wstring(kinds.begin(), kinds.end()) +
                               L"', its callers hand '" +
                               std::wstring(known->second.begin(), known->second.end()) + L"'");
    }
    return problems;
}
