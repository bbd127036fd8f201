/*
 * Encodes questions, assessments, feedback, events and device lists into byte strings and decodes
 * them again. Writer appends little-endian fields to the caller's string; Reader walks a borrowed
 * block with a pointer and a count of bytes left, checking sizes before it loads. Write and read
 * routines mirror each other field by field, so a change to one needs the same change in its
 * partner. Each YVDRead function fills a local value and hands it over through Commit as its last
 * step.
 */
#include "YVDForms.h"

#include <cstring>

namespace
{
constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// Keeps no state beyond the target pointer, which it does not own, so the string must outlive the
// writer. A call that returns false leaves the bytes appended before it in the string; the output
// of a failed write is not a usable form.
class Writer
{
public:
    explicit Writer(std::string* out) : m_out(out) {}
    void U32(uint32_t value)
    {
        // Low byte first whatever the host's byte order: 0x00000102 goes out as 02 01 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            m_out->push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    void Units(const std::wstring& text)
    {
        for (wchar_t unit : text)
            U32(static_cast<uint32_t>(unit));
    }
    // n = length + 1 with the terminator; an empty text is none (n = 0).
    bool String(const std::wstring& text)
    {
        // Tested before anything is written. The cap also keeps size() + 1 below well inside 32
        // bits.
        if (text.size() > YVD_FORM_MAX_TEXT)
            return false;
        if (text.empty())
        {
            U32(0);
            return true;
        }
        // The text "ab" goes out as 3, 'a', 'b', 0, sixteen bytes in all.
        U32(static_cast<uint32_t>(text.size() + 1));
        Units(text);
        U32(0);
        return true;
    }
    bool Strings(const std::vector<std::wstring>& texts)
    {
        U32(static_cast<uint32_t>(texts.size()));
        for (const std::wstring& text : texts)
            if (!String(text))
                return false;
        return true;
    }
    bool Image(const std::string& png)
    {
        if (png.size() > YVD_FORM_MAX_IMAGE)
            return false;
        // No byte length goes in front, so Reader::Image has to find the end from the stream
        // itself. An absent image is the single byte 0.
        m_out->push_back(png.empty() ? 0 : 1);
        m_out->append(png);
        return true;
    }
    bool Images(const std::vector<std::string>& images)
    {
        U32(static_cast<uint32_t>(images.size()));
        for (const std::string& png : images)
            if (!Image(png))
                return false;
        return true;
    }

private:
    std::string* m_out;
};

// Invariant: m_p is the next unread byte and m_left the number of bytes from there to the end;
// Skip moves both together. The block is borrowed and must outlive the reader. A failed read may
// already have consumed bytes, so callers stop at the first false.
class Reader
{
public:
    // A null block counts as zero bytes, so the first read fails before m_p is dereferenced.
    Reader(const void* bytes, size_t size) : m_p(static_cast<const uint8_t*>(bytes)), m_left(bytes ? size : 0) {}
    size_t Left() const { return m_left; }
    bool U32(uint32_t* value)
    {
        if (m_left < 4)
            return false;
        *value = static_cast<uint32_t>(m_p[0]) | static_cast<uint32_t>(m_p[1]) << 8 |
                 static_cast<uint32_t>(m_p[2]) << 16 | static_cast<uint32_t>(m_p[3]) << 24;
        Skip(4);
        return true;
    }
    // Undoes the writers' cast to unsigned: -1 travels as 0xFFFFFFFF and comes back as -1.
    bool I32(int32_t* value)
    {
        uint32_t raw = 0;
        if (!U32(&raw))
            return false;
        *value = static_cast<int32_t>(raw);
        return true;
    }
    bool Byte(uint8_t* value)
    {
        if (m_left < 1)
            return false;
        *value = *m_p;
        Skip(1);
        return true;
    }
    // A count of elements of at least `least` bytes each.
    bool Count(uint32_t* count, size_t least, uint32_t cap = 0xFFFFFFFFu)
    {
        // Dividing the bytes left, instead of multiplying the count, cannot overflow. With 100
        // bytes left and a least size of 29, a count of 3 passes and 4 is refused. Passing does
        // not prove that the elements fit, as they may be longer than the least size; each element
        // read still checks for itself.
        return U32(count) && *count <= cap && *count <= m_left / least;
    }
    bool Units(uint32_t count, std::wstring* text)
    {
        // Once this has passed, the U32 calls in the loop cannot run short, which is why their
        // results are ignored, and the reserve below stays within the text cap.
        if (count > YVD_FORM_MAX_TEXT || count > m_left / 4)
            return false;
        text->clear();
        text->reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t unit = 0;
            U32(&unit);
            text->push_back(static_cast<wchar_t>(unit));
        }
        return true;
    }
    // n = 0 is no text; otherwise n - 1 units and their terminator.
    bool String(std::wstring* text)
    {
        uint32_t n = 0;
        if (!U32(&n))
            return false;
        text->clear();
        if (n == 0)
            return true;
        uint32_t terminator = 1;
        // n includes the terminator: n = 3 reads two units and then a zero. n = 1 is accepted as
        // an empty text too, although Writer::String writes 0 for one. The left-to-right &&
        // matters, since the terminator may be read only after the units.
        return n - 1 <= YVD_FORM_MAX_TEXT && Units(n - 1, text) && U32(&terminator) && terminator == 0;
    }
    bool Strings(std::vector<std::wstring>* texts)
    {
        uint32_t count = 0;
        // The least text is a lone n of 0, four bytes.
        if (!Count(&count, 4))
            return false;
        // Grown as elements are read, so a count costs no more than its bytes.
        texts->clear();
        for (uint32_t i = 0; i < count; ++i)
        {
            // The element is added first and filled in place. A failed read leaves a partial list
            // behind, which goes away with the calling reader's local form.
            texts->emplace_back();
            if (!String(&texts->back()))
                return false;
        }
        return true;
    }
    // A PNG stream is self-delimiting: its chunks are walked up to IEND.
    bool Image(std::string* png)
    {
        uint8_t present = 0;
        png->clear();
        if (!Byte(&present) || present > 1)
            return false;
        if (present == 0)
            return true;
        if (m_left < sizeof kPngSignature || std::memcmp(m_p, kPngSignature, sizeof kPngSignature) != 0)
            return false;
        // Counts the stream bytes accepted so far and stays at or below m_left, so the
        // subtractions in the loop cannot wrap. Nothing of the stream is consumed until IEND has
        // been found.
        size_t at = sizeof kPngSignature;
        for (;;)
        {
            // A chunk has 12 bytes around its data: length, type and CRC, four each. An IEND
            // without data therefore makes the shortest accepted stream 8 + 12 = 20 bytes.
            if (m_left - at < 12)
                return false;
            const uint8_t* chunk = m_p + at;
            // PNG lengths are big-endian, unlike the numbers of the form around them: 00 00 00 0D
            // is 13.
            const size_t length = static_cast<size_t>(chunk[0]) << 24 | static_cast<size_t>(chunk[1]) << 16 |
                                  static_cast<size_t>(chunk[2]) << 8 | chunk[3];
            // The length is compared with what remains after the 12 fixed bytes, so it is added to
            // the position only once it is known to fit.
            if (length > YVD_FORM_MAX_IMAGE || m_left - at - 12 < length)
                return false;
            at += 12 + length;
            // Applies the cap to the stream as a whole, since many chunks that each pass the test
            // above can add up to more.
            if (at > YVD_FORM_MAX_IMAGE)
                return false;
            if (std::memcmp(chunk + 4, "IEND", 4) == 0)
                break;
        }
        png->assign(reinterpret_cast<const char*>(m_p), at);
        Skip(at);
        return true;
    }
    bool Images(std::vector<std::string>* images)
    {
        uint32_t count = 0;
        if (!Count(&count, 1))
            return false;
        images->clear();
        for (uint32_t i = 0; i < count; ++i)
        {
            images->emplace_back();
            if (!Image(&images->back()))
                return false;
        }
        return true;
    }

private:
    void Skip(size_t count)
    {
        m_p += count;
        m_left -= count;
    }
    const uint8_t* m_p;
    size_t m_left;
};

bool WriteQuestionTo(Writer& w, const YVDQuestionForm& q)
{
    w.U32(q.type);
    w.U32(q.id);
    if (!w.String(q.text) || !w.Strings(q.answers) || !w.Strings(q.secondTexts) || !w.Images(q.answerImages) ||
        !w.Image(q.image))
        return false;
    w.U32(q.extraValue);
    return true;
}

bool ReadQuestionFrom(Reader& r, YVDQuestionForm* q)
{
    // The && chain fixes the read order and stops at the first failure. It has to match
    // WriteQuestionTo, where the answer images come before the question's own image.
    return r.U32(&q->type) && r.U32(&q->id) && r.String(&q->text) && r.Strings(&q->answers) &&
           r.Strings(&q->secondTexts) && r.Images(&q->answerImages) && r.Image(&q->image) && r.U32(&q->extraValue);
}

// The smallest question: type, id, three counts, a text n, a presence byte
// and the extra value.
constexpr size_t kLeastQuestion = 4 * 7 + 1;
// Group, code, UID, then question, student, unit, value and the two counts.
constexpr size_t kEventHead = 12;
constexpr size_t kResponseHead = 36;

// Shared by YVDWriteEvent and YVDReadEvent, so a new event has to be added here before it can
// cross in either direction. A code has meaning only within its group.
bool KnownEvent(uint32_t group, uint32_t code)
{
    if (group == YVD_GROUP_DEVICE)
        return code == YVD_CODE_NAME_CHANGED || code == YVD_CODE_ATTACHED;
    return group == YVD_GROUP_ASSESSMENT &&
           (code == YVD_CODE_STARTED || code == YVD_CODE_STOPPED || code == YVD_CODE_RESPONSE);
}

// Has to be the last step of a reader: the form is moved from and must not be used afterwards.
// Leftover bytes make it refuse, and *out then keeps its former content.
template <class Form> bool Commit(Reader& r, Form& form, Form* out)
{
    if (r.Left() != 0)
        return false;
    *out = std::move(form);
    return true;
}
} // namespace

