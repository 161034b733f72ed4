#include "codecs/JpegErrorManager.h"

#include "core/Log.h"

namespace Qyx
{

namespace
{

void JpegEmitMessage(j_common_ptr info, int level)
{
    jpeg_error_mgr* error = info->err;
    // Negative levels are warnings, the rest trace messages, which are dropped. As the
    // standard manager does, only the first warning of a picture is shown.
    if (level >= 0)
        return;
    if (error->msg_code == JWRN_HIT_MARKER)
        reinterpret_cast<JpegErrorManager*>(error)->hitMarker = TRUE;
    if (error->num_warnings == 0)
        LogWarning("%d %s", error->msg_code, GetJpegMessageText(info, error->msg_code));
    ++error->num_warnings;
}

}

const char* GetJpegMessageText(j_common_ptr info, int code)
{
    const jpeg_error_mgr* error = info->err;
    if (code > 0 && code <= error->last_jpeg_message && error->jpeg_message_table)
    {
        const char* text = error->jpeg_message_table[code];
        return text ? text : "";
    }
    if (error->addon_message_table && code >= error->first_addon_message &&
        code <= error->last_addon_message)
    {
        const char* text = error->addon_message_table[code - error->first_addon_message];
        return text ? text : "";
    }
    return "";
}

void JpegErrorExit(j_common_ptr info)
{
    LogWarning("%d %s", info->err->msg_code, GetJpegMessageText(info, info->err->msg_code));
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

jpeg_error_mgr* JpegErrorManager::Setup()
{
    jpeg_std_error(&library);
    library.error_exit = JpegErrorExit;
    library.emit_message = JpegEmitMessage;
    hitMarker = FALSE;
    return &library;
}

}
