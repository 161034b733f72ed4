// stream_bench: the object stream's loads and failures, and directory paths, at sizes where
// anything worse than linear shows:
// - scene nodes with 40,000 and 200,000 children, loaded whole and failing at their last byte;
// - a sound animation with 100,000 keys;
// - 10,000 groups sharing one tree of 32 controllers that each hold the one below twice
//   (2^32 paths through it): loaded, updated once, searched for a name it lacks, collected;
// - the path of a directory 20,000 levels deep.
// Not a test: figures only. Build it optimised: scripts/bench.sh stream.

#include <chrono>
#include <cstdio>
#include <vector>

#include "core/Directory.h"
#include "core/LinkVisitor.h"
#include "core/EngineFunctions.h"
#include "core/Pointer.h"
#include "core/Stream.h"
#include "scene/NodeAnimationController.h"
#include "scene/SceneNode.h"
#include "scene/SoundNodeAnimation.h"
#include "scene/SoundNodeKeyframe.h"

using namespace Qyx;

namespace
{

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<uint8_t> Save(Object* object)
{
    Stream stream(0, 1 << 20);
    stream.WriteObject(object);
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetPosition());
}

// Loads the bytes (cut by drop bytes at the end); the seconds it took and whether it loaded.
// The graph goes within the time, unless kept.
double Load(const std::vector<uint8_t>& bytes, size_t drop, bool& loaded, GraphHolder* kept = nullptr)
{
    uint32_t size = static_cast<uint32_t>(bytes.size() - drop);
    Stream stream(size, 16);
    stream.Write(bytes.data(), size);
    stream.SetPosition(0);
    auto start = std::chrono::steady_clock::now();
    Object* object = nullptr;
    loaded = stream.ReadObject(object) == 0 && object;
    if (kept)
        kept->Reset(object);
    else
        ReleaseObjectGraph(object);
    return Seconds(start);
}

}

int main()
{
    if (EngineInitialize() != 0)
    {
        std::fprintf(stderr, "stream_bench: the engine did not start\n");
        return 1;
    }
    bool loaded = false;
    for (int32_t children : {40000, 200000})
    {
        Pointer<SceneNode> root = new SceneNode(String("root"), children, 16);
        for (int32_t i = 0; i < children; ++i)
            root->AttachChild(new SceneNode(String("child")));
        std::vector<uint8_t> bytes = Save(root);
        double whole = Load(bytes, 0, loaded);
        std::printf("scene node, %d children: loaded in %.3f s (%s)\n", children, whole, loaded ? "loaded" : "FAILED");
        double failed = Load(bytes, 1, loaded);
        std::printf("scene node, %d children: failing load in %.3f s (%s)\n", children, failed,
                    loaded ? "LOADED" : "failed as it must");
    }
    {
        const int32_t keys = 100000;
        Pointer<SoundNodeAnimation> animation = new SoundNodeAnimation(String("sound"));
        for (int32_t i = 0; i < keys; ++i)
        {
            SoundNodeKeyframe* key = new SoundNodeKeyframe();
            key->time = static_cast<double>(i) / keys;
            animation->AppendKey(key);
        }
        std::vector<uint8_t> bytes = Save(animation);
        double seconds = Load(bytes, 0, loaded);
        std::printf("sound animation, %d keys: loaded in %.3f s (%s)\n", keys, seconds, loaded ? "loaded" : "FAILED");
    }
    {
        const int32_t groups = 10000;
        const int32_t levels = 32;
        Pointer<NodeAnimationController> shared = new NodeAnimationController(String("level 0"));
        for (int32_t level = 1; level < levels; ++level)
        {
            Pointer<NodeAnimationController> above = new NodeAnimationController(String("level"));
            above->AttachController(shared);
            above->AttachController(shared);
            shared = above;
        }
        GraphHolder built(new SceneNode(String("root"), groups, 16));
        SceneNode* root = static_cast<SceneNode*>(built.Get());
        for (int32_t i = 0; i < groups; ++i)
        {
            SceneNode* group = new SceneNode(String("group"));
            group->AttachController(shared);
            root->SetChild(i, group);
        }
        std::vector<uint8_t> bytes = Save(root);
        GraphHolder copy;
        double load = Load(bytes, 0, loaded, &copy);
        Object* object = copy.Get();
        auto start = std::chrono::steady_clock::now();
        if (loaded)
            static_cast<SceneNode*>(object)->UpdateSubtree(0.01, true);
        double update = Seconds(start);
        start = std::chrono::steady_clock::now();
        Object* found = loaded ? object->FindObjectByName(String("nothing")) : nullptr;
        double search = Seconds(start);
        start = std::chrono::steady_clock::now();
        ObjectArray controllers(64, 64);
        if (loaded)
            object->CollectObjectsOfType(&Controller::TYPE, controllers);
        double collect = Seconds(start);
        std::printf("%d groups sharing %d controllers (2^%d paths), %u bytes: loaded in %.3f s (%s), one update "
                    "%.4f s, missed name search %.4f s%s, collection of %d controllers %.4f s\n",
                    groups, levels, levels, static_cast<unsigned>(bytes.size()), load, loaded ? "loaded" : "FAILED", update, search,
                    found ? " (FOUND)" : "", controllers.GetCount(), collect);
    }
    {
        const int32_t depth = 20000;
        Directory root;
        Directory* deepest = &root;
        for (int32_t i = 0; i < depth; ++i)
            deepest = new Directory(String("level"), deepest);
        auto start = std::chrono::steady_clock::now();
        String path = deepest->GetPath();
        double seconds = Seconds(start);
        std::printf("directory %d deep: path of %d bytes in %.4f s\n", depth, path.GetLength(), seconds);
    }
    EngineTerminate();
    return 0;
}
