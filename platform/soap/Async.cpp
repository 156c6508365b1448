#include "soap/Async.h"

#include "system/Exceptions.h"

namespace soap {

bool AsyncResult::IsCompleted() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

void AsyncResult::Wait() const
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_completed; });
}

void AsyncResult::MarkCompleted()
{
    {
        std::lock_guard lock(m_mutex);
        m_completed = true;
    }
    m_done.notify_all();
}

void AsyncCompletedEventArgs::RaiseExceptionIfNecessary() const
{
    if (m_error)
        throw sys::TargetInvocationException(m_error);
    if (m_cancelled)
        throw sys::InvalidOperationException(kCancelledMessage);
}

} // namespace soap
