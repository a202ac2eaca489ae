#include "session/session.h"

namespace vrk {

Session::Session() : link_(mutex_) {}

}  // namespace vrk
