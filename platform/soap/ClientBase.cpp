#include "soap/ClientBase.h"

namespace soap {

ClientBase::ClientBase(std::shared_ptr<const BasicHttpBinding> binding, std::shared_ptr<const EndpointAddress> endpoint,
                       const ContractDescription& contract)
    : m_binding(std::move(binding)), m_endpoint(std::move(endpoint)), m_contract(contract)
{
    if (!m_binding || !m_endpoint)
        throw sys::ArgumentNullException("A client needs a binding and an endpoint address.");
}

ChannelBase& ClientBase::Channel()
{
    // A lock, not atomic<shared_ptr> (racy in libstdc++ 12); first calls on several threads
    // get the one channel.
    std::lock_guard lock(m_channelMutex);
    if (m_channel)
        return *m_channel;
    auto created = CreateChannel();
    if (!created)
        throw sys::InvalidOperationException("The client did not create a channel.");
    m_channel = std::move(created);
    return *m_channel;
}

void ClientBase::InvokeAsync(std::shared_ptr<const BeginOperationDelegate> begin, std::optional<ValueArray> values,
                             std::shared_ptr<const EndOperationDelegate> end,
                             std::shared_ptr<const CompletionDelegate> completion, AsyncState userState)
{
    // The call keeps its client alive until it has completed.
    std::shared_ptr<ClientBase> keepAlive = weak_from_this().lock();
    AsyncCallback callback = [keepAlive, end, completion](const AsyncResultPtr& result) {
        InvokeState state;
        try {
            state.results = (*end)(result);
        } catch (...) {
            state.error = std::current_exception();
        }
        state.userState = result->State();
        if (completion)
            (*completion)(state);
    };
    (*begin)(values ? &*values : nullptr, std::move(callback), std::move(userState));
}

} // namespace soap
