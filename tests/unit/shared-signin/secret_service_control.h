// Puts the sandbox's private Secret Service into the states the store must cope with: locked, or stalled.
#pragma once

#include <sys/types.h>

namespace kavro::signin::test {

// Locks the service's login collection through its own Lock method, which asks nobody. True when it did.
bool lock_secret_service();

// While it lives, the service's process is stopped: it keeps its bus name and answers nothing.
class StalledSecretService {
  public:
    StalledSecretService();
    ~StalledSecretService();
    StalledSecretService(const StalledSecretService&) = delete;
    StalledSecretService& operator=(const StalledSecretService&) = delete;

    bool stalled() const { return pid_ > 0; }

  private:
    pid_t pid_ = 0;
};

}  // namespace kavro::signin::test
