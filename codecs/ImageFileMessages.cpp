#include "codecs/ImageFileMessages.h"

#include "core/Log.h"

namespace Qyx
{

void LogTruncatedImageFile(const String& name)
{
    LogWarning("Файл изображения [%s] обрывается раньше конца данных.", name.GetText());
}

void LogBadImageSize(const String& name, int32_t width, int32_t height)
{
    LogWarning("Неверный размер изображения [%s]: %d x %d.", name.GetText(), width, height);
}

}
