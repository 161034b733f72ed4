/*
 * Unpacks an archive held in an open file's buffer into a tree of directories and memory files.
 * Load first lists the entries, then builds the tree with empty files, and last has RarGetAll
 * decode the wanted members and pass their blocks to MemberTargets::Take. The listing position of
 * an entry ties the steps together: it indexes the entries, the files and the wanted flags alike.
 * The tree belongs to Load until it is complete and the file has closed; an earlier failure
 * deletes it.
 */
#include "codecs/RAR2FileCodec.h"

#include <cstring>
#include <new>
#include <vector>

#include "codecs/rar/RarReader.h"
#include "core/Directory.h"
#include "core/EngineFunctions.h"
#include "core/File.h"
#include "core/Log.h"
#include "core/MemoryFile.h"
#include "core/StaticModule.h"

namespace Qyx
{

QYX_IMPLEMENT_CODEC_MODULE(RAR2FileCodec)

namespace
{

// The position of the last separator of a stored path, or -1.
int32_t LastSeparator(const char* name)
{
    int32_t last = -1;
    for (int32_t i = 0; name[i]; ++i)
    {
        if (name[i] == '\\' || name[i] == '/')
            last = i;
    }
    return last;
}

// The directory that holds a member, made on the way when the archive does not list it.
Directory* ParentFor(Directory* root, const char* name, int32_t separator)
{
    if (separator < 0)
        return root;
    Directory* parent = root;
    int32_t start = 0;
    for (int32_t i = 0; i <= separator; ++i)
    {
        if (name[i] != '\\' && name[i] != '/')
            continue;
        // For "a\b\c.txt" the separator is 3: the loop finds or makes "a", then "b" inside it, and
        // leaves "c.txt" to the caller.
        String part(name + start, i - start);
        Directory* next = nullptr;
        for (int32_t d = 0; d < parent->GetDirectoryCount(); ++d)
        {
            if (parent->GetDirectory(d)->GetName() == part)
            {
                next = parent->GetDirectory(d);
                break;
            }
        }
        if (!next)
        {
            next = new (std::nothrow) Directory(part);
            if (!next)
                return nullptr;
            // Until it is attached the new directory is ours, so a refusal deletes it here.
            // Directories attached on earlier rounds stay in the tree, and Load deletes them with
            // it when it gets the null.
            if (parent->AttachDirectory(next) != 0)
            {
                delete next;
                return nullptr;
            }
        }
        parent = next;
        start = i + 1;
    }
    return parent;
}

// Where RarGetAll's blocks go.
struct MemberTargets
{
    Module* module;
    std::vector<RarEntry*> entries;
    std::vector<MemoryFile*> files;