bool YVDQuestionForm::operator==(const YVDQuestionForm& o) const
{
    return type == o.type && id == o.id && text == o.text && answers == o.answers && secondTexts == o.secondTexts &&
           answerImages == o.answerImages && image == o.image && extraValue == o.extraValue;
}

bool YVDAssessmentForm::operator==(const YVDAssessmentForm& o) const
{
    return options == o.options && entry == o.entry && questions == o.questions;
}

bool YVDFeedbackForm::operator==(const YVDFeedbackForm& o) const
{
    return studentId == o.studentId && unit == o.unit && kind == o.kind && value == o.value && text == o.text;
}

bool YVDEventForm::operator==(const YVDEventForm& o) const
{
    if (group != o.group || code != o.code || uid != o.uid)
        return false;
    // The response fields of other events are not written, so they are left out of the comparison
    // too. Two name-changed events that differ only in questionId are equal, and an event still
    // equals itself after a write and a read.
    return !IsResponse() || (questionId == o.questionId && studentId == o.studentId && unit == o.unit &&
                             value == o.value && values == o.values && texts == o.texts);
}

bool YVDWriteQuestion(const YVDQuestionForm& question, std::string* out)
{
    Writer w(out);
    return WriteQuestionTo(w, question);
}

bool YVDWriteAssessment(const YVDAssessmentForm& assessment, std::string* out)
{
    if (assessment.questions.size() > YVD_FORM_MAX_QUESTIONS)
        return false;
    Writer w(out);
    w.U32(assessment.options);
    out->push_back(assessment.entry ? 1 : 0);
    w.U32(static_cast<uint32_t>(assessment.questions.size()));
    for (const YVDQuestionForm& question : assessment.questions)
        if (!WriteQuestionTo(w, question))
            return false;
    return true;
}

