// qyxtool: looks at media the way the engine does, through its own file manager and codecs.
//   qyxtool archive list FILE
//   qyxtool archive extract FILE DIR [MEMBER]
//   qyxtool scene dump FILE      (a scene file, or an archive: its Main.STR)
//   qyxtool image dump FILE OUT
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codecs/ImageCodec.h"
#include "codecs/SceneCodec.h"
#include "codecs/rar/RarReader.h"
#include "core/CodecManager.h"
#include "core/Directory.h"
#include "core/EngineFunctions.h"
#include "core/File.h"
#include "core/FileManager.h"
#include "core/LinkVisitor.h"
#include "core/Log.h"
#include "core/MemoryFile.h"
#include "core/MessageOutput.h"
#include "core/Object.h"
#include "scene/Image.h"
#include "scene/SoundNode.h"

using namespace Qyx;

namespace
{

// The result 2 marks a wrong command line, while the commands themselves return 1 when they fail,
// so a calling script can tell the two apart.
int Usage()
{
    std::fprintf(stderr,
                 "usage: qyxtool archive list FILE\n"
                 "       qyxtool archive extract FILE DIR [MEMBER]\n"
                 "       qyxtool scene dump FILE\n"
                 "       qyxtool image dump FILE OUT\n");
    return 2;
}

// False means the file could not be opened. An empty file counts as read and leaves bytes empty,
// so callers must cope with a size of 0.
bool ReadBytes(const char* path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A memory file over a disk file's bytes, under a name whose extension picks the codec.
MemoryFile* MakeMemoryFile(const std::vector<uint8_t>& bytes, const char* name)
{
    MemoryFile* file = new MemoryFile(String(name));
    // The bytes are copied because the caller's vector may die first: SceneDump's goes out of
    // scope before the codec loads the scene. An empty input still gets a one-byte block, while
    // the size passed on stays 0.
    uint8_t* copy = new uint8_t[bytes.empty() ? 1 : bytes.size()];
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    file->SetSource(copy, static_cast<uint32_t>(bytes.size()));
    return file;
}

// Engine errors go to stderr so a person sees why something failed.
class ErrorOutput : public MessageOutput
{
public:
    ErrorOutput() : MessageOutput(String("qyxtool")) {}
    void Print(int level, const String& text) override
    {
        if (level >= LOG_WARNING)
            std::fprintf(stderr, "%s\n", text.GetText());
    }
};

// Walks the tree depth first. out and prefix grow together: out is the path on disk, prefix the
// stored name with backslashes, so grass.jpg inside Textures is compared as "Textures\grass.jpg".
// The first failed write ends the whole walk with 1 and leaves the files already written in place.
int ExtractDirectory(Directory* directory, const std::filesystem::path& out, const std::string& prefix,
                     const char* only, int& written)
{
    for (int32_t i = 0; i < directory->GetDirectoryCount(); ++i)
    {
        Directory* child = directory->GetDirectory(i);
        std::string name = child->GetName().GetText();
        // A full extraction makes every directory, empty ones too. With a single member wanted,
        // only the parents of that member are made, further down, so no stray directories appear.
        if (!only)
            std::filesystem::create_directories(out / name);
        if (ExtractDirectory(child, out / name, prefix + name + "\\", only, written) != 0)
            return 1;
    }
    for (int32_t i = 0; i < directory->GetFileCount(); ++i)
    {
        // The cast is unchecked, so this function may only be given directories whose files are
        // MemoryFile objects.
        MemoryFile* file = static_cast<MemoryFile*>(directory->GetFile(i));
        std::string stored = prefix + file->GetName().GetText();
        // The match is exact: full stored path, same case, backslashes as separators.
        if (only && stored != only)
            continue;
        std::filesystem::path target = out / file->GetName().GetText();
        std::filesystem::create_directories(target.parent_path());
        std::ofstream stream(target, std::ios::binary);
        // Opening the stream has already created the target, so a member of size 0 still comes out
        // as an empty file.
        if (file->GetSourceSize() > 0)
            stream.write(reinterpret_cast<const char*>(file->GetSourceData()), file->GetSourceSize());
        if (!stream)
        {
            std::fprintf(stderr, "cannot write %s\n", target.string().c_str());
            return 1;
        }
        ++written;
    }
    return 0;
}

// Attaches the archive under the file manager's root and returns its directory.
Directory* AttachArchiveFile(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes))
    {
        std::fprintf(stderr, "cannot read %s\n", path);
        return nullptr;
    }
    // The name is fixed so that the archive codec is picked whatever the file on disk is called.
    MemoryFile* file = MakeMemoryFile(bytes, "archive.rar2");
    int result = FileManager::AttachArchive(file, String());
    // The directory returned below is used after this delete, so it must not depend on the memory
    // file.
    delete file;
    if (result != 0 || FileManager::GetRoot()->GetDirectoryCount() == 0)
        return nullptr;
    // Index 0 is the archive just attached only as long as nothing else was attached under the
    // root before it.
    return FileManager::GetRoot()->GetDirectory(0);
}

