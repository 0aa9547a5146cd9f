// The shared sign-in handle for this program's own use on the thread that asks for it.
#pragma once

#include "kavro/signin/store.h"

namespace kavro::signin {

// A store for the shared sign-in folder (entry names, folder, 3 seconds, a new client). When not even a plain
// HTTP client can be made the program cannot go on: the message is printed and the process ends (101).
SigninStore shared_signin_store();

}  // namespace kavro::signin
