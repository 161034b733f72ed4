// A dynamic module for the module tests: the three symbols of the module contract and a
// counter that shows whether "Initialize" ran in this copy of the library.
#ifdef _WIN32
#define QYX_TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define QYX_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifndef QYX_TEST_MODULE_INITIALIZE_RESULT
#define QYX_TEST_MODULE_INITIALIZE_RESULT 0
#endif

static int g_initializeCount = 0;

QYX_TEST_EXPORT int Initialize()
{
    ++g_initializeCount;
    return QYX_TEST_MODULE_INITIALIZE_RESULT;
}

QYX_TEST_EXPORT int Shutdown()
{
    return 0;
}

// Makes no codec: the library does not share the engine's classes. The result shows that
// the call arrived here.
QYX_TEST_EXPORT int CreateCodec(void** out)
{
    *out = nullptr;
    return 7;
}

QYX_TEST_EXPORT int InitializeCount()
{
    return g_initializeCount;
}
