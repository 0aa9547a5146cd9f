#include "src/signin/signin_store.h"

#include <exception>

#include "kavro/signin/folder.h"
#include "platform/fatal.h"

namespace kavro::signin {

SigninStore shared_signin_store() {
    try {
        return make_signin_store(shared_signin_dir());
    } catch (const std::exception& error) {
        platform::fatal(error.what());
    }
}

}  // namespace kavro::signin
