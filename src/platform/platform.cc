// The one pointer through which the program reaches its host.
#include "platform/platform.h"

namespace ruv {
namespace {
Platform* currentHost = nullptr;
}  // namespace

Platform& Host() { return *currentHost; }

void UseHost(Platform& platform) { currentHost = &platform; }

}  // namespace ruv