bool YVDWriteFeedbackList(const std::vector<YVDFeedbackForm>& feedback, std::string* out)
{
    Writer w(out);
    w.U32(static_cast<uint32_t>(feedback.size()));
    for (const YVDFeedbackForm& f : feedback)
    {
        // An entry takes 20 + 4n bytes for a text of n characters: four numbers, the length, then
        // the units.
        if (f.text.size() > YVD_FORM_MAX_TEXT)
            return false;
        w.U32(static_cast<uint32_t>(f.studentId));
        w.U32(static_cast<uint32_t>(f.unit));
        w.U32(f.kind);
        w.U32(static_cast<uint32_t>(f.value));
        // Feedback texts go without terminator.
        w.U32(static_cast<uint32_t>(f.text.size()));
        w.Units(f.text);
    }
    return true;
}

bool YVDWriteEvent(const YVDEventForm& event, std::string* out)
{
    if (!KnownEvent(event.group, event.code))
        return false;
    Writer w(out);
    w.U32(event.group);
    w.U32(event.code);
    w.U32(static_cast<uint32_t>(event.uid));
    // The other events end after their 12-byte head.
    if (!event.IsResponse())
        return true;
    w.U32(static_cast<uint32_t>(event.questionId));
    w.U32(static_cast<uint32_t>(event.studentId));
    w.U32(static_cast<uint32_t>(event.unit));
    w.U32(static_cast<uint32_t>(event.value));
    // Both counts stand before both lists. A response with one value and the text "ab" takes 36
    // bytes of head, 4 for the value and 16 for the text, 56 in all.
    w.U32(static_cast<uint32_t>(event.values.size()));
    w.U32(static_cast<uint32_t>(event.texts.size()));
    for (uint32_t value : event.values)
        w.U32(value);
    // Response texts always carry their terminator, an empty one too.
    for (const std::wstring& text : event.texts)
    {
        if (text.size() > YVD_FORM_MAX_TEXT)
            return false;
        w.U32(static_cast<uint32_t>(text.size() + 1));
        w.Units(text);
        w.U32(0);
    }
    return true;
}

