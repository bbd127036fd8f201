// Whole-file replacement shared by the kit's writers: the bytes go into a
// new file in the target's folder, which is renamed over the target, so a
// failure leaves the old file as it was.
#pragma once

#include <string>

namespace ydkservices
{
bool ReplaceFile(const std::string& path, const std::string& bytes);
}