    // The callback for RarGetAll; context is the MemberTargets that Load passed along. index is a
    // listing position, so it finds both the entry's name and its file.
    static void Take(void* context, int32_t index, uint8_t* data, uint32_t size)
    {
        MemberTargets* targets = static_cast<MemberTargets*>(context);
        MemoryFile* member = targets->files[static_cast<size_t>(index)];
        if (!data)
        {
            // The file stays in the tree without data.
            LogWarning("Невозможно извлечь файл из архива. Имя[%s]", targets->entries[static_cast<size_t>(index)]->name);
            return;
        }
        member->SetSource(data, size);
        member->SetModule(targets->module);
    }
};

// Null when the parent has no child of that name; names are compared whole, in the order of
// attachment count.
Directory* FindChildDirectory(Directory* parent, const String& name)
{
    for (int32_t d = 0; d < parent->GetDirectoryCount(); ++d)
    {
        if (parent->GetDirectory(d)->GetName() == name)
            return parent->GetDirectory(d);
    }
    return nullptr;
}

}

RAR2FileCodec::RAR2FileCodec()
    : FileCodec(String("RAR2FileCodec"))
{
    AddExtension(String("rar2"));
    AddExtension(String("RAR2"));
    AddExtension(String("Rar2"));
}

// Returns 0 on success, 1 when the file does not open or close, 2 when the tree cannot be built
// and 3 for a null file or root. *root is written on success only.
int RAR2FileCodec::Load(File* file, Directory** root, const String* password)
{
    if (!file || !root)
        return 3;
    if (file->Open(File::MODE_READ) != 0)
        return 1;

    // The reader only reads the archive's bytes: it works on the open file's own buffer.
    RarMemoryArchive archive = {file->GetBuffer(), file->GetSize(), 0};
    RarEntry* list = nullptr;
    int32_t count = RarList(&list, &archive);
    // A warning, not a failure: with a count of 0 the decoding is skipped and Load can still
    // return 0.
    if (count == 0)
        LogWarning("Файл не является архивом RAR или пуст. Имя[%s]", file->GetName().GetText());

    char passwordText[RarPasswordCapacity];
    passwordText[0] = 0;
    // A password that does not fit together with its terminating zero is not cut short: the text
    // stays empty.
    if (password && password->GetLength() < RarPasswordCapacity)
        std::memcpy(passwordText, password->GetText(), static_cast<size_t>(password->GetLength()) + 1);

    // The file of each member in listing order (null for a directory or a member left out).
    MemberTargets targets;
    targets.module = GetModule();
    targets.entries.reserve(static_cast<size_t>(count));
    targets.files.assign(static_cast<size_t>(count), nullptr);
    std::vector<uint8_t> wanted(static_cast<size_t>(count), 0);

    Directory* tree = new (std::nothrow) Directory(file->GetName());
    int result = tree ? 0 : 2;
    int32_t index = 0;
    // Filled before the tree is built and without skipping an entry, so that positions here match
    // the listing even for members left out below.
    for (RarEntry* entry = list; entry; entry = entry->next)
        targets.entries.push_back(entry);
    // index advances in the loop header, so that a continue for a skipped entry keeps it in step
    // with the list.
    for (RarEntry* entry = list; entry && result == 0; entry = entry->next, ++index)
    {
        // A member name never leads out of the archive's own tree.
        if (!RarIsSafeName(entry->name))
        {
            LogWarning("Недопустимое имя файла в архиве. Имя[%s]", entry->name);
            continue;
        }
        int32_t separator = LastSeparator(entry->name);
        // Without a separator the offset is -1 + 1 = 0 and the whole stored name is taken.
        String name(entry->name + separator + 1);
        Directory* parent = ParentFor(tree, entry->name, separator);
        if (!parent)
        {
            result = 2;
            break;
        }
        if (RarIsDirectory(entry))
        {
            // A directory made on the way for an earlier member is already there.
            if (FindChildDirectory(parent, name))
                continue;
            Directory* directory = new (std::nothrow) Directory(name);
            if (!directory)
            {
                result = 2;
                break;
            }
            // A directory the parent refuses is dropped and the load goes on.
            if (parent->AttachDirectory(directory) != 0)
                delete directory;
            continue;
        }

        MemoryFile* member = new (std::nothrow) MemoryFile(name);
        if (!member)
        {
            result = 2;
            break;
        }
        // A refused file leaves its slot null and its wanted flag 0, so it is not asked for below.
        if (parent->AttachFile(member) != 0)
        {
            delete member;
            continue;
        }
        // Set together: a wanted flag of 1 promises Take a file at the same index.
        targets.files[static_cast<size_t>(index)] = member;
        wanted[static_cast<size_t>(index)] = 1;
    }

    // Every member decoded once, in one walk; each block becomes its file's data as it is.
    if (result == 0 && count > 0)
        RarGetAll(&archive, passwordText, wanted.data(), count, &MemberTargets::Take, &targets);

    std::memset(passwordText, 0, sizeof(passwordText));
    // The pointers in targets.entries dangle from here on; Take needed them during RarGetAll only.
    RarFreeList(list);

    if (result != 0)
    {
        delete tree;
        file->Close();
        return result;
    }
    // The file closes after the decoding because the archive points into its buffer.
    if (file->Close() != 0)
    {
        delete tree;
        return 1;
    }
    *root = tree;
    return 0;
}

// root is checked for null but nothing of it is written. Null arguments and a failed open or close
// give 1.
int RAR2FileCodec::Save(File* file, Directory* root, const String*)
{
    if (!file || !root)
        return 1;
    if (file->Open(File::MODE_WRITE) != 0)
        return 1;
    return file->Close() != 0 ? 1 : 0;
}


}
