// Writes the scene of the screensaver's sound test: a root with a camera and two looping
// sound nodes, "Music" (Music.ogg) and "Effect" (Effect.ogg), which the Music and SFX
// settings silence.
//   audio_scene_writer OUT.STR
#include <cstdio>

#include "codecs/STRSceneCodec.h"
#include "core/File.h"
#include "core/Pointer.h"
#include "scene/Camera.h"
#include "scene/SceneNode.h"
#include "scene/SoundNode.h"

using namespace Qyx;

namespace
{

SoundNode* Sound(const char* name, const char* file)
{
    SoundNode* node = new SoundNode(String(name));
    node->SetFileName(String(file));
    node->SetLoop(true);
    node->SetVolume(100);
    node->SetEnabled(true);
    return node;
}

}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: audio_scene_writer OUT.STR\n");
        return 2;
    }
    // Only the classes are needed, registered before the entry: no engine start.
    int result = 1;
    {
        Pointer<SceneNode> root = new SceneNode(String("root"));
        root->AttachChild(new Camera(String("camera")));
        root->AttachChild(Sound("Music", "Music.ogg"));
        root->AttachChild(Sound("Effect", "Effect.ogg"));
        File file{String(argv[1])};
        STRSceneCodec codec;
        result = codec.Save(&file, root) == 0 ? 0 : 1;
        if (result != 0)
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
    }
    return result;
}
