/*
 * Holds a tree in which a directory owns the sub-directories and files attached to it and deletes
 * them with itself. An attached item appears in its parent's array and points back through
 * m_parent; the attach and detach methods change both sides together and return 0, or 3 with the
 * tree unchanged. Attaching also fixes an item's place in the array, and that order decides which
 * file a search by bare name meets first. Destruction and searches use loops with their own stack,
 * so the depth of the tree does not use up the call stack.
 */
#include "core/Directory.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/Log.h"

namespace Qyx
{

namespace
{

// Where a new entry goes: before the first entry whose first byte (signed) is smaller, or,
// when either name is empty, before the first shorter name; -1 appends.
template <typename T>
int32_t InsertionPlace(const Array<T*>& items, const String& name)
{
    // Existing names run in descending order of first byte: putting "c" into "d", "b" passes "d",
    // stops at "b" and returns 1, which gives "d", "c", "b". Names with equal first bytes keep the
    // order they were attached in, since an equal byte does not count as smaller.
    for (int32_t i = 0; i < items.GetCount(); ++i)
    {
        const String& other = items[i]->GetName();
        bool before;
        // An empty name has no first byte to compare. A new empty name finds nothing shorter and
        // is appended, while a new non-empty one goes before the first empty one, so empty names
        // stay at the end.
        if (name.GetLength() == 0 || other.GetLength() == 0)
            before = other.GetLength() < name.GetLength();
        else
            before = static_cast<int8_t>(other.GetText()[0]) < static_cast<int8_t>(name.GetText()[0]);
        if (before)
            return i;
    }
    return -1;
}

template <typename T>
void InsertAt(Array<T*>& items, int32_t index, T* item)
{
    // The null makes room for one more, then the tail moves up starting from the end so that
    // nothing is overwritten before it is copied. With "d", "b" and index 1, "b" moves to slot 2
    // and the new item takes slot 1.
    items.Append(nullptr);
    for (int32_t i = items.GetCount() - 1; i > index; --i)
        items[i] = items[i - 1];
    items[index] = item;
}

template <typename T>
int32_t IndexOf(const Array<T*>& items, const T* item)
{
    for (int32_t i = 0; i < items.GetCount(); ++i)
    {
        if (items[i] == item)
            return i;
    }
    return -1;
}

int32_t FindFirst(const char* text, int32_t length, char c)
{
    for (int32_t i = 0; i < length; ++i)
    {
        if (text[i] == c)
            return i;
    }
    return -1;
}

bool Equals(const char* text, int32_t length, const String& name)
{
    // The lengths are compared first, which keeps memcmp within both texts and lets text be a
    // slice of a path with no terminator of its own.
    return length == name.GetLength() && std::memcmp(text, name.GetText(), static_cast<size_t>(length)) == 0;
}

int32_t FindLast(const String& text, char c)
{
    for (int32_t i = text.GetLength() - 1; i >= 0; --i)
    {
        if (text.GetText()[i] == c)
            return i;
    }
    return -1;
}

String Before(const String& text, int32_t index)
{
    return text.Substring(0, index);
}

String After(const String& text, int32_t index)
{
    return text.Substring(index + 1, text.GetLength() - index - 1);
}

}

// Both arrays need a growth step above 0, because a full array without one drops appends silently.
// The parent starts as null since AttachDirectory refuses a directory that already has one. If
// attaching fails, the directory stays without a parent and belongs to whoever created it.
Directory::Directory(const String& name, Directory* parent)
    : Named(name), m_parent(nullptr), m_directories(1, 1), m_files(1, 1), m_destroyed(false)
{
    if (parent && parent->AttachDirectory(this) != 0)
    {
        LogWarning("Невозможно подсоединить директорию [%s] к корневой директории [%s].", m_name.GetText(),
                   parent->GetName().GetText());
    }
}

Directory::~Directory()
{
    // Set by DestroyContents once it has emptied and logged this directory, so nothing is left to
    // do here but the release of the members.
    if (m_destroyed)
        return;
    LogInfo("Удаляется директория [%s].", m_name.GetText());
    // Leaving the parent's array first keeps the parent from deleting this directory a second time
    // later.
    if (m_parent && m_parent->DetachDirectory(this) != 0)
    {
        LogWarning("Невозможно отсоединить директорию [%s] от корневой директории [%s].", m_name.GetText(),
                   m_parent->GetName().GetText());
    }
    DestroyContents();
    LogInfo("Директория удалена [%s].", m_name.GetText());
}

// Depth first, sub-directories before files, each directory finished before its next
// sibling starts. A loop instead of nested destructors: an archive may nest directories
// deeper than the stack would allow.
void Directory::DestroyContents()
{
    struct Frame
    {
        Directory* directory = nullptr;
        int32_t next = 0;
    };
    // For a root holding A and B, with C inside A, the stack grows to root, A, C. C is deleted
    // first, then A, then B, and the root's own files go last.
    std::vector<Frame> stack;
    stack.push_back(Frame{this, 0});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        Directory* directory = top.directory;
        if (top.next < directory->m_directories.GetCount())
        {
            // The index advances before the push, because push_back may move the frames and leave
            // top dangling. The continue then fetches top afresh.
            Directory* child = directory->m_directories[top.next++];
            child->m_parent = nullptr;
            LogInfo("Удаляется директория [%s].", child->m_name.GetText());
            stack.push_back(Frame{child, 0});
            continue;
        }

        for (int32_t i = 0; i < directory->m_files.GetCount(); ++i)
        {
            File* file = directory->m_files[i];
            // With no parent set, the file has no directory to detach itself from while this loop
            // walks m_files by index.
            file->m_parent = nullptr;
            delete file;
        }
        directory->m_files.RemoveAll();
        // Its sub-directories were deleted as they were finished.
        directory->m_directories.RemoveAll();
        stack.pop_back();
        // Must be set before the delete below, whose destructor would otherwise run the whole
        // teardown again. The starting directory is marked too but not deleted, as its own
        // destructor is the caller.
        directory->m_destroyed = true;
        if (directory != this)
        {
            LogInfo("Директория удалена [%s].", directory->m_name.GetText());
            delete directory;
        }
    }
}

