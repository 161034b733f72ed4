#include "codecs/JpegErrorManager.h"

#include "core/Log.h"

namespace Qyx
{

namespace
{

void JpegEmitMessage(j_common_ptr info, int level)
{
    // Negative levels are warnings, the rest trace messages. The decoder reports a cut file
    // once, in its own words.
    if (level >= 0)
        return;
    JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    ++manager->library.num_warnings;
    if (manager->dataEnded || info->is_decompressor == FALSE)
        return;
    j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
    int code = manager->library.msg_code;
    // The Huffman decoder reads ahead and says so only when it really lacked bits; after a
    // restart marker the data go on. The arithmetic decoder says nothing, so there the
    // data's end is the sign.
    bool ended;
    if (code == JWRN_HIT_MARKER)
        ended = decompress->unread_marker < JPEG_RST0 || decompress->unread_marker > JPEG_RST0 + 7;
    else
        ended = code == JWRN_JPEG_EOF && decompress->arith_code;
    if (!ended)
        return;
    manager->dataEnded = TRUE;
    manager->endScan = decompress->input_scan_number;
    manager->endRow = decompress->input_iMCU_row;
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
    dataEnded = FALSE;
    endScan = 0;
    endRow = 0;
    return &library;
}

}
