#include "codecs/STRSceneCodec.h"

#include <new>

#include "core/EngineFunctions.h"
#include "core/File.h"
#include "core/LinkVisitor.h"
#include "core/Object.h"
#include "core/StaticModule.h"

namespace Qyx
{

QYX_IMPLEMENT_CODEC_MODULE(STRSceneCodec)

STRSceneCodec::STRSceneCodec()
    : SceneCodec(String("STRSceneCodec"))
{
    AddExtension(String("STR"));
    AddExtension(String("str"));
    AddExtension(String("Str"));
}

int32_t STRSceneCodec::VersionNumber(const int32_t version[3])
{
    // Unsigned arithmetic wraps where the signed form would overflow; the result is then
    // read back as a signed number, so a negative major version stays negative.
    uint32_t number = (static_cast<uint32_t>(version[0]) * 100u + static_cast<uint32_t>(version[1])) * 100u
                    + static_cast<uint32_t>(version[2]);
    return static_cast<int32_t>(number);
}

int STRSceneCodec::Load(File* file, Object** root)
{
    if (!file || !root)
        return 3;
    if (file->Open(File::MODE_READ) != 0)
        return 1;
    EngineVersion engine;
    int32_t own[3] = {engine.majorVersion, engine.minorVersion, engine.build};
    int32_t version[3] = {own[0], own[1], own[2]};
    file->Read3Int32(version);
    if (VersionNumber(version) < VersionNumber(own))
    {
        file->Close();
        return 1;
    }
    Object* object = nullptr;
    if (file->ReadObject(object) != 0)
    {
        file->Close();
        return 1;
    }
    if (file->Close() != 0)
    {
        // The graph is nobody's yet; let it go whole rather than hand it out.
        ReleaseObjectGraph(object);
        return 1;
    }
    *root = object;
    return 0;
}

int STRSceneCodec::Save(File* file, Object* root)
{
    if (!file || !root)
        return 1;
    if (file->Open(File::MODE_WRITE) != 0)
        return 1;
    EngineVersion engine;
    int32_t version[3] = {engine.majorVersion, engine.minorVersion, engine.build};
    file->Write3Int32(version);
    file->WriteObject(root);
    // A graph that could not be written is a failed save, even when the bytes so far close.
    bool written = file->GetState() == 0;
    if (file->Close() != 0)
        return 1;
    return written ? 0 : 1;
}


}
