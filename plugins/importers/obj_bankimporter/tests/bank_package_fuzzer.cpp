// Any bytes as a question-bank package: read from a scratch file, with
// every embedded file that starts as a PNG taken as an image. Nothing may
// crash, leak or loop; every question read keeps the reader's promises.
#include <cstdlib>
#include <string>

#include "FuzzCore.h"
#include "YDKPlatform.h"
#include "YOMBankReader.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore& core = yorelfuzz::FuzzCore::Get("bank-package");
    const std::string path = core.WriteFile("package.zip", data, size);
    const YOMBankPool pool = YOMBankReadPackage(
        YDKFromUTF8(path.c_str()).c_str(), [](const std::wstring&, const std::wstring&, const std::string& bytes) {
            return bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
        });
    Check(pool.result == YOM_BANK_OK || pool.questions.empty());
    for (const YOMBankQuestion& question : pool.questions)
    {
        Check(!question.items.empty());
        Check(question.answers.size() >= 2 && question.answers.size() <= 5);
        Check(question.kind != YOM_BANK_TRUE_FALSE || question.answers.size() == 2);
        size_t correct = 0;
        for (const YOMBankAnswer& answer : question.answers)
        {
            Check(!answer.items.empty());
            correct += answer.correct ? 1 : 0;
        }
        Check(correct >= 1);
    }
    return 0;
}