// Rebuilds the shape of an object graph from the stream's own trace of links: "Read ID"
// opens a link, the "RTTI" line closes the object whose payload it ended.
class GraphTrace : public MessageOutput
{
public:
    struct Node
    {
        int32_t id = 0;
        std::string type, name;
        // Set on a repeated mention of an object. Such a node is a separate allocation without
        // children, so every node has exactly one parent and Free deletes it once.
        bool reference = false;
        std::vector<Node*> children;
    };

    // top is the base of the stack and is never popped, so stack.back() is valid for any line that
    // arrives.
    GraphTrace() : MessageOutput(String("graph")) { stack.push_back(&top); }
    ~GraphTrace() override { Free(&top); }

    void Print(int level, const String& text) override
    {
        if (level != LOG_INFO)
            return;
        int id = 0;
        char type[512], name[2048];
        int pointer = 0;
        if (std::sscanf(text.GetText(), "Read ID[%d]", &id) == 1)
        {
            // A link with ID -1 gets no node and opens nothing.
            if (id == -1)
                return;
            Node* node = new Node;
            node->id = id;
            stack.back()->children.push_back(node);
            // An ID seen before is recorded under its parent but not pushed, because no payload
            // follows to close it. If it were pushed, the next RTTI line would close the wrong
            // node. For example, Read 1, Read 2, RTTI 2, Read 2, RTTI 1 gives object 1 two
            // children: object 2 and a reference to it.
            if (seen.count(id))
            {
                node->reference = true;
                return;
            }
            seen.insert(id);
            stack.push_back(node);
        }
        else if (std::sscanf(text.GetText(), "RTTI[%511[^]]] ID[%d] Name[%2047[^]]] Pointer[%d]", type, &id, name, &pointer) >= 2
                 || std::sscanf(text.GetText(), "RTTI[%511[^]]] ID[%d] Name[] Pointer[%d]", type, &id, &pointer) >= 2)
        {
            // With only top on the stack no object is open, so a stray RTTI line is ignored.
            if (stack.size() <= 1)
                return;
            // The line closes the innermost open node. Its ID is not compared with the node's, so
            // the result is right only while links and RTTI lines nest strictly.
            Node* node = stack.back();
            stack.pop_back();
            node->type = type;
            // A %[ conversion needs at least one character, so for "Name[]" the scan stops after
            // type and ID, already enough for the test above, and name stays unset. The buffer may
            // be read only when the text has no empty name.
            node->name = std::strstr(text.GetText(), "Name[]") ? "" : name;
            names[node->id] = node->type + " \"" + node->name + "\"";
        }
    }

    // Prints the children of node but not node itself, so the artificial top never shows. Each
    // level indents by two spaces.
    void Dump(const Node* node, int depth) const
    {
        for (const Node* child : node->children)
        {
            std::printf("%*s", depth * 2, "");
            if (child->reference)
            {
                // The name is looked up now, not stored when the reference was read: a link back
                // to an enclosing object arrives before that object's RTTI line has given its type
                // and name.
                auto found = names.find(child->id);
                std::printf("-> #%d %s\n", child->id, found != names.end() ? found->second.c_str() : "");
                continue;
            }
            std::printf("%s \"%s\" #%d\n", child->type.c_str(), child->name.c_str(), child->id);
            Dump(child, depth + 1);
        }
    }

    Node top;
    // The objects still open, outermost first. The pointers are borrowed; the tree under top owns
    // the nodes.
    std::vector<Node*> stack;
    std::set<int32_t> seen;
    // Filled when an object closes, so it is complete only after a successful load.
    std::map<int32_t, std::string> names;

private:
    // Deletes what lies below node but not node itself, since the outermost call passes top, a
    // member that was never allocated on its own.
    static void Free(Node* node)
    {
        for (Node* child : node->children)
        {
            Free(child);
            delete child;
        }
    }
};

