// Writing the vote archive: into a temporary file beside the target, every
// write checked, then renamed into place.
#include <cstdint>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YDKString.h"
#include "YDKXMLUtils.h"
#include "YOSFileSystem.h"
#include "YOSIO.h"
#include "YOSXML.h"
#include "YVMArchive.h"
#include "YVMArchiveFormat.h"
#include "YVMRowSupport.h"
#include "YVMSerializerManagerImpl.h"

namespace
{
// Builds the XML tree for data.xml while writing question pictures straight into the zip as it
// meets them. Call WriteClass for the classes first, then WriteStudents: the first collects in
// m_students the people that the second writes out. Check Failed after both, because a picture
// that could not be written only sets a flag and the walk goes on.
class Writer
{
public:
    Writer(YOSZipFileIO* zip, YOSEventListener* progress, int64_t total)
        : m_zip(zip), m_progress(progress), m_total(total)
    {
    }

    // Counts one finished object. CountObjects counts a student once per class, while
    // WriteStudents steps once per student, so the last step may stay below 100; Export posts the
    // closing 100 itself.
    void Step()
    {
        ++m_done;
        if (m_total > 0)
            YVMPostProgress(m_progress, YVM_PROGRESS_EXPORT, YVMArchivePercent(m_done, m_total));
    }

    // Writes one CLASS element. The member list is read once and handed to each session, so scores
    // and responses are written for current members only.
    void WriteClass(YVMClass* owner, YOSXMLElement* classes)
    {
        YDKPtr<YOSXMLElement> element = YVMAppend(classes, L"CLASS");
        YDKPtr<YOSString> text;
        if (owner->GetName(&text))
            element->SetAttribute(L"NAME", text->GetBuffer());
        text = nullptr;
        if (owner->GetPassword(&text))
            element->SetAttribute(L"PASSWORD", text->GetBuffer());
        // Written only when set, so archives of visible classes read as before.
        if (owner->IsHidden())
            element->SetAttribute(L"HIDDEN", L"YES");
        // Stays empty when the students cannot be listed; sessions are then still written, without
        // scores or responses.
        std::vector<YDKPtr<YVMStudent>> members;
        YDKPtr<YOSList> list;
        if (owner->GetStudents(&list))
        {
            members = YVMItems<YVMStudent>(list, IID_YVMStudent);
            YDKPtr<YOSXMLElement> students = YVMAppend(element, L"STUDENTS");
            for (const YDKPtr<YVMStudent>& student : members)
            {
                WriteMember(owner, student, students);
                // emplace keeps the first entry for an ID, so a student in two classes gets one
                // personal record while both classes refer to it by ID.
                m_students.emplace(student->GetID(), student);
            }
        }
        list = nullptr;
        if (owner->GetSessions(&list, 1))
        {
            YDKPtr<YOSXMLElement> sessions = YVMAppend(element, L"SESSIONS");
            for (const YDKPtr<YVMSession>& session : YVMItems<YVMSession>(list, IID_YVMSession))
            {
                WriteSession(session, members, sessions);
                Step();
            }
        }
        Step();
    }

    // Writes the personal data once per student, in rising ID order because the map sorts by key.
    // It has to run after the last WriteClass, or students collected later would be missing.
    void WriteStudents(YOSXMLElement* root)
    {
        for (const auto& entry : m_students)
        {
            YVMStudent* student = entry.second;
            YDKPtr<YOSXMLElement> element = YVMAppend(root, L"STUDENT");
            YVMSetInt(element, L"ID", student->GetID());
            if (student->IsHidden())
                element->SetAttribute(L"HIDDEN", L"YES");
            const std::pair<const wchar_t*, YOSBOOL (YVMStudent::*)(YOSString**)> texts[] = {
                {L"FIRST_NAME", &YVMStudent::GetFirstName}, {L"MIDDLE_NAME", &YVMStudent::GetMiddleName},
                {L"LAST_NAME", &YVMStudent::GetLastName}};
            for (const auto& text : texts)
                SetText(element, text.first, student, text.second);
            int32_t gender = 0;
            // Only 1 and 2 have a word; for another value the attribute is left out.
            if (student->GetGender(&gender) && (gender == 1 || gender == 2))
                element->SetAttribute(L"GENDER", gender == 1 ? L"male" : L"female");
            YOS_SYSTEM_TIME birth{};
            if (student->GetBirthdate(&birth))
                YVMSetDate(element, L"BIRTHDATE", birth);
            const std::pair<const wchar_t*, YOSBOOL (YVMStudent::*)(YOSString**)> more[] = {
                {L"ADDRESS", &YVMStudent::GetAddress}, {L"CITY", &YVMStudent::GetCity},
                {L"STATE", &YVMStudent::GetState},     {L"ZIP_CODE", &YVMStudent::GetZipcode},
                {L"COUNTRY", &YVMStudent::GetCountry}};
            for (const auto& text : more)
                SetText(element, text.first, student, text.second);
            int32_t number = 0;
            // NUMBER comes from GetStudentID and is separate from ID above, which is the key that
            // the class records refer to.
            if (student->GetStudentID(&number))
                YVMSetInt(element, L"NUMBER", number);
            Step();
        }
    }

