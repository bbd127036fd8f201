// Any bytes as a form from another process: the first byte picks the reader
// (question, assessment, feedback list, event, device list), the rest is the
// block. A form that is read must write again, and what it writes must read
// back to the same form.
#include <cstdlib>
#include <string>

#include "YVDForms.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

template <class Form>
void RoundTrip(const uint8_t* data, size_t size, bool (*read)(const void*, size_t, Form*),
               bool (*write)(const Form&, std::string*))
{
    Form form;
    if (!read(data, size, &form))
        return;
    std::string bytes;
    Check(write(form, &bytes));
    Form again;
    Check(read(bytes.data(), bytes.size(), &again));
    Check(again == form);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t* block = data + 1;
    const size_t left = size - 1;
    switch (data[0] % 5)
    {
    case 0:
        RoundTrip(block, left, &YVDReadQuestion, &YVDWriteQuestion);
        break;
    case 1:
        RoundTrip(block, left, &YVDReadAssessment, &YVDWriteAssessment);
        break;
    case 2:
        RoundTrip(block, left, &YVDReadFeedbackList, &YVDWriteFeedbackList);
        break;
    case 3:
        RoundTrip(block, left, &YVDReadEvent, &YVDWriteEvent);
        break;
    default:
        RoundTrip(block, left, &YVDReadDeviceList, &YVDWriteDeviceList);
        break;
    }
    return 0;
}
