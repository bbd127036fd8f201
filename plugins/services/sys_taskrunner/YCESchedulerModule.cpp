/*
 * Creates one scheduler and offers it to the root as the task manager service, with a factory
 * built on it as a second service. Starting and stopping the services only starts and stops its
 * thread, while shutdown closes it.
 */
#include "YCESchedulerModule.h"

#include "YCETaskManagerImpl.h"

YCESchedulerModule::YCESchedulerModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Scheduler", L"This module contains the scheduling system.", nullptr,
                           YDK_MODULE_FLAG_SETUP, 0, {}, {}, {IID_YCETaskManager, IID_YCETaskFactory}})
{
}

YOSBOOL YCESchedulerModule::CreateServices()
{
    if (g_oEventFactory.IsNull())
        return 0;
    // Both event types come first because the scheduler's constructor takes their numbers.
    const uint32_t taskType = g_oEventFactory->RegisterEventType(&YCE_EVENT_TYPE_TASK);
    const uint32_t timerType = g_oEventFactory->RegisterEventType(&YCE_EVENT_TYPE_TASK_TIMER);
    YCETaskManagerImpl* scheduler = new YCETaskManagerImpl(taskType, timerType);
    m_pScheduler = scheduler;
    if (!RegisterService(IID_YCETaskManager, static_cast<YCETaskManager*>(scheduler)))
    {
        // With the pointer cleared, the start, stop and shutdown steps skip the scheduler.
        m_pScheduler = nullptr;
        return 0;
    }
    return RegisterService(IID_YCETaskFactory, static_cast<YCETaskFactory*>(new YCETaskFactoryImpl(scheduler)));
}

YOSBOOL YCESchedulerModule::OnServiceStart()
{
    if (m_pScheduler != nullptr)
        m_pScheduler->StartThread();
    return 1;
}

YOSBOOL YCESchedulerModule::OnServiceStop()
{
    if (m_pScheduler != nullptr)
        m_pScheduler->StopThread();
    return 1;
}

YOSBOOL YCESchedulerModule::Shutdown()
{
    // The tasks hold the scheduler; letting them go lets it go.
    if (m_pScheduler != nullptr)
        m_pScheduler->Close();
    // Cleared before the base class shuts down, since the root keeps the scheduler only until
    // then.
    m_pScheduler = nullptr;
    return YOSModuleImpl::Shutdown();
}
