/*
 * Turns the raw bytes of a web service reply into a checked id, testing size, JSON, object, string
 * member, length and characters in that order. The first test that fails picks the return value,
 * and the caller's string is filled only after the last one passes.
 */
#include "YVMWebIDAnswer.h"

#include <rapidjson/document.h>

YVMWebIDAnswer YVMParseWebIDAnswer(const char* body, size_t size, std::wstring* id)
{
    id->clear();
    if (size > YVM_WEB_ID_ANSWER_MAX)
        return YVMWebIDAnswer::kTooLarge;
    if (body == nullptr && size != 0)
        return YVMWebIDAnswer::kNotJSON;
    rapidjson::Document document;
    // The size is passed along, so the body needs no terminator. An empty body becomes "" here,
    // which is a parse error and ends as kNotJSON.
    document.Parse(body != nullptr ? body : "", size);
    if (document.HasParseError())
        return YVMWebIDAnswer::kNotJSON;
    if (!document.IsObject())
        return YVMWebIDAnswer::kNoWebID;
    const auto member = document.FindMember("webID");
    if (member == document.MemberEnd() || !member->value.IsString())
        return YVMWebIDAnswer::kNoWebID;
    const char* text = member->value.GetString();
    const size_t length = member->value.GetStringLength();
    if (length == 0 || length > YVM_WEB_ID_MAX)
        return YVMWebIDAnswer::kBadWebID;
    std::wstring shown;
    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum)
            return YVMWebIDAnswer::kBadWebID;
        shown += static_cast<wchar_t>(c);
    }
    *id = shown;
    return YVMWebIDAnswer::kOk;
}
