// Reading the vote archive: the root students and each class in
// transactions of their own, so a failure leaves whole classes; a damaged
// element is skipped and the rest read.
#include <algorithm>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "YDKImage.h"
#include "YDKXMLUtils.h"
#include "YOSIO.h"
#include "YOSXML.h"
#include "YVMArchive.h"
#include "YVMArchiveFormat.h"
#include "YVMManagerImpl.h"
#include "YVMRowSupport.h"
#include "YVMSerializerManagerImpl.h"

namespace
{
// Each typed reader below gets its text here. On false `value` keeps what it held, so callers can
// pass in a default and ignore the result, as ReadStudent does with the names.
bool Attribute(YOSXMLElement* element, const wchar_t* name, std::wstring* value)
{
    YDKPtr<YOSString> text;
    if (element == nullptr || !element->GetAttribute(name, &text) || text.IsNull())
        return false;
    *value = text->GetBuffer();
    return true;
}

// Present counts as read; what the format does not get is 0.
bool IntAttribute(YOSXMLElement* element, const wchar_t* name, int32_t* value)
{
    std::wstring text;
    if (!Attribute(element, name, &text))
        return false;
    // The leading number is taken and the rest ignored: "12abc" gives 12, while "abc" gives 0 and
    // still returns true. False therefore means only that the attribute is absent.
    long number = 0;
    if (std::swscanf(text.c_str(), L"%ld", &number) != 1)
        number = 0;
    *value = static_cast<int32_t>(number);
    return true;
}

// Follows the same rule as IntAttribute: a present SCORE of "x" reads as 0 with true, and only an
// absent one returns false.
bool RealAttribute(YOSXMLElement* element, const wchar_t* name, float* value)
{
    std::wstring text;
    if (!Attribute(element, name, &text))
        return false;
    float number = 0;
    if (std::swscanf(text.c_str(), L"%f", &number) != 1)
        number = 0;
    *value = number;
    return true;
}

// The month comes first: "03/05/2024" is the 5th of March. The whole structure is replaced, time
// of day included, so TimeAttribute has to run after this one.
bool DateAttribute(YOSXMLElement* element, const wchar_t* name, YOS_SYSTEM_TIME* date)
{
    std::wstring text;
    if (!Attribute(element, name, &text))
        return false;
    short month = 0;
    short day = 0;
    short year = 0;
    *date = YOS_SYSTEM_TIME{};
    // All three numbers are needed; "03/05" leaves the date all zeros, and the result is still
    // true because the attribute was present.
    if (std::swscanf(text.c_str(), L"%hd/%hd/%hd", &month, &day, &year) == 3)
    {
        date->month = static_cast<uint16_t>(month);
        date->day = static_cast<uint16_t>(day);
        date->year = static_cast<uint16_t>(year);
    }
    return true;
}

// The time of day of "hh:mm:ss" into `date`; false, and nothing changed,
// when absent or out of range.
bool TimeAttribute(YOSXMLElement* element, const wchar_t* name, YOS_SYSTEM_TIME* date)
{
    std::wstring text;
    short hour = 0;
    short minute = 0;
    short second = 0;
    // The numbers go into locals and are checked before `date` is touched. "24:00:00" fails on
    // hour > 23, so the caller keeps the time it had.
    if (!Attribute(element, name, &text) ||
        std::swscanf(text.c_str(), L"%hd:%hd:%hd", &hour, &minute, &second) != 3 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    date->hour = static_cast<uint16_t>(hour);
    date->minute = static_cast<uint16_t>(minute);
    date->second = static_cast<uint16_t>(second);
    return true;
}

// Only the exact capitals count; "yes", "1" and an absent attribute all give false.
bool YesAttribute(YOSXMLElement* element, const wchar_t* name)
{
    std::wstring text;
    return Attribute(element, name, &text) && text == L"YES";
}

// A null parent gives an empty list, which lets callers nest Children(Child(...)) and loop without
// testing whether the outer element exists.
std::vector<YDKPtr<YOSXMLElement>> Children(YOSXMLNode* parent, const wchar_t* tag)
{
    YDKPtr<YOSList> list;
    if (parent == nullptr)
        return {};
    YDKGetChildElements(parent, tag, &list);
    return YVMItems<YOSXMLElement>(list, IID_YOSXMLElement);
}

YDKPtr<YOSXMLElement> Child(YOSXMLNode* parent, const wchar_t* tag)
{
    YDKPtr<YOSXMLElement> child;
    if (parent != nullptr)
        child.Attach(YDKGetChildElement(parent, tag));
    return child;
}

// The data of the element's first CDATA section; plain text does not count.
bool CData(YOSXMLElement* element, std::wstring* text)
{
    // Nodes of other kinds are passed over until a CDATA section yields its text. On false `text`
    // is unchanged, so an ANSWER without one stays the empty string its caller started with.
    YDKPtr<YOSList> nodes;
    if (element == nullptr || !element->GetChildNodes(&nodes, 0))
        return false;
    for (const YDKPtr<YOSXMLNode>& node : YVMItems<YOSXMLNode>(nodes, IID_YOSXMLNode))
    {
        if (node->GetNodeType() != YOS_XML_CDATA_SECTION_NODE)
            continue;
        YDKPtr<YOSXMLCharacterData> data;
        YDKPtr<YOSString> value;
        if (node->QueryInterface(IID_YOSXMLCharacterData, reinterpret_cast<void**>(&data)) && !data.IsNull() &&
            data->GetData(&value) && !value.IsNull())
        {
            *text = value->GetBuffer();
            return true;
        }
    }
    return false;
}

// The order of the texts is kept, because the bits of a correct-answer mask refer to answers by
// position.
YDKPtr<YOSArray> TextArray(const std::vector<std::wstring>& texts)
{
    YDKPtr<YOSArray> array;
    if (!YVMNewArray(&array))
        return array;
    for (const std::wstring& text : texts)
    {
        YDKPtr<YOSString> item;
        if (g_oObjectFactory->CreateString(text.c_str(), &item))
            array->Add(item);
    }
    return array;
}

// The whole open entry, refused above `limit` bytes (declared or read).
bool ReadEntry(YOSZipFileIO* zip, uint32_t limit, std::vector<uint8_t>* bytes)
{
    uint32_t size = 0;
    // The declared size is tested first, so an entry that admits to being too large is refused
    // before a byte is read.
    if (!zip->GetSize(&size) || size > limit)
        return false;
    bytes->clear();
    uint8_t chunk[65536];
    for (;;)
    {
        uint32_t read = 0;
        // A call that reports failure but delivered bytes still has them appended; the loop ends
        // at the first call that delivers none.
        if (!zip->Read(chunk, 1, sizeof(chunk), &read) && read == 0)
            break;
        if (read == 0)
            break;
        // The limit is tested again on the bytes really read, since the declared size may be
        // smaller than the data. On this false `bytes` holds a partial entry, so callers must
        // check the result before using it.
        if (bytes->size() + read > limit)
            return false;
        bytes->insert(bytes->end(), chunk, chunk + read);
    }
    return true;
}

// Reads one archive into the database. ReadStudents has to run before any ReadClass: it fills
// `m_ids`, which maps the file's student IDs to the stored students, and members, scores and
// responses find their student only through that map. The progress and cut counters run on across
// all calls, so one Reader serves one import.
class Reader
{
public:
    Reader(YOSZipFileIO* zip, YOSEventListener* progress, int64_t total)
        : m_zip(zip), m_progress(progress), m_total(total)
    {
    }

    void ReadStudents(YOSXMLElement* students)
    {
        YVMTransaction transaction(g_pYVMDatabase);
        for (const YDKPtr<YOSXMLElement>& element : Children(students, L"STUDENT"))
        {
            ReadStudent(element);
            Step();
        }
        // When the commit fails the students are not stored, so the map is emptied. Classes are
        // still read afterwards, but each member, score and response then finds no student and is
        // skipped.
        if (transaction.IsOpen() && !transaction.Commit())
            m_ids.clear();
    }

    void ReadClass(YOSXMLElement* element)
    {
        std::wstring name;
        if (!Attribute(element, L"NAME", &name))
            return;
        YVMTransaction transaction(g_pYVMDatabase);
        // Without an open transaction the class is not started, since a later failure could then
        // leave half of it stored.
        if (!transaction.IsOpen())
            return;
        YDKPtr<YVMClass> owner;
        // The name is cut first and made unique second. The taken names are fetched anew for each
        // class, so two classes of the same name within one archive are told apart as well.
        if (!g_pYVMManager->CreateClass(FreeName(Kept(name, YVM_MAX_NAME_LENGTH)).c_str(),
                                        YesAttribute(element, L"HIDDEN") ? 1 : 0, &owner))
        {
            Step();
            return;
        }
        std::wstring password;
        // A code that breaks the connection text is dropped; activating the
        // class gives it a fresh one.
        if (Attribute(element, L"PASSWORD", &password) && YVMIsValidAccessCode(password.c_str()))
            owner->SetPassword(password.c_str());
        // Sessions are read before the members. Their scores and responses look students up in
        // `m_ids`, not in the class's own list, so they do not depend on the STUDENTS element read
        // below.
        for (const YDKPtr<YOSXMLElement>& session : Children(Child(element, L"SESSIONS"), L"SESSION"))
        {
            ReadSession(owner, session);
            Step();
        }
        for (const YDKPtr<YOSXMLElement>& member : Children(Child(element, L"STUDENTS"), L"STUDENT"))
            ReadMember(owner, member);
        transaction.Commit();
        Step();
    }

    // How many texts were cut to what the gradebook keeps.
    int32_t CutCount() const { return m_cut; }

private:
    // A text of the file, cut to `limit` characters: a name of megabytes
    // would cost every window that shows it.
    std::wstring Kept(std::wstring text, size_t limit)
    {
        // Counts texts, not characters: a name 500 characters too long adds 1. The total is what
        // Import reports at the end through YVMPostShortened.
        if (text.size() > limit)
        {
            text.resize(limit);
            ++m_cut;
        }
        return text;
    }

    void Step()
    {
        // One step is a root student, a session, a question or a class. A class with 2 sessions of
        // 3 questions each makes 2 + 6 + 1 = 9 steps; members and responses make none. With a
        // total of 0 the count goes on but nothing is posted.
        ++m_done;
        if (m_total > 0)
            YVMPostProgress(m_progress, YVM_PROGRESS_IMPORT, YVMArchivePercent(m_done, m_total));
    }

    // The pointer is borrowed from `m_ids` and holds only while the map keeps the student. Null
    // means no ID attribute, or an ID that no imported root student had; callers then skip the
    // element.
    YVMStudent* Known(YOSXMLElement* element)
    {
        int32_t id = 0;
        if (!IntAttribute(element, L"ID", &id))
            return nullptr;
        auto found = m_ids.find(id);
        return found != m_ids.end() ? found->second.Get() : nullptr;
    }

    void ReadStudent(YOSXMLElement* element)
    {
        std::wstring first;
        std::wstring middle;
        std::wstring last;
        Attribute(element, L"FIRST_NAME", &first);
        Attribute(element, L"MIDDLE_NAME", &middle);
        Attribute(element, L"LAST_NAME", &last);
        // A middle name alone is not enough. A student skipped here never enters `m_ids`, so
        // whatever refers to that ID later is skipped too.
        if (first.empty() && last.empty())
            return;
        first = Kept(first, YVM_MAX_NAME_LENGTH);
        middle = Kept(middle, YVM_MAX_NAME_LENGTH);
        last = Kept(last, YVM_MAX_NAME_LENGTH);
        YDKPtr<YVMStudent> student;
        if (!g_pYVMManager->CreateStudent(first.c_str(), middle.c_str(), last.c_str(),
                                          YesAttribute(element, L"HIDDEN") ? 1 : 0, &student))
            return;
        // The file's ID serves only to link elements within the archive. If two students share
        // one, the later replaces the earlier in the map, though both stay created; a student
        // without an ID is created but cannot be referred to.
        int32_t id = 0;
        if (IntAttribute(element, L"ID", &id))
            m_ids[id] = student;
        int32_t number = 0;
        if (IntAttribute(element, L"NUMBER", &number))
            student->SetStudentID(number);
        std::wstring text;
        // Any other word leaves the gender as CreateStudent set it.
        if (Attribute(element, L"GENDER", &text) && (text == L"male" || text == L"female"))
            student->SetGender(text == L"male" ? 1 : 2);
        YOS_SYSTEM_TIME birth{};
        if (DateAttribute(element, L"BIRTHDATE", &birth))
            student->SetBirthdate(birth);
        // Pairs each attribute with its setter, so one loop reads, cuts and stores all five. An
        // absent attribute makes no call and leaves the field as created.
        const std::pair<const wchar_t*, YOSBOOL (YVMStudent::*)(const wchar_t*)> texts[] = {
            {L"ADDRESS", &YVMStudent::SetAddress}, {L"CITY", &YVMStudent::SetCity},
            {L"STATE", &YVMStudent::SetState},     {L"ZIP_CODE", &YVMStudent::SetZipcode},
            {L"COUNTRY", &YVMStudent::SetCountry}};
        for (const auto& entry : texts)
            if (Attribute(element, entry.first, &text))
                (student.Get()->*entry.second)(Kept(text, YVM_MAX_NAME_LENGTH).c_str());
    }

    // The archive's name, or "name[n]" with the first n no class has, the
    // name cut so that the whole stays within what a name may be.
    static std::wstring FreeName(const std::wstring& name)
    {
        // Filled once and searched for each candidate. The comparison is exact, so names differing
        // only in case count as different.
        std::vector<std::wstring> taken;
        YDKPtr<YOSList> classes;
        if (g_pYVMManager->GetClasses(&classes, 1))
            for (const YDKPtr<YVMClass>& owner : YVMItems<YVMClass>(classes, IID_YVMClass))
            {
                YDKPtr<YOSString> text;
                if (owner->GetName(&text))
                    taken.push_back(text->GetBuffer());
            }
        std::wstring candidate = name;
        // With "Math" and "Math[1]" taken, the plain name fails, n = 1 fails and n = 2 gives
        // "Math[2]". A free name never enters the loop and is returned as it is.
        for (int32_t n = 1; std::find(taken.begin(), taken.end(), candidate) != taken.end(); ++n)
        {
            const std::wstring suffix = L"[" + std::to_wstring(n) + L"]";
            // The suffix is always attached to the original name, not to the last candidate, so
            // suffixes do not pile up. The inner min keeps the unsigned subtraction from wrapping
            // below zero.
            candidate = name.substr(0, YVM_MAX_NAME_LENGTH - std::min<size_t>(suffix.size(), YVM_MAX_NAME_LENGTH)) +
                        suffix;
        }
        return candidate;
    }

    void ReadSession(YVMClass* owner, YOSXMLElement* element)
    {
        std::wstring name;
        std::wstring word;
        int32_t type = 0;
        YOS_SYSTEM_TIME date{};
        // Name, a known type and a date are required; without them the session is dropped together
        // with its scores and questions.
        if (!Attribute(element, L"NAME", &name) || !Attribute(element, L"TYPE", &word) ||
            !YVMSessionCode(word, &type) || !DateAttribute(element, L"DATE", &date))
            return;
        // Comes after the date because DateAttribute clears the whole structure. An absent or
        // malformed TIME leaves 00:00:00, and the session is still created.
        TimeAttribute(element, L"TIME", &date);
        YDKPtr<YVMSession> session;
        if (!owner->CreateSession(Kept(name, YVM_MAX_NAME_LENGTH).c_str(), type, date, &session))
            return;
        int32_t weight = 0;
        if (IntAttribute(element, L"WEIGHT", &weight))
            session->SetWeight(weight);
        for (const YDKPtr<YOSXMLElement>& score : Children(Child(element, L"SCORES"), L"STUDENT"))
        {
            float value = 0;
            // A score needs both a known student and a SCORE attribute; otherwise that one entry
            // is passed over and the rest are read.
            YVMStudent* student = Known(score);
            if (student != nullptr && RealAttribute(score, L"SCORE", &value))
                session->SetStudentScore(student, value);
        }
        float points = 0;
        if (RealAttribute(element, L"POINTS", &points))
            session->SetPoints(points);
        for (const YDKPtr<YOSXMLElement>& question : Children(Child(element, L"QUESTIONS"), L"QUESTION"))
        {
            ReadQuestion(session, question);
            Step();
        }
    }

    void ReadQuestion(YVMSession* session, YOSXMLElement* element)
    {
        std::wstring word;
        // A missing TYPE and an unknown word both end up as 0, and the question is then skipped
        // with its responses.
        const int32_t type = Attribute(element, L"TYPE", &word) ? YVMQuestionCode(word) : 0;
        YDKPtr<YVMQuestion> question;
        if (type == 0 || !session->CreateQuestion(type, &question))
            return;
        // Splits the question types in two by the order of their codes: from YVM_QUESTION_ALPHA
        // up, answers and responses are typed texts; below it they are bit masks over the answer
        // choices. A new type must be numbered on the right side.
        const bool text = type >= YVM_QUESTION_ALPHA;
        float weight = 0;
        if (RealAttribute(element, L"WEIGHT", &weight))
            question->SetWeight(weight);
        // Any word other than these two leaves the setting the question was created with.
        if (Attribute(element, L"ALLOW_PARTIAL_CREDIT", &word) && (word == L"YES" || word == L"NO"))
            question->SetAllowPartialCredit(word == L"YES");
        if (Attribute(element, L"IMAGE", &word))
            ReadImage(question, word);
        std::wstring body;
        if (CData(Child(element, L"TEXT"), &body))
            question->SetText(Kept(body, YVM_MAX_TEXT_LENGTH).c_str());
        YDKPtr<YOSXMLElement> answers = Child(element, L"ANSWERS");
        if (!answers.IsNull())
        {
            std::vector<std::wstring> texts;
            int32_t mask = 0;
            for (const YDKPtr<YOSXMLElement>& answer : Children(answers, L"ANSWER"))
            {
                std::wstring value;
                CData(answer, &value);
                value = Kept(value, YVM_MAX_NAME_LENGTH);
                std::wstring correct;
                // The bit is the answer's position, as the text is appended only afterwards:
                // answers 2 and 3 correct give 2 | 4 = 6. From the 32nd answer on the flag is
                // ignored, which keeps the shift below the sign bit; the text itself is still
                // kept.
                if (texts.size() < 31 && Attribute(answer, L"CORRECT", &correct) && correct == L"YES")
                    mask |= 1 << texts.size();
                texts.push_back(value);
            }
            if (text)
            {
                int32_t required = 0;
                // A negative count has to become 0 before the cast below, where -1 would turn into
                // 4294967295.
                if (!IntAttribute(element, L"NUM_REQUIRED_RESPONSES", &required) || required < 0)
                    required = 0;
                question->SetAnswers(TextArray(texts), static_cast<uint32_t>(required));
            }
            else if (!texts.empty())
            {
                question->SetAnswers(TextArray(texts), 0);
                question->SetCorrectAnswer(mask);
            }
        }
        int32_t correct = 0;
        // A choice question without any ANSWER elements takes its mask straight from this
        // attribute. If answers are listed, their CORRECT flags decide and the attribute is
        // ignored.
        if (!text && (answers.IsNull() || Children(answers, L"ANSWER").empty()) &&
            IntAttribute(element, L"CORRECT_ANSWER", &correct) && correct != 0)
            question->SetCorrectAnswer(correct);
        for (const YDKPtr<YOSXMLElement>& response : Children(Child(element, L"RESPONSES"), L"STUDENT"))
        {
            YVMStudent* student = Known(response);
            int32_t time = 0;
            // RESPONSE_TIME is required for both kinds of question; without it the response is
            // skipped even if it holds an answer.
            if (student == nullptr || !IntAttribute(response, L"RESPONSE_TIME", &time))
                continue;
            if (text)
            {
                std::vector<std::wstring> typed;
                for (const YDKPtr<YOSXMLElement>& answer :
                     Children(Child(response, L"RESPONSE_ANSWERS"), L"RESPONSE_ANSWER"))
                {
                    std::wstring value;
                    CData(answer, &value);
                    // An element without CDATA is kept as an empty text, so the later answers hold
                    // their positions.
                    typed.push_back(Kept(value, YVM_MAX_TEXT_LENGTH));
                }
                question->SetTextResponse(student, TextArray(typed), time);
                float score = 0;
                // Only essays take a score from the file; a RESPONSE_SCORE on another text
                // question is ignored.
                if (type == YVM_QUESTION_ESSAY && RealAttribute(response, L"RESPONSE_SCORE", &score))
                    question->SetResponseScore(student, score);
                continue;
            }
            int32_t mask = 0;
            if (IntAttribute(response, L"RESPONSE", &mask))
                question->SetResponse(student, mask, time);
        }
    }

    void ReadImage(YVMQuestion* question, const std::wstring& name)
    {
        // A name with no entry in the archive leaves the question without a picture; the rest of
        // it is still read.
        if (!m_zip->OpenEntry(name.c_str()))
            return;
        std::vector<uint8_t> bytes;
        const bool read = ReadEntry(m_zip, YVM_ARCHIVE_MAX_PICTURE, &bytes);
        // Closed whether or not the read succeeded, so the next question can open its own entry.
        m_zip->CloseEntry();
        // Too large, or no PNG: the question goes without picture.
        YDKPtr<YGSBitmapImage> image;
        if (read && YDKDecodeImage(bytes.data(), bytes.size(), L"image/png", &image))
            question->SetImage(image);
    }

    void ReadMember(YVMClass* owner, YOSXMLElement* element)
    {
        YVMStudent* student = Known(element);
        // When the student cannot be added, the handset and attendances are skipped as well, since
        // both are stored for this student in this class.
        if (student == nullptr || !owner->AddStudent(student))
            return;
        int32_t handset = 0;
        if (IntAttribute(element, L"HANDSET", &handset))
            owner->SetHandsetID(student, handset);
        for (const YDKPtr<YOSXMLElement>& entry : Children(Child(element, L"ATTENDANCES"), L"ATTENDANCE"))
        {
            std::wstring word;
            YOS_SYSTEM_TIME date{};
            const int32_t value = Attribute(entry, L"TYPE", &word) ? YVMAttendanceCode(word) : 0;
            // Both an unknown word and a missing TYPE give 0, and that entry alone is skipped.
            if (value != 0 && DateAttribute(entry, L"DATE", &date))
                student->SetAttendance(date, owner, value);
        }
    }

    // This and the listener are plain pointers that Reader does not own; Import keeps both alive
    // for as long as the reader runs.
    YOSZipFileIO* m_zip;
    YOSEventListener* m_progress;
    const int64_t m_total;
    int64_t m_done = 0;
    int32_t m_cut = 0;
    // Holds a reference to each student, which keeps the plain pointers returned by Known valid
    // through the reading of all classes.
    std::map<int32_t, YDKPtr<YVMStudent>> m_ids;
};

// The archive's document, or false for a file that is no archive.
bool OpenArchive(const wchar_t* path, YOSZipFileIO* zip, YDKPtr<YOSXMLDocument>& document,
                 YDKPtr<YOSXMLElement>& root)
{
    if (path == nullptr || !zip->Open(path, YOS_IO_READ))
        return false;
    if (!zip->OpenEntry(L"data.xml"))
        return false;
    std::vector<uint8_t> bytes;
    const bool read = ReadEntry(zip, YVM_ARCHIVE_MAX_DOCUMENT, &bytes);
    zip->CloseEntry();
    YDKPtr<YOSIO> memory;
    uint32_t written = 0;
    // The XML is loaded from memory, not from the zip entry, so the size limit has been applied
    // before parsing starts. After the write the position stands at the end, hence the return to 0
    // before Load.
    if (!read || bytes.empty() || !g_oIOFactory->CreateMemoryIO(&memory) || memory.IsNull() ||
        !memory->Open(nullptr, 7) || !memory->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written) ||
        !memory->SetPosition(0) || !g_oXMLFactory->CreateDocument(&document) || document.IsNull() ||
        !document->Load(memory))
        return false;
    root.Attach(YDKGetChildElement(document, L"YOREL_VOTE_ARCHIVE"));
    return !root.IsNull();
}

// True when the archive is no newer than 3,0,0,0 (the third number does
// not count).
bool Readable(YOSXMLElement* root)
{
    std::wstring version;
    // Starts as zeros, so a missing or unreadable VERSION counts as 0,0,0,0, older than 3,0,0,0,
    // and the archive is read.
    unsigned int parts[4] = {};
    if (Attribute(root, L"VERSION", &version))
        std::swscanf(version.c_str(), L"%u,%u,%u,%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    const unsigned int mine[4] = {3, 0, 0, 0};
    // The first number that differs decides: 2,9,0,5 is readable because 2 < 3, while 3,1,0,0 is
    // not because 1 > 0. 3,0,7,0 passes as equal, its 7 never being compared.
    for (int i : {0, 1, 3})
    {
        if (parts[i] != mine[i])
            return parts[i] < mine[i];
    }
    return true;
}
} // namespace

int32_t YVMDatabaseSerializerImpl::Import(YOSInterface*, const wchar_t* path, YOSInterface*,
                                          YOSEventListener* progress)
{
    YVMPostProgress(progress, YVM_PROGRESS_IMPORT, 0);
    YDKPtr<YOSZipFileIO> zip;
    YDKPtr<YOSXMLDocument> document;
    YDKPtr<YOSXMLElement> root;
    if (g_oIOFactory.IsNull() || g_oXMLFactory.IsNull() || g_pYVMManager == nullptr ||
        !g_oIOFactory->CreateZipFileIO(&zip) || zip.IsNull() || !OpenArchive(path, zip, document, root))
    {
        YVMPostProgress(progress, YVM_PROGRESS_IMPORT, 100);
        return YVM_SERIALIZE_INVALID;
    }
    // A newer archive imports nothing yet returns YVM_SERIALIZE_DONE; YVM_SERIALIZE_INVALID is for
    // a file that cannot be opened as an archive or for missing services.
    if (!Readable(root))
    {
        YVMPostProgress(progress, YVM_PROGRESS_IMPORT, 100);
        return YVM_SERIALIZE_DONE;
    }
    // Stays 0 when the element is absent or holds no number; the listener then hears only 0 and
    // 100.
    int64_t total = 0;
    std::wstring count;
    if (CData(Child(root, L"NUMBER_OF_OBJECTS"), &count))
    {
        long long value = 0;
        if (std::swscanf(count.c_str(), L"%lld", &value) == 1)
            total = value;
    }
    // Held until the end of the import, across all its transactions. Methods called meanwhile,
    // such as CreateSession, take the same lock, so it must be one that its own thread can take
    // again.
    YDKScopedLock lock(YVMDatabaseLock());
    Reader reader(zip, progress, total);
    // Students first: the classes below refer to them by the IDs collected here.
    reader.ReadStudents(Child(root, L"STUDENTS"));
    for (const YDKPtr<YOSXMLElement>& element : Children(Child(root, L"CLASSES"), L"CLASS"))
        reader.ReadClass(element);
    zip->Close();
    YVMPostShortened(progress, reader.CutCount());
    YVMPostProgress(progress, YVM_PROGRESS_IMPORT, 100);
    return YVM_SERIALIZE_DONE;
}