String Directory::GetPath() const
{
    // A directory with an empty name ends the path, as the unnamed root does. The names are
    // measured first and written from the end, so a deep tree costs its path's length once.
    size_t length = 0;
    for (const Directory* directory = this; directory && directory->m_name.GetLength() > 0;
         directory = directory->m_parent)
    {
        // One more for the separator after each name, the last one included.
        length += static_cast<size_t>(directory->m_name.GetLength()) + 1;
    }
    if (length == 0)
        return String();
    // Filled with separators, so only the names need writing. For "b" inside "a" under an unnamed
    // root the length is 4: "b" goes to offset 2, "a" to offset 0, and the result is "a/b/".
    std::string path(length, '/');
    size_t end = length;
    for (const Directory* directory = this; directory && directory->m_name.GetLength() > 0;
         directory = directory->m_parent)
    {
        size_t size = static_cast<size_t>(directory->m_name.GetLength());
        end -= size + 1;
        std::memcpy(&path[end], directory->m_name.GetText(), size);
    }
    return String(path.c_str(), static_cast<int32_t>(length));
}

bool Directory::IsSelfOrAncestor(const Directory* directory) const
{
    for (const Directory* current = this; current; current = current->m_parent)
    {
        if (current == directory)
            return true;
    }
    return false;
}

int Directory::AttachDirectory(Directory* directory)
{
    if (!directory)
    {
        LogWarning("Указатель на присоединяемую директорию равен 0. Корневая директория [%s].", m_name.GetText());
        return 3;
    }
    // This check and the two after it come before any change, so a refused directory keeps its old
    // links and remains with its current owner.
    if (IndexOf(m_directories, directory) >= 0)
    {
        LogWarning("Присоединяемая директория [%s] уже присоединена к директории [%s].", directory->m_name.GetText(),
                   m_name.GetText());
        return 3;
    }
    // A directory in two places would be destroyed twice.
    if (directory->m_parent)
    {
        LogWarning("Присоединяемая директория [%s] уже присоединена к директории [%s].", directory->m_name.GetText(),
                   directory->m_parent->m_name.GetText());
        return 3;
    }
    // A cycle would make the tree its own owner. A parentless directory can only be an
    // ancestor of this one if it has sub-directories, so a fresh one costs no walk.
    if (directory == this || (directory->m_directories.GetCount() > 0 && IsSelfOrAncestor(directory)))
    {
        LogWarning("Директория [%s] не может быть присоединена к самой себе или к своей поддиректории [%s].",
                   directory->m_name.GetText(), m_name.GetText());
        return 3;
    }

    int32_t place = InsertionPlace(m_directories, directory->m_name);
    directory->m_parent = this;
    if (place >= 0)
    {
        InsertAt(m_directories, place, directory);
        return 0;
    }
    m_directories.Append(directory);
    LogInfo("Директория [%s] добавлена к директории [%s].", directory->m_name.GetText(), m_name.GetText());
    return 0;
}

int Directory::DetachDirectory(Directory* directory)
{
    if (!directory)
    {
        LogWarning("Указатель на отсоединяемую директорию равен 0. Корневая директория [%s].", m_name.GetText());
        return 3;
    }
    int32_t index = IndexOf(m_directories, directory);
    if (index < 0)
    {
        LogWarning("Удаляемая директория [%s] не найдена в директории [%s].", directory->m_name.GetText(),
                   m_name.GetText());
        return 3;
    }
    // After this the directory is no longer deleted with its former parent; the caller has to
    // attach it elsewhere or delete it.
    directory->m_parent = nullptr;
    LogInfo("Директория [%s] удалена из директории [%s].", directory->m_name.GetText(), m_name.GetText());
    m_directories.RemoveAt(index);
    return 0;
}

