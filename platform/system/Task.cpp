#include "system/Task.h"

#include <utility>

namespace sys {

TaskPtr Task::Run(std::function<void()> action)
{
    auto task = std::make_shared<Task>(Private{});
    task->Schedule(std::move(action));
    return task;
}

TaskPtr Task::ContinueWith(std::function<void(const TaskPtr&)> continuation)
{
    auto next = std::make_shared<Task>(Private{});
    auto self = shared_from_this();
    auto start = [next, self, continuation = std::move(continuation)]() mutable {
        next->Schedule([self, continuation = std::move(continuation)] { continuation(self); });
    };
    {
        std::unique_lock lock(m_mutex);
        if (!m_completed) {
            m_continuations.push_back(std::move(start));
            return next;
        }
    }
    start();
    return next;
}

void Task::Schedule(std::function<void()> action)
{
    // The pool holds the task until its action has run, so a task nobody keeps still ends.
    ThreadPool::Instance().QueueWork([self = shared_from_this(), action = std::move(action)] { self->Execute(action); });
}

void Task::Execute(const std::function<void()>& action)
{
    std::exception_ptr failure;
    try {
        action();
    } catch (...) {
        failure = std::current_exception();
    }
    std::vector<std::function<void()>> continuations;
    {
        std::lock_guard lock(m_mutex);
        m_exception = failure;
        m_completed = true;
        continuations.swap(m_continuations);
    }
    m_done.notify_all();
    for (auto& start : continuations)
        start();
}

void Task::Wait()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_completed; });
    if (m_exception)
        std::rethrow_exception(m_exception);
}

bool Task::WaitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_done.wait_for(lock, timeout, [this] { return m_completed; });
}

bool Task::IsCompleted() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

bool Task::IsFaulted() const
{
    std::lock_guard lock(m_mutex);
    return m_completed && m_exception != nullptr;
}

std::exception_ptr Task::Exception() const
{
    std::lock_guard lock(m_mutex);
    return m_exception;
}

ThreadPool& ThreadPool::Instance()
{
    static ThreadPool pool;
    return pool;
}

void ThreadPool::QueueWork(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(work));
        // A new thread only when no idle worker can take the work.
        if (m_waitingWorkers < m_queue.size() && m_threads.size() < MaxThreads)
            m_threads.emplace_back([this] { WorkerLoop(); });
    }
    m_workAvailable.notify_one();
}

size_t ThreadPool::Pending() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size() + m_running;
}

bool ThreadPool::WaitIdleFor(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_queue.empty() && m_running == 0; });
}

void ThreadPool::WorkerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_waitingWorkers;
        m_workAvailable.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        --m_waitingWorkers;
        if (m_stopping)
            return;
        auto work = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_running;
        lock.unlock();
        try {
            work();
        } catch (...) {
            // Work queued directly has no one to report to; Task keeps its own failures.
        }
        work = nullptr; // release captures outside the lock
        lock.lock();
        --m_running;
        if (m_queue.empty() && m_running == 0)
            m_idle.notify_all();
    }
}

ThreadPool::~ThreadPool()
{
    std::vector<std::thread> threads;
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        dropped.swap(m_queue);
        threads.swap(m_threads);
    }
    m_workAvailable.notify_all();
    for (auto& t : threads)
        t.join();
}

} // namespace sys
