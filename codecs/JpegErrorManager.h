#ifndef QYX_JPEGERRORMANAGER_H
#define QYX_JPEGERRORMANAGER_H

#include <csetjmp>

#include "codecs/JpegLibrary.h"

namespace Qyx
{

// The library's standard error manager with two hooks of ours: errors are logged and leave
// the library by longjmp to the jump buffer (libjpeg is C, built without exceptions, so
// nothing may be thrown through it); warnings are not shown, but the one that says the scan
// data ended early is remembered.
struct JpegErrorManager
{
    jpeg_error_mgr library;
    std::jmp_buf jump;
    // Set where the scan data ended before the picture did: the file's end, or a marker other
    // than a restart in their midst. The scan (counted from 1) and the iMCU row being read
    // then; a row equal to the scan's row count means the scan was complete.
    boolean dataEnded;
    int endScan;
    JDIMENSION endRow;

    // Fills the standard manager, installs the hooks and returns the library's part for the
    // err field. The caller sets the jump buffer before the first library call.
    jpeg_error_mgr* Setup();
};

// error_exit: WARNING "%d %s" with the message code and the table's text for it, then longjmp.
void JpegErrorExit(j_common_ptr info);

// The table's text for a message code, untouched (its placeholders unfilled); empty when the
// code has none.
const char* GetJpegMessageText(j_common_ptr info, int code);

}

#endif