// The members as the headers give them, in archive order: nothing is decoded.
int ArchiveList(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes))
    {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    // The archive struct points into bytes, which must stay alive and unresized while it is read.
    RarMemoryArchive archive = {bytes.data(), static_cast<uint32_t>(bytes.size()), 0};
    RarEntry* list = nullptr;
    if (RarList(&list, &archive) == 0)
    {
        std::fprintf(stderr, "%s is not a RAR archive or is empty\n", path);
        return 1;
    }
    for (RarEntry* entry = list; entry; entry = entry->next)
    {
        if (RarIsDirectory(entry))
            std::printf("%-10s %s\\\n", "<dir>", entry->name);
        else
            std::printf("%10u %s\n", entry->unpackedSize, entry->name);
    }
    RarFreeList(list);
    return 0;
}

int ArchiveExtract(const char* path, const char* out, const char* member)
{
    Directory* archive = AttachArchiveFile(path);
    if (!archive)
        return 1;
    std::filesystem::create_directories(out);
    int written = 0;
    if (ExtractDirectory(archive, out, "", member, written) != 0)
        return 1;
    // ExtractDirectory does not treat an unmatched name as an error, so it shows only as a count
    // of 0. Without a member, 0 files is a valid result.
    if (member && written == 0)
    {
        std::fprintf(stderr, "no member %s\n", member);
        return 1;
    }
    std::printf("%d file(s) written to %s\n", written, out);
    return 0;
}

bool IsArchiveName(const std::string& path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = path.substr(dot + 1);
    // Just these three spellings count. "Media.rar2" is an archive; any other mix of cases is read
    // as a plain scene file.
    return extension == "rar2" || extension == "RAR2" || extension == "Rar2";
}

// The images and sounds of a loaded scene, as found in the file system.
void DumpMedia(Object* root)
{
    ObjectArray images(16, 16);
    root->CollectObjectsOfType(&Image::TYPE, images);
    std::set<std::string> listed;
    for (int32_t i = 0; i < images.GetCount(); ++i)
    {
        Image* image = static_cast<Image*>(images[i]);
        std::string name = image->GetFileName().GetText();
        // Several Image objects can share one file, so each name is printed once, and images
        // without a file name are skipped. Sounds below get a line for every node, repeats
        // included.
        if (name.empty() || !listed.insert(name).second)
            continue;
        std::printf("image %s %dx%d format %d\n", name.c_str(), image->GetWidth(), image->GetHeight(),
                    image->GetFormat());
    }
    ObjectArray sounds(16, 16);
    root->CollectObjectsOfType(&SoundNode::TYPE, sounds);
    for (int32_t i = 0; i < sounds.GetCount(); ++i)
    {
        SoundNode* sound = static_cast<SoundNode*>(sounds[i]);
        File* file = FileManager::FindFile(sound->GetFileName());
        std::printf("sound \"%s\" %s %s%s\n", sound->GetName().GetText(), sound->GetFileName().GetText(),
                    file ? "found" : "missing", sound->Is3D() ? " 3D" : "");
    }
}

int SceneDump(const char* path)
{
    // Set only for a plain scene file, which this function owns and deletes at the end. It stays
    // null for an archive, whose scene comes from the file manager and must not be deleted here;
    // the null also tells the two cases apart later.
    MemoryFile* file = nullptr;
    File* scene = nullptr;
    if (IsArchiveName(path))
    {
        // As the screensaver sees its media: the archive attached as "Media.rar2", the scene
        // and everything it names found through the file manager.
        std::vector<uint8_t> bytes;
        if (!ReadBytes(path, bytes))
        {
            std::fprintf(stderr, "cannot read %s\n", path);
            return 1;
        }
        MemoryFile* archive = MakeMemoryFile(bytes, "Media.rar2");
        int attached = FileManager::AttachArchive(archive, String());
        delete archive;
        scene = attached == 0 ? FileManager::FindFile(String("Main.STR")) : nullptr;
        if (!scene)
        {
            std::fprintf(stderr, "no Main.STR in %s\n", path);
            return 1;
        }
    }
    else
    {
        std::vector<uint8_t> bytes;
        if (!ReadBytes(path, bytes))
        {
            std::fprintf(stderr, "cannot read %s\n", path);
            return 1;
        }
        file = MakeMemoryFile(bytes, "scene.STR");
        scene = file;
    }
    SceneCodec* codec = static_cast<SceneCodec*>(CodecManager::FindCodecForFile(scene, CODEC_SCENE));
    // Stays 1 when no codec is found, so that case also ends in failure.
    int result = 1;
    if (codec)
    {
        Pointer<GraphTrace> trace = new GraphTrace;
        // The trace must be registered before Load, as the tree is built from messages sent during
        // it, and is removed straight after so that later messages cannot add to it. The Pointer
        // keeps it alive for the dump.
        RegisterMessageOutput(trace);
        Object* root = nullptr;
        result = codec->Load(scene, &root);
        UnregisterMessageOutput(trace);
        GraphHolder hold(root);
        if (result == 0)
        {
            trace->Dump(&trace->top, 0);
            // Media is looked up only for an archive; a lone scene file has nothing attached to
            // search.
            if (!file)
                DumpMedia(root);
        }
        else
            std::fprintf(stderr, "cannot load the scene (result %d)\n", result);
    }
    // Comes after the block, so hold and trace are gone before the file is. For an archive this
    // deletes null, which does nothing.
    delete file;
    return result == 0 ? 0 : 1;
}

