/*
 * Starts and stops the two recognizers together with the engine library they use. CreateServices
 * fetches the manager and the factory, creates and registers the recognizers and binds the engine;
 * Shutdown undoes this, testing each part so that it also works after an incomplete start.
 */
#include "YOMRecognitionModule.h"

#include "YDKGlobals.h"
#include "YOMInkEngine.h"

YOMRecognitionModule::YOMRecognitionModule(YOSRoot* root)
    : YOSModuleImpl(root, {L"Recognition",
                           L"This module contains support for ink to text and shape recognition.",
                           L"obj_inkreader.yrf",
                           0,
                           0x000B000Bu,
                           {IID_YOMInkRecognizerManager, IID_YOMObjectFactory},
                           {},
                           {}})
{
}

YOSBOOL YOMRecognitionModule::HasInterface(const YOSIID& id)
{
    return YOSIsEqualId(id, IID_YOMInkRecognizer) ? 1 : YOSModuleImpl::HasInterface(id);
}

YOSBOOL YOMRecognitionModule::CreateServices()
{
    m_manager.Release();
    m_factory.Release();
    // Both services must be there before the recognizers, which take the factory when constructed
    // and the manager when registered.
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(IID_YOMInkRecognizerManager, m_manager.Receive()) ||
        m_manager.IsNull())
        return 0;
    if (!g_oRoot->GetInterface(IID_YOMObjectFactory, m_factory.Receive()) || m_factory.IsNull())
        return 0;
    m_handwriting.Attach(new YOMInkRecognizerImpl(m_factory));
    m_handwriting->Register(m_manager);
    m_shapes.Attach(new YOMShapeRecognizerImpl(m_factory));
    m_shapes->Register(m_manager);
    // Remembered so that Shutdown unbinds only a binding that succeeded.
    m_bEngineBound = BindRecognitionEngine();
    return m_bEngineBound ? 1 : 0;
}

YOSBOOL YOMRecognitionModule::Shutdown()
{
    if (!m_handwriting.IsNull())
    {
        // Must come before UnbindRecognitionEngine, because freeing the engine objects calls the
        // library's entry points.
        m_handwriting->UnloadResources();
        m_handwriting->Unregister(m_manager);
        m_handwriting.Release();
    }
    if (!m_shapes.IsNull())
    {
        m_shapes->UnloadResources();
        m_shapes->Unregister(m_manager);
        m_shapes.Release();
    }
    if (m_bEngineBound)
        UnbindRecognitionEngine();
    m_bEngineBound = false;
    // Released only now, since Unregister above still needs the manager.
    m_manager.Release();
    m_factory.Release();
    return YOSModuleImpl::Shutdown();
}
