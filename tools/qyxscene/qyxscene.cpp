// qyxscene: writes the shipped scene and its media into a folder, for make-media.sh to
// encode the sounds and pack the archive:
//   qyxscene DIR
// DIR/Main.STR, DIR/Textures/* (JPEG and 32-bit TGA), DIR/Sounds/*.wav (16-bit PCM, to be
// encoded as the .ogg the scene names), and DIR/members.txt: every stored name the scene
// uses, one a line, Main.STR first.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "codecs/STRSceneCodec.h"
#include "core/File.h"
#include "core/Pointer.h"
#include "scene/SceneNode.h"
#include "tools/qyxscene/LakesideScene.h"
#include "tools/qyxscene/MediaPictures.h"
#include "tools/qyxscene/MediaSounds.h"

using namespace Qyx;
using namespace QyxMedia;

namespace
{

// The stored name "Textures\\a.jpg" as a path below dir.
std::string PathOf(const std::string& dir, const std::string& stored)
{
    std::string path = dir + "/" + stored;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

std::string WaveOf(const std::string& path)
{
    return path.substr(0, path.rfind('.')) + ".wav";
}

}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: qyxscene DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The engine's start would load the audio library, which a build tool does not carry;
    // writing a scene needs only the classes, registered before the entry.
    std::vector<std::string> textures, sounds;
    Pointer<SceneNode> root = MakeLakesideScene(textures, sounds);

    std::set<std::string> written;
    std::vector<PictureFile> pictures = MakeScenePictures();
    pictures.push_back(MakeGroundLightPicture());
    for (const PictureFile& file : pictures)
    {
        bool jpeg = file.name.size() > 4 && file.name.compare(file.name.size() - 4, 4, ".jpg") == 0;
        std::string path = PathOf(dir, file.name);
        if (!(jpeg ? WriteJpeg(file.picture, path, 88) : WriteTga(file.picture, path)))
        {
            std::fprintf(stderr, "qyxscene: cannot write %s\n", path.c_str());
            return 1;
        }
        written.insert(file.name);
    }
    for (const SoundFile& sound : MakeSceneSounds())
    {
        std::string path = WaveOf(PathOf(dir, sound.name));
        if (!WriteWave(sound, path))
        {
            std::fprintf(stderr, "qyxscene: cannot write %s\n", path.c_str());
            return 1;
        }
        written.insert(sound.name);
    }

    std::string members = "Main.STR\n";
    for (const std::vector<std::string>* names : {&textures, &sounds})
        for (const std::string& name : *names)
        {
            if (!written.count(name))
            {
                std::fprintf(stderr, "qyxscene: the scene names %s, which nothing makes\n", name.c_str());
                return 1;
            }
            members += name + "\n";
        }

    File file{String(PathOf(dir, "Main.STR").c_str())};
    STRSceneCodec codec;
    if (codec.Save(&file, root) != 0)
    {
        std::fprintf(stderr, "qyxscene: cannot write %s/Main.STR\n", dir.c_str());
        return 1;
    }
    FILE* list = std::fopen(PathOf(dir, "members.txt").c_str(), "wb");
    if (!list || std::fwrite(members.data(), 1, members.size(), list) != members.size() || std::fclose(list) != 0)
    {
        std::fprintf(stderr, "qyxscene: cannot write %s/members.txt\n", dir.c_str());
        return 1;
    }
    std::printf("qyxscene: %zu textures, %zu sounds\n", textures.size(), sounds.size());
    return 0;
}
