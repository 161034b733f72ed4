#ifndef QYX_SCREENSAVERENTRY_H
#define QYX_SCREENSAVERENTRY_H

namespace Qyx
{

class ScreensaverApplication;

// Create, run and close in turn, each outcome logged. Close runs whatever happened before;
// only the log shows what failed.
void RunSaverPhases(ScreensaverApplication& application);

}

#endif
