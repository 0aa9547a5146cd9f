#include "src/main/stack_thread.h"

#include <pthread.h>

namespace kavro::app {
namespace {

void* run_body(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}

}  // namespace

bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread;
    bool created = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                   pthread_create(&thread, &attributes, run_body,
                                  const_cast<void*>(static_cast<const void*>(&body))) == 0;
    pthread_attr_destroy(&attributes);
    if (created) pthread_join(thread, nullptr);
    return created;
}

}  // namespace kavro::app