int ImageDump(const char* path, const char* out)
{
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes))
    {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    // The real file name is kept here, since its extension decides which image codec is used.
    std::string name = std::filesystem::path(path).filename().string();
    MemoryFile* file = MakeMemoryFile(bytes, name.c_str());
    ImageCodec* codec = static_cast<ImageCodec*>(CodecManager::FindCodecForFile(file, CODEC_IMAGE));
    if (!codec)
    {
        std::fprintf(stderr, "no image codec for %s\n", name.c_str());
        delete file;
        return 1;
    }
    Pointer<Image> image = new Image;
    int result = codec->Load(file, image);
    delete file;
    if (result != 0)
    {
        std::fprintf(stderr, "cannot decode %s (result %d)\n", path, result);
        return 1;
    }
    int32_t width = image->GetWidth(), height = image->GetHeight(), format = image->GetFormat();
    int32_t channels = Image::GetBytesPerPixel(format);
    std::ofstream stream(out, std::ios::binary);
    // RGBA needs the P7 (PAM) header because P5 and P6 cannot carry alpha. One channel goes out as
    // grey P5, anything else as P6, whose readers expect three bytes a pixel.
    if (format == IMAGE_FORMAT_RGBA)
        stream << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    else
        stream << (channels == 1 ? "P5\n" : "P6\n") << width << " " << height << "\n255\n";
    // The engine keeps rows bottom-up; the file wants them top-down.
    for (int32_t row = height - 1; row >= 0; --row)
    {
        // For a 4x3 image with 3 channels the first row written is row 2, at byte 2 * 4 * 3 = 24,
        // and the last is row 0. The size_t cast comes first so the product is not computed in 32
        // bits.
        const uint8_t* data = image->GetData() + static_cast<size_t>(row) * width * channels;
        stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(width) * channels);
    }
    std::printf("%s: %dx%d, format %d\n", path, width, height, format);
    // A stream that failed to open ignores all writes, so an unusable output path is reported here
    // too, through the exit code.
    return stream ? 0 : 1;
}

}

int main(int argc, char** argv)
{
    // The shortest command has three arguments after the program name. Checking first avoids
    // starting the engine for nothing.
    if (argc < 4)
        return Usage();
    std::string group = argv[1], command = argv[2];

    Pointer<ErrorOutput> errors = new ErrorOutput;
    // Registered before the engine starts so that errors during startup are printed.
    RegisterMessageOutput(errors);
    if (EngineInitialize() != 0)
    {
        std::fprintf(stderr, "cannot start the engine\n");
        EngineTerminate();
        return 1;
    }
    // The codecs come from their built-in modules, as in the program.
    for (const char* name : {"BMPImageCodec", "JPGImageCodec", "TGAImageCodec", "CUBEImageCodec", "STRSceneCodec", "RAR2FileCodec"})
        CodecManager::LoadCodec(String(name), nullptr);

    // Each branch checks its exact argument count: "image dump a.tga" has argc 4 and passes the
    // first check, but image dump needs 5, so it ends in Usage.
    int result;
    if (group == "archive" && command == "list" && argc == 4)
        result = ArchiveList(argv[3]);
    else if (group == "archive" && command == "extract" && (argc == 5 || argc == 6))
        result = ArchiveExtract(argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
    else if (group == "scene" && command == "dump" && argc == 4)
        result = SceneDump(argv[3]);
    else if (group == "image" && command == "dump" && argc == 5)
        result = ImageDump(argv[3], argv[4]);
    else
        result = Usage();

    // The engine stops while the error output is still registered, so messages from the shutdown
    // are printed too.
    EngineTerminate();
    UnregisterMessageOutput(errors);
    return result;
}
