/*
 * Keeps the extensions a codec accepts and a reference to its module, and tells whether a given
 * file's extension is in that list.
 */
#include "core/Codec.h"

#include "core/File.h"
#include "core/Log.h"
#include "core/Module.h"

namespace Qyx
{

Codec::Codec(const String& name)
    : Named(name), m_extensions(1, 1)
{
}

Codec::~Codec()
{
    m_module = nullptr;
}

int32_t Codec::GetKind() const
{
    return CODEC_BASE;
}

// The accepting answer is 0, so a caller must compare with 0 instead of testing for true.
int Codec::CanHandleFile(File* file)
{
    if (!file)
    {
        LogWarning("Указатель на файл равен 0 при проверке кодеком [%s].", m_name.GetText());
        return 3;
    }
    String extension = file->GetExtension();
    for (int32_t i = 0; i < m_extensions.GetCount(); ++i)
    {
        if (m_extensions[i] == extension)
            return 0;
    }
    return 1;
}

void Codec::AddExtension(const String& extension)
{
    m_extensions.Append(extension);
}

void Codec::SetModule(Module* module)
{
    m_module = module;
}

Module* Codec::GetModule() const
{
    return m_module;
}

}
