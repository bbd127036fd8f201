// Any bytes as a vote settings value or event from another process: the
// first byte picks the value id (0 to 4) or the event decoder (5), the rest
// is the data. What is read must write again and read back the same.
#include <cstdlib>

#include "YVMSettingsForms.h"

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
    if (size == 0)
        return 0;
    const uint8_t* bytes = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    switch (data[0] % 6)
    {
    case 0:
    {
        YVMStudentFlags flags;
        Check(YVMDecodeFlags(bytes, length, &flags));
        Check(flags.size() <= YVM_SETTINGS_MAX_FLAGS && flags.size() <= length / 8);
        const std::vector<uint8_t> again = YVMEncodeFlags(flags);
        YVMStudentFlags read;
        Check(YVMDecodeFlags(again.data(), static_cast<uint32_t>(again.size()), &read) && read == flags);
        break;
    }
    case 1:
    {
        int32_t mode = 0;
        if (!YVMDecodeButtonsMode(bytes, length, &mode))
            Check(length < 4);
        else
        {
            const std::vector<uint8_t> again = YVMEncodeButtonsMode(mode);
            int32_t read = 0;
            Check(YVMDecodeButtonsMode(again.data(), 4, &read) && read == mode);
        }
        break;
    }
    case 2:
    case 3:
    {
        bool on = false;
        if (!YVMDecodeSwitch(bytes, length, &on))
            Check(length == 0);
        break;
    }
    case 4:
    {
        YVMOwnerValue value;
        if (!YVMDecodeOwner(bytes, length, &value))
        {
            // Too short, or a request form that is cut or unknown.
            Check(length < 8 || length >= 12);
            break;
        }
        const std::vector<uint8_t> again = value.request == 0
                                               ? YVMEncodeOwner(value.owner)
                                               : YVMEncodeOwnerRequest(value.owner, value.request, value.claim, value.number);
        YVMOwnerValue read;
        Check(YVMDecodeOwner(again.data(), static_cast<uint32_t>(again.size()), &read));
        Check(read.owner == value.owner && read.request == value.request && read.claim == value.claim &&
              read.number == value.number);
        break;
    }
    default:
    {
        uint32_t code = 0;
        if (YVMDecodeEventCode(bytes, length, &code))
        {
            const std::vector<uint8_t> again = YVMEncodeEventCode(code);
            uint32_t read = 99;
            Check(YVMDecodeEventCode(again.data(), 4, &read) && read == code);
        }
        break;
    }
    }
    return 0;
}