bool YVDWriteDeviceList(const std::vector<YVD_MSGBUS_DEVICE>& devices, std::string* out)
{
    Writer w(out);
    w.U32(static_cast<uint32_t>(devices.size()));
    for (const YVD_MSGBUS_DEVICE& device : devices)
    {
        w.U32(device.productId);
        w.U32(device.deviceId);
    }
    return true;
}

bool YVDReadQuestion(const void* bytes, size_t size, YVDQuestionForm* out)
{
    Reader r(bytes, size);
    YVDQuestionForm form;
    return ReadQuestionFrom(r, &form) && Commit(r, form, out);
}

bool YVDReadAssessment(const void* bytes, size_t size, YVDAssessmentForm* out)
{
    Reader r(bytes, size);
    YVDAssessmentForm form;
    uint8_t entry = 0;
    uint32_t count = 0;
    // The question count is limited by the cap and by the bytes left. At 29 bytes for the least
    // question, 199 of them need at least 5771 bytes.
    if (!r.U32(&form.options) || !r.Byte(&entry) || entry > 1 || !r.Count(&count, kLeastQuestion, YVD_FORM_MAX_QUESTIONS))
        return false;
    form.entry = entry == 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        form.questions.emplace_back();
        if (!ReadQuestionFrom(r, &form.questions.back()))
            return false;
    }
    return Commit(r, form, out);
}

bool YVDReadFeedbackList(const void* bytes, size_t size, std::vector<YVDFeedbackForm>* out)
{
    Reader r(bytes, size);
    uint32_t count = 0;
    // 20 is an entry with an empty text: five numbers of four bytes.
    if (!r.Count(&count, 20))
        return false;
    std::vector<YVDFeedbackForm> list;
    for (uint32_t i = 0; i < count; ++i)
    {
        YVDFeedbackForm& f = list.emplace_back();
        uint32_t n = 0;
        if (!r.I32(&f.studentId) || !r.I32(&f.unit) || !r.U32(&f.kind) || !r.I32(&f.value) || !r.U32(&n) ||
            !r.Units(n, &f.text))
            return false;
    }
    return Commit(r, list, out);
}

bool YVDReadEvent(const void* bytes, size_t size, YVDEventForm* out)
{
    Reader r(bytes, size);
    YVDEventForm form;
    if (!r.U32(&form.group) || !r.U32(&form.code) || !r.I32(&form.uid) || !KnownEvent(form.group, form.code))
        return false;
    if (!form.IsResponse())
        return Commit(r, form, out);
    uint32_t valueCount = 0, textCount = 0;
    // valueCount is held against the bytes left before the resize below, so a short block cannot
    // ask for a large vector. It also means the loop over the values cannot run short.
    if (!r.I32(&form.questionId) || !r.I32(&form.studentId) || !r.I32(&form.unit) || !r.I32(&form.value) ||
        !r.U32(&valueCount) || !r.U32(&textCount) || valueCount > r.Left() / 4)
        return false;
    form.values.resize(valueCount);
    for (uint32_t& value : form.values)
        r.U32(&value);
    // Texts follow only when the block goes on past the values.
    if (r.Left() > 0)
    {
        if (textCount > r.Left() / 4)
            return false;
        for (uint32_t i = 0; i < textCount; ++i)
        {
            std::wstring& text = form.texts.emplace_back();
            uint32_t n = 0;
            uint32_t terminator = 1;
            // n = 0 is refused here, unlike in Reader::String, and testing it first keeps n - 1
            // from wrapping. Units applies the text cap.
            if (!r.U32(&n) || n == 0 || !r.Units(n - 1, &text) || !r.U32(&terminator) || terminator != 0)
                return false;
        }
    }
    // The 24 bytes are the six numbers read above: question, student, unit, value and the two
    // counts.
    static_assert(kResponseHead == kEventHead + 24, "the response head follows the event head");
    return Commit(r, form, out);
}

bool YVDReadDeviceList(const void* bytes, size_t size, std::vector<YVD_MSGBUS_DEVICE>* out)
{
    Reader r(bytes, size);
    uint32_t count = 0;
    if (!r.Count(&count, 8))
        return false;
    // Entries have a fixed size of 8 bytes, so the count just checked is exact enough to size the
    // list at once.
    std::vector<YVD_MSGBUS_DEVICE> list(count);
    for (YVD_MSGBUS_DEVICE& device : list)
        if (!r.U32(&device.productId) || !r.U32(&device.deviceId))
            return false;
    return Commit(r, list, out);
}