    bool Failed() const { return m_failed; }

private:
    // Leaves the attribute out when the getter fails or gives no string; an empty string that the
    // getter does deliver is written as an empty attribute.
    static void SetText(YOSXMLElement* element, const wchar_t* name, YVMStudent* student,
                        YOSBOOL (YVMStudent::*get)(YOSString**))
    {
        YDKPtr<YOSString> text;
        if ((student->*get)(&text) && !text.IsNull())
            element->SetAttribute(name, text->GetBuffer());
    }

    // Writes what belongs to the student within this class, the handset and the attendance. The ID
    // joins it to the personal record from WriteStudents.
    void WriteMember(YVMClass* owner, YVMStudent* student, YOSXMLElement* students)
    {
        YDKPtr<YOSXMLElement> element = YVMAppend(students, L"STUDENT");
        YVMSetInt(element, L"ID", student->GetID());
        int32_t handset = 0;
        if (owner->GetHandsetID(student, &handset))
            YVMSetInt(element, L"HANDSET", handset);
        YDKPtr<YOSList> dates;
        if (!student->GetAttendanceDates(owner, &dates) || dates->GetCount() == 0)
            return;
        YDKPtr<YOSXMLElement> attendances = YVMAppend(element, L"ATTENDANCES");
        for (const YDKPtr<YOSData>& data : YVMItems<YOSData>(dates, IID_YOSData))
        {
            // The date is read through a cast, so a block of another size is skipped before it is
            // read.
            if (data->GetSize() != sizeof(YOS_SYSTEM_TIME))
                continue;
            const YOS_SYSTEM_TIME date = *reinterpret_cast<const YOS_SYSTEM_TIME*>(data->GetData());
            YDKPtr<YOSXMLElement> attendance = YVMAppend(attendances, L"ATTENDANCE");
            YVMSetDate(attendance, L"DATE", date);
            int32_t value = 0;
            const wchar_t* word = nullptr;
            // A value without a word keeps its DATE but gets no TYPE.
            if (student->GetAttendance(date, owner, &value) && (word = YVMAttendanceWord(value)) != nullptr)
                attendance->SetAttribute(L"TYPE", word);
        }
    }

