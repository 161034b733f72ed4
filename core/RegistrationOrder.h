#ifndef QYX_REGISTRATIONORDER_H
#define QYX_REGISTRATIONORDER_H

#include <cstdint>

namespace Qyx
{

// The fixed order of the engine's initialise and terminate lists (classes and managers), and
// of its post-initialise list (built-in modules). Ranks count from 1; 0 means unknown.
extern const char* const REGISTRATION_ORDER[];
extern const int32_t REGISTRATION_ORDER_COUNT;
extern const char* const POST_INITIALIZE_ORDER[];
extern const int32_t POST_INITIALIZE_ORDER_COUNT;

int32_t GetRegistrationRank(const char* name);
int32_t GetPostInitializeRank(const char* name);

}

#endif