int Directory::AttachFile(File* file)
{
    if (!file)
    {
        LogWarning("Указатель на присоединяемый файл равен 0. Корневая директория [%s].", m_name.GetText());
        return 3;
    }
    if (IndexOf(m_files, file) >= 0)
    {
        LogWarning("Присоединяемый файл [%s] уже присоединена к директории [%s].", file->GetName().GetText(),
                   m_name.GetText());
        return 3;
    }
    // A file in two directories would be destroyed twice.
    if (file->m_parent)
    {
        LogWarning("Присоединяемый файл [%s] уже присоединена к директории [%s].", file->GetName().GetText(),
                   file->m_parent->m_name.GetText());
        return 3;
    }

    int32_t place = InsertionPlace(m_files, file->GetName());
    // From here on the file belongs to this directory, which deletes it in DestroyContents. A file
    // refused above stays with the caller.
    file->m_parent = this;
    if (place >= 0)
    {
        InsertAt(m_files, place, file);
        return 0;
    }
    m_files.Append(file);
    LogInfo("Файл [%s] добавлен к директории [%s].", file->GetName().GetText(), m_name.GetText());
    return 0;
}

int Directory::DetachFile(File* file)
{
    if (!file)
    {
        LogWarning("Указатель на отсоединяемый файл равен 0. Корневая директория [%s].", m_name.GetText());
        return 3;
    }
    int32_t index = IndexOf(m_files, file);
    if (index < 0)
    {
        LogWarning("Удаляемый файл [%s] не найден в директории [%s].", file->GetName().GetText(), m_name.GetText());
        return 3;
    }
    file->m_parent = nullptr;
    LogInfo("Файл [%s] удалён из директории [%s].", file->GetName().GetText(), m_name.GetText());
    // RemoveAt closes the gap by shifting the later entries, so the order made by InsertionPlace
    // is kept.
    m_files.RemoveAt(index);
    return 0;
}

Directory* Directory::FindDirectory(const String& path)
{
    // One level per pass over an offset into the path, so that neither a path of many
    // separators nor a deep tree costs stack or copies of the rest.
    const char* text = path.GetText();
    int32_t length = path.GetLength();
    int32_t begin = 0;
    Directory* directory = this;
    for (;;)
    {
        const char* rest = text + begin;
        int32_t restLength = length - begin;
        // The walk ends when nothing is left, at a last ".", or when the rest is the current
        // directory's own name. That name is tested before the sub-directories, so it wins over a
        // child of the same name.
        if (restLength == 0 || (restLength == 1 && rest[0] == '.') || Equals(rest, restLength, directory->m_name))
            return directory;

        int32_t separator = FindFirst(rest, restLength, '\\');
        if (separator < 0)
            separator = FindFirst(rest, restLength, '/');
        int32_t headLength = separator < 0 ? restLength : separator;
        // For "a\b" the first pass has a head of length 1 and moves begin to 2. Without a
        // separator begin jumps to the end, and the next pass returns the directory just found.
        begin = separator < 0 ? length : begin + separator + 1;

        // Empty parts are skipped, so a leading or doubled separator changes nothing: "\a" is
        // looked up from this directory, just like "a".
        if (headLength == 0 || (headLength == 1 && rest[0] == '.'))
            continue;
        if (headLength == 2 && rest[0] == '.' && rest[1] == '.')
        {
            // ".." steps to the parent, so "a\..\b" leads to "b" beside "a". Stepping above the
            // topmost directory gives null.
            directory = directory->m_parent;
            if (!directory)
                return nullptr;
            continue;
        }
        Directory* next = nullptr;
        for (int32_t i = 0; i < directory->m_directories.GetCount(); ++i)
        {
            if (Equals(rest, headLength, directory->m_directories[i]->m_name))
            {
                next = directory->m_directories[i];
                break;
            }
        }
        if (!next)
            return nullptr;
        directory = next;
    }
}

File* Directory::FindOwnFile(const String& name) const
{
    for (int32_t i = 0; i < m_files.GetCount(); ++i)
    {
        if (m_files[i]->GetName() == name)
            return m_files[i];
    }
    return nullptr;
}

File* Directory::FindFile(const String& path)
{
    int32_t separator = FindLast(path, '\\');
    if (separator < 0)
        separator = FindLast(path, '/');
    if (separator >= 0)
    {
        // The directory part is resolved first, then the name is looked up from there. That second
        // search also goes down into sub-directories, so "a\f" can return a file "f" lying deeper
        // inside "a".
        Directory* directory = FindDirectory(Before(path, separator));
        return directory ? directory->FindFile(After(path, separator)) : nullptr;
    }

    // A bare name: own files first, then each sub-directory depth first, in array order.
    if (File* file = FindOwnFile(path))
        return file;
    struct Frame
    {
        Directory* directory = nullptr;
        int32_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{this, 0});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.next >= top.directory->m_directories.GetCount())
        {
            stack.pop_back();
            continue;
        }
        Directory* child = top.directory->m_directories[top.next++];
        // A directory's files are checked when it is first reached, before anything below it. With
        // A holding C, and B beside A, the order is A, C, B, and the first match ends the search.
        if (File* file = child->FindOwnFile(path))
            return file;
        stack.push_back(Frame{child, 0});
    }
    return nullptr;
}

}