    // Writes a session with its stored scores, then either its points or its questions: POINTS
    // appears only when the question list is empty. If the list cannot be read, neither is
    // written.
    void WriteSession(YVMSession* session, const std::vector<YDKPtr<YVMStudent>>& members, YOSXMLElement* sessions)
    {
        YDKPtr<YOSXMLElement> element = YVMAppend(sessions, L"SESSION");
        YDKPtr<YOSString> name;
        if (session->GetName(&name))
            element->SetAttribute(L"NAME", name->GetBuffer());
        YOS_SYSTEM_TIME date{};
        if (session->GetDate(&date))
        {
            YVMSetDate(element, L"DATE", date);
            // DATE carries the day only; the time keeps the order and the
            // column headers of a day's sessions.
            if (date.hour != 0 || date.minute != 0 || date.second != 0)
                YVMSetTime(element, L"TIME", date);
        }
        int32_t value = 0;
        const wchar_t* word = nullptr;
        if (session->GetType(&value) && (word = YVMSessionWord(value)) != nullptr)
            element->SetAttribute(L"TYPE", word);
        if (session->GetWeight(&value))
            YVMSetInt(element, L"WEIGHT", value);
        // Created at the first score, so a session without stored scores has no SCORES element.
        YDKPtr<YOSXMLElement> scores;
        for (const YDKPtr<YVMStudent>& student : members)
        {
            float score = 0;
            float possible = 0;
            int32_t time = 0;
            // Starts at 1, so a call that leaves it unset counts as computed from questions and
            // the student is skipped.
            int32_t fromQuestions = 1;
            if (!session->GetStudentScore(student, &score, &possible, &time, &fromQuestions) || fromQuestions != 0)
                continue;
            // Only stored scores travel; the others are computed again.
            if (!ScoreStored(session, student))
                continue;
            if (scores.IsNull())
                scores = YVMAppend(element, L"SCORES");
            YDKPtr<YOSXMLElement> entry = YVMAppend(scores, L"STUDENT");
            YVMSetInt(entry, L"ID", student->GetID());
            YVMSetReal(entry, L"SCORE", score);
        }
        YDKPtr<YOSList> list;
        const bool listed = session->GetQuestions(&list);
        if (listed && list->GetCount() == 0)
        {
            float points = 0;
            if (session->GetPoints(&points, nullptr))
                YVMSetReal(element, L"POINTS", points);
            return;
        }
        if (!listed)
            return;
        YDKPtr<YOSXMLElement> questions = YVMAppend(element, L"QUESTIONS");
        for (const YDKPtr<YVMQuestion>& question : YVMItems<YVMQuestion>(list, IID_YVMQuestion))
        {
            WriteQuestion(question, members, questions);
            Step();
        }
    }

    // True when a row with a readable score exists for this pair. Export already holds the
    // database lock at this point, so the lock must allow a second take on the same thread.
    static bool ScoreStored(YVMSession* session, YVMStudent* student)
    {
        YDKScopedLock lock(YVMDatabaseLock());
        YVMQuery stored(L"SELECT Score FROM [SESSION_STUDENT_SCORE] WHERE SessionID=? AND StudentID=?");
        double value = 0;
        return stored.Int(session->GetID()).Int(student->GetID()).Run() && stored.GetDouble(0, &value);
    }

    // Typed questions, from YVM_QUESTION_ALPHA up, keep responses as lists of strings; the types
    // below it keep one number. The split rests on the order of the type codes, so a new choice
    // type numbered above that constant would be written as typed.
    void WriteQuestion(YVMQuestion* question, const std::vector<YDKPtr<YVMStudent>>& members, YOSXMLElement* questions)
    {
        YDKPtr<YOSXMLElement> element = YVMAppend(questions, L"QUESTION");
        const int32_t type = question->GetType();
        const wchar_t* word = YVMQuestionWord(type);
        if (word == nullptr)
            return;
        const bool text = type >= YVM_QUESTION_ALPHA;
        element->SetAttribute(L"TYPE", word);
        float weight = 0;
        if (question->GetWeight(&weight))
            YVMSetReal(element, L"WEIGHT", weight);
        element->SetAttribute(L"ALLOW_PARTIAL_CREDIT", question->GetAllowPartialCredit() ? L"YES" : L"NO");
        // The picture goes into the zip now, while the tree is still being built and data.xml is
        // not yet open.
        WriteImage(question, element);
        YDKPtr<YOSString> body;
        if (question->GetText(&body))
            YVMAppendCData(YVMAppend(element, L"TEXT"), body->GetBuffer());
        YDKPtr<YOSArray> answers;
        if (question->GetAnswers(&answers) && answers->GetCount() > 0)
        {
            if (text)
            {
                int32_t required = 0;
                question->GetRequiredResponses(&required);
                YVMSetInt(element, L"NUM_REQUIRED_RESPONSES", required);
            }
            // If the correct answer cannot be read, the mask goes back to 0 and no answer is
            // marked.
            int32_t correct = 0;
            if (!question->GetCorrectAnswer(&correct))
                correct = 0;
            YDKPtr<YOSXMLElement> list = YVMAppend(element, L"ANSWERS");
            uint32_t i = 0;
            for (const YDKPtr<YOSString>& answer : YVMItems<YOSString>(answers, IID_YOSString))
            {
                YDKPtr<YOSXMLElement> entry = YVMAppend(list, L"ANSWER");
                YVMAppendCData(entry, answer->GetBuffer());
                // Bit i stands for answer i, counted from 0: a mask of 5 (binary 101) marks the
                // first and third answers. The limit of 31 keeps the shift within the positive
                // range of int32_t.
                if (!text && i < 31 && (correct & (1 << i)) != 0)
                    entry->SetAttribute(L"CORRECT", L"YES");
                ++i;
            }
        }
        else if (!text)
        {
            // True/false questions keep no answer texts; without this the
            // correct answer, and with it every score, is lost.
            int32_t correct = 0;
            if (question->GetCorrectAnswer(&correct) && correct != 0)
                YVMSetInt(element, L"CORRECT_ANSWER", correct);
        }
        YDKPtr<YOSXMLElement> responses;
        for (const YDKPtr<YVMStudent>& student : members)
        {
            int32_t mask = 0;
            int32_t time = 0;
            YDKPtr<YOSArray> typed;
            // Students without a response get no entry, which keeps "did not respond" apart from a
            // response of 0.
            const bool answered =
                text ? question->GetTextResponse(student, &typed, &time) : question->GetResponse(student, &mask, &time);
            if (!answered)
                continue;
            if (responses.IsNull())
                responses = YVMAppend(element, L"RESPONSES");
            YDKPtr<YOSXMLElement> entry = YVMAppend(responses, L"STUDENT");
            YVMSetInt(entry, L"ID", student->GetID());
            if (!text)
                YVMSetInt(entry, L"RESPONSE", mask);
            YVMSetInt(entry, L"RESPONSE_TIME", time);
            if (!text)
                continue;
            YDKPtr<YOSXMLElement> list = YVMAppend(entry, L"RESPONSE_ANSWERS");
            for (const YDKPtr<YOSString>& answer : YVMItems<YOSString>(typed, IID_YOSString))
                YVMAppendCData(YVMAppend(list, L"RESPONSE_ANSWER"), answer->GetBuffer());
            float score = 0;
            float possible = 0;
            // Essays are the one type whose score is written with the response.
            if (type == YVM_QUESTION_ESSAY && question->GetStudentScore(student, &score, &possible))
                YVMSetReal(entry, L"RESPONSE_SCORE", score);
        }
    }

