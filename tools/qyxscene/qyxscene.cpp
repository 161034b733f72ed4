// qyxscene: writes the stand-in scene that the program's media archive carries until the
// real media are packed: a root node holding one camera.
//   qyxscene OUT.STR
#include <cstdio>

#include "codecs/STRSceneCodec.h"
#include "core/File.h"
#include "core/Pointer.h"
#include "scene/Camera.h"
#include "scene/SceneNode.h"

using namespace Qyx;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: qyxscene OUT.STR\n");
        return 2;
    }
    // The engine's start would load the audio library, which a build tool does not carry;
    // writing a scene needs only the classes, registered before the entry.
    int result = 1;
    {
        Pointer<SceneNode> root = new SceneNode(String("root"));
        root->AttachChild(new Camera(String("camera")));
        File file{String(argv[1])};
        STRSceneCodec codec;
        result = codec.Save(&file, root) == 0 ? 0 : 1;
        if (result != 0)
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
    }
    return result;
}
