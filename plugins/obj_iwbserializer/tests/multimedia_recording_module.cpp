// A test plug-in whose multimedia factory records what it is asked for and
// makes clips of files (YorelRecordingMultimedia.h), for the cases that
// load a multimedia system beside the object model.
#include "YDKModule.h"
#include "YorelRecordingMultimedia.h"

namespace
{
class RecordingMultimediaModule final : public YOSModuleImpl
{
public:
    explicit RecordingMultimediaModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Recording Multimedia", L"Makes clips of media files for tests.", nullptr, 0, 0, {},
                               {}, {IID_YMSMultimediaFactory}})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        return RegisterService(IID_YMSMultimediaFactory, new yomtest::RecordingMultimediaFactory());
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(RecordingMultimediaModule)