    // The picture as PNG; a number is used up even by one that cannot be
    // encoded. A failed write fails the archive.
    void WriteImage(YVMQuestion* question, YOSXMLElement* element)
    {
        YDKPtr<YGSBitmapImage> image;
        if (!question->GetImage(&image) || image.IsNull())
            return;
        wchar_t name[32];
        // Counting up from 100 makes the first picture image_101.png. The counter runs on through
        // all classes, so names do not repeat within an archive.
        std::swprintf(name, 32, L"image_%d.png", ++m_nImage);
        std::string png;
        // The size test comes before the narrowing cast below, so the length given to Write is
        // exact.
        if (!YDKEncodeImage(image, L"image/png", &png) || png.empty() || png.size() > UINT32_MAX)
            return;
        if (!m_zip->OpenEntry(name))
        {
            m_failed = true;
            return;
        }
        const uint32_t size = static_cast<uint32_t>(png.size());
        uint32_t written = 0;
        const bool saved = m_zip->Write(png.data(), 1, size, &written) && written == size;
        // CloseEntry stands first so that it runs even after a failed or short write; with the
        // operands swapped, such an entry would stay open.
        if (!m_zip->CloseEntry() || !saved)
        {
            m_failed = true;
            return;
        }
        // Set last, so IMAGE names only an entry that was written in full.
        element->SetAttribute(L"IMAGE", name);
    }

