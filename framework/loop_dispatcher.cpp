/*
 * Carries closures from any thread to the loop of GLib's default main context. Each queued piece
 * sits in pending_ until either dispatch or close removes it under the mutex, so at most one of
 * its two closures is called.
 */
#include "framework/detail/loop_dispatcher.h"

#include <glib.h>

#include <vector>

namespace kavro::framework::detail {

struct LoopDispatcher::Work {
    std::function<void()> run;
    std::function<void()> abandon;
    std::weak_ptr<LoopDispatcher> owner;
};

void LoopDispatcher::open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    loop_thread_ = std::this_thread::get_id();
}

void LoopDispatcher::close() {
    std::vector<std::shared_ptr<Work>> abandoned;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        abandoned.assign(pending_.begin(), pending_.end());
        pending_.clear();
    }
    // The callbacks run after the lock is released, so one that calls back into this dispatcher
    // does not deadlock on mutex_.
    for (auto& work : abandoned) {
        if (work->abandon) work->abandon();
    }
}

bool LoopDispatcher::on_loop_thread() const {
    std::lock_guard lock(mutex_);
    return open_ && loop_thread_ == std::this_thread::get_id();
}

bool LoopDispatcher::is_open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool LoopDispatcher::invoke(std::function<void()> run, std::function<void()> abandon) {
    // On the loop thread the work runs at once, ahead of anything queued; defer queues it even
    // there.
    if (on_loop_thread()) {
        run();
        return true;
    }
    return enqueue(std::move(run), std::move(abandon));
}

bool LoopDispatcher::defer(std::function<void()> run, std::function<void()> abandon) {
    return enqueue(std::move(run), std::move(abandon));
}

bool LoopDispatcher::enqueue(std::function<void()> run, std::function<void()> abandon) {
    // weak_from_this needs the dispatcher to be owned by a shared_ptr; otherwise dispatch finds no
    // owner and drops the work.
    auto work = std::make_shared<Work>(Work{std::move(run), std::move(abandon), weak_from_this()});
    {
        std::lock_guard lock(mutex_);
        // When closed, neither closure is called; the false result is the only sign.
        if (!open_) return false;
        pending_.insert(work);
    }
    // Always an idle source: g_main_context_invoke would run the work on this thread whenever the loop
    // happens not to own the context. A source that the loop never runs again is simply left behind.
    GSource* source = g_idle_source_new();
    // Idle sources start at a lower priority, which would let this work wait behind ordinary
    // events.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &LoopDispatcher::dispatch, new std::shared_ptr<Work>(work),
                          [](gpointer data) { delete static_cast<std::shared_ptr<Work>*>(data); });
    g_source_attach(source, nullptr);
    // The context holds its own reference once the source is attached.
    g_source_unref(source);
    return true;
}

int LoopDispatcher::dispatch(void* data) {
    auto work = *static_cast<std::shared_ptr<Work>*>(data);
    auto owner = work->owner.lock();
    if (!owner) return G_SOURCE_REMOVE;
    {
        std::lock_guard lock(owner->mutex_);
        if (owner->pending_.erase(work) == 0) return G_SOURCE_REMOVE;  // abandoned already
    }
    // Run without the lock, so the work may itself queue more or close the dispatcher.
    work->run();
    return G_SOURCE_REMOVE;
}

}  // namespace kavro::framework::detail
