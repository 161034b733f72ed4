/*
 * Logs the warning, with the file's name, for cut image files.
 */
#include "codecs/ImageFileMessages.h"

#include "core/Log.h"

namespace Qyx
{

void LogTruncatedImageFile(const String& name)
{
    LogWarning("Файл изображения [%s] обрывается раньше конца данных.", name.GetText());
}

}