    // Not owned: WriteArchive holds the zip for longer than the writer lives.
    YOSZipFileIO* m_zip;
    YOSEventListener* m_progress;
    const int64_t m_total;
    int64_t m_done = 0;
    int32_t m_nImage = 100;
    bool m_failed = false;
    // Keyed by student ID; the entries hold the students until WriteStudents has run.
    std::map<int32_t, YDKPtr<YVMStudent>> m_students;
};

// Adds up classes, their students, sessions and questions. One class with 3 students and two
// sessions of 4 and 0 questions gives 1 + 3 + 2 + 4 = 10. GetSessions gets the same second
// argument as in WriteClass, so both walk the same sessions.
int64_t CountObjects(const std::vector<YDKPtr<YVMClass>>& classes)
{
    int64_t total = 0;
    for (const YDKPtr<YVMClass>& owner : classes)
    {
        ++total;
        YDKPtr<YOSList> list;
        if (owner->GetStudents(&list))
            total += list->GetCount();
        list = nullptr;
        if (!owner->GetSessions(&list, 1))
            continue;
        total += list->GetCount();
        for (const YDKPtr<YVMSession>& session : YVMItems<YVMSession>(list, IID_YVMSession))
        {
            YDKPtr<YOSList> questions;
            if (session->GetQuestions(&questions))
                total += questions->GetCount();
        }
    }
    return total;
}

// Writes the archive into `temporary`; false when any part failed.
bool WriteArchive(const std::vector<YDKPtr<YVMClass>>& classes, const wchar_t* temporary, YOSEventListener* progress)
{
    YDKPtr<YOSZipFileIO> zip;
    if (g_oIOFactory.IsNull() || g_oXMLFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&zip) || zip.IsNull() ||
        !zip->Open(temporary, YOS_IO_WRITE | YOS_IO_CREATE))
        return false;
    // Counted before anything is written, because the percentages and NUMBER_OF_OBJECTS both need
    // the full total.
    const int64_t total = CountObjects(classes);
    YDKPtr<YOSXMLDocument> document;
    if (!g_oXMLFactory->CreateDocument(&document) || document.IsNull())
    {
        // The zip is open by now, so the early returns from here on close it before Export
        // abandons the temporary file.
        zip->Close();
        return false;
    }
    YDKPtr<YOSXMLElement> root = YVMAppend(document, L"YOREL_VOTE_ARCHIVE");
    if (root.IsNull())
    {
        zip->Close();
        return false;
    }
    root->SetAttribute(L"VERSION", L"3,0,0,0");
    YVMAppendCData(YVMAppend(root, L"NUMBER_OF_OBJECTS"), std::to_wstring(total).c_str());
    // STUDENTS gets its place before CLASSES here but is filled after them, since the students are
    // known only once the classes have been walked.
    YDKPtr<YOSXMLElement> students = YVMAppend(root, L"STUDENTS");
    YDKPtr<YOSXMLElement> classList = YVMAppend(root, L"CLASSES");
    Writer writer(zip, progress, total);
    for (const YDKPtr<YVMClass>& owner : classes)
        writer.WriteClass(owner, classList);
    writer.WriteStudents(students);
    // Opened only after the writer has closed its picture entries. A failed picture write skips
    // data.xml altogether, and the archive is given up.
    bool ok = !writer.Failed() && zip->OpenEntry(L"data.xml");
    ok = ok && document->Save(zip);
    // The calls stand to the left of ok so that they run even after an earlier failure; their own
    // failure still turns the result false.
    ok = zip->CloseEntry() && ok;
    ok = zip->Close() && ok;
    return ok;
}
} // namespace

int32_t YVMDatabaseSerializerImpl::Export(YOSCollection* objects, const wchar_t* path, YOSInterface*,
                                          YOSEventListener* progress)
{
    std::vector<YDKPtr<YVMClass>> classes;
    if (objects != nullptr)
        classes = YVMItems<YVMClass>(objects, IID_YVMClass);
    // Leaves before any progress is posted or a file is begun.
    if (classes.empty() || path == nullptr || *path == 0)
        return YVM_SERIALIZE_FAILED;
    YVMPostProgress(progress, YVM_PROGRESS_EXPORT, 0);
    // A failed export leaves an existing archive as it was.
    YDKAtomicFile file;
    bool written = YDKBeginAtomicFile(path, file);
    if (written)
    {
        // Held across both the count and the writing, so code that takes the same lock cannot
        // change the data halfway. It is released before the file is committed.
        YDKScopedLock lock(YVMDatabaseLock());
        written = WriteArchive(classes, YDKFromUTF8(file.temporary.c_str()).c_str(), progress);
    }
    if (!written)
        YDKAbandonAtomicFile(file);
    // A file that cannot be written is 3, as with the text exports, so the
    // gradebook says so; 1 stays "nothing to export".
    if (!written || !YDKCommitAtomicFile(file))
    {
        // Posted on failure too, so the listener sees an end in either case; the outcome is told
        // by the result code alone.
        YVMPostProgress(progress, YVM_PROGRESS_EXPORT, 100);
        return YVM_SERIALIZE_UNREADABLE;
    }
    YVMPostProgress(progress, YVM_PROGRESS_EXPORT, 100);
    return YVM_SERIALIZE_DONE;
}
