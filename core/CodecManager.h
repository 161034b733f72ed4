#ifndef QYX_CODECMANAGER_H
#define QYX_CODECMANAGER_H

#include <cstdint>

#include "core/Codec.h"
#include "core/EngineFunctions.h"
#include "core/HashTable.h"

namespace Qyx
{

typedef HashTable<String, Pointer<Codec>> CodecTable;

// The registered codecs by name; each entry holds one reference.
class CodecManager
{
public:
    static int Initialize();
    static int Terminate();
    static bool RegisterInitialize();
    static bool RegisterTerminate();

    // The first registered codec of the given kind (CodecKind) that lists the file's
    // extension. A codec of another kind is never returned, so the caller may use the
    // kind's own Load and Save.
    static Codec* FindCodecForFile(File* file, int32_t kind);
    static int RegisterCodec(Codec* codec);
    // A registered codec, or one made by the "CreateCodec" of the registered module of the
    // same name. out may be null.
    static int LoadCodec(const String& name, Codec** out);

    static Codec* FindCodec(const String& name);
    // Null before Initialize and after Terminate.
    static CodecTable* GetCodecs();

private:
    static CodecTable* s_codecs;
};

namespace
{
[[maybe_unused]] const bool g_registeredCodecManager =
    CodecManager::RegisterInitialize() && CodecManager::RegisterTerminate();
}

}

#endif
