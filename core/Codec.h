#ifndef QYX_CODEC_H
#define QYX_CODEC_H

#include <cstdint>

#include "core/Array.h"
#include "core/EngineFunctions.h"
#include "core/Named.h"
#include "core/Object.h"
#include "core/Pointer.h"
#include "core/RefCounted.h"

namespace Qyx
{

class File;
class Module;

// What a codec turns files into; each kind has its own Load and Save.
enum CodecKind
{
    CODEC_IMAGE = 0,
    CODEC_SCENE = 1,
    CODEC_FILE = 2,
    CODEC_BASE = 3
};

// The named base of every codec: the module that made it and the file extensions it
// accepts (without the dot, every letter case it takes listed on its own).
class Codec : public RefCounted, public Named
{
public:
    explicit Codec(const String& name = String());
    ~Codec() override;

    virtual int32_t GetKind() const;

    // 0 when the file's extension is listed, 1 when not, 3 for a null file.
    int CanHandleFile(File* file);

    void AddExtension(const String& extension);
    int32_t GetExtensionCount() const { return m_extensions.GetCount(); }
    const String& GetExtension(int32_t index) const { return m_extensions[index]; }

    // Holding the module keeps its code loaded while the codec exists.
    void SetModule(Module* module);
    Module* GetModule() const;

protected:
    Pointer<Module> m_module;
    Array<String> m_extensions;
};

}

// The module of a built-in codec: "CreateCodec" makes the codec, and the registration
// that puts the module in the module manager goes on the post-initialise list during static
// initialisation.
#define QYX_DECLARE_CODEC_MODULE()                                      \
public:                                                                      \
    static int CreateCodec(::Qyx::Codec** out);                              \
    static int RegisterModule();                                             \
    static bool RegisterPostInitialize();

#define QYX_IMPLEMENT_CODEC_MODULE(X)                                   \
    int X::CreateCodec(::Qyx::Codec** out)                                   \
    {                                                                        \
        if (!out)                                                            \
            return 3;                                                        \
        X* codec = new (std::nothrow) X;                                     \
        if (!codec)                                                          \
            return 2;                                                        \
        *out = codec;                                                        \
        return 0;                                                            \
    }                                                                        \
    int X::RegisterModule()                                                  \
    {                                                                        \
        return ::Qyx::StaticModule::RegisterBuiltIn(::Qyx::String(#X), ::Qyx::String("CreateCodec"), \
            reinterpret_cast<::Qyx::ModuleSymbol>(&X::CreateCodec));         \
    }                                                                        \
    bool X::RegisterPostInitialize()                                         \
    {                                                                        \
        static bool registered = false;                                      \
        return ::Qyx::RegisterPostInitializeOnce(registered, #X, &X::RegisterModule); \
    }                                                                        \
    namespace                                                                \
    {                                                                        \
    [[maybe_unused]] const bool QYX_CONCAT(g_registeredModule, X) = X::RegisterPostInitialize(); \
    }

#endif
