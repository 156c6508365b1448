#include "soap/Channel.h"

#include <algorithm>
#include <limits>

#include "foundation/HttpClient.h"
#include "soap/ClientBase.h"
#include "soap/Envelope.h"
#include "soap/Errors.h"
#include "system/Task.h"

namespace soap {

namespace {

// A call under way: the outcome of the HTTP exchange, written once by the pool thread before
// the call is marked completed and read only after.
class PendingCall : public AsyncResult {
 public:
  using AsyncResult::AsyncResult;
  ReplyLimits limits;
  fdn::HttpResponse response;
  std::exception_ptr error;
};

fdn::HttpOptions OptionsFor(const BasicHttpBinding& binding, const ReplyLimits& limits) {
  fdn::HttpOptions options;
  options.connectTimeout = binding.OpenTimeout().TotalSeconds();
  options.receiveTimeout = std::min(binding.SendTimeout(), binding.ReceiveTimeout()).TotalSeconds();
  // Sending and receiving each get their time, so the whole call gets both together.
  options.totalTimeout = (binding.SendTimeout() + binding.ReceiveTimeout()).TotalSeconds();
  int64_t limit = std::min<int64_t>(binding.MaxReceivedMessageSize(), binding.MaxBufferSize());
  options.maxResponseSize =
      std::min(static_cast<size_t>(std::max<int64_t>(limit, 0)), limits.bytes);
  return options;
}

// Transport failures in the stack's own words; the foundation's texts stay an implementation
// detail so the factory can rely on these.
[[noreturn]] void RethrowAsCommunication(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CommunicationException&) {
    throw;
  } catch (const fdn::HttpError& e) {
    switch (e.GetKind()) {
      case fdn::HttpError::Kind::Refused:
        throw EndpointNotFoundException();
      case fdn::HttpError::Kind::Timeout:
        throw TimeoutException();
      case fdn::HttpError::Kind::TooLarge:
        throw CommunicationException(CommunicationException::kTooLargeMessage);
      case fdn::HttpError::Kind::Status:
        throw CommunicationException::ForStatus(e.Status());
      case fdn::HttpError::Kind::Transport:
      case fdn::HttpError::Kind::Cancelled:  // the stack never cancels; taken as a failure
        throw CommunicationException(CommunicationException::kTransportMessage);
    }
    throw CommunicationException(CommunicationException::kTransportMessage);
  } catch (const sys::ArgumentException&) {
    throw;  // request values XML cannot carry: the caller's error, reported as it is
  } catch (const sys::Exception&) {
    throw CommunicationException(CommunicationException::kTransportMessage);
  }
}

const OperationInfo& FindOperation(const ContractDescription& contract, std::string_view name) {
  const OperationInfo* op = contract.Find(name);
  if (!op)
    throw sys::ArgumentException("The contract has no operation named " + std::string(name) + ".");
  return *op;
}

}  // namespace

AsyncResultPtr ChannelBase::BeginInvoke(std::string_view operation, const ValueArray* values,
                                        AsyncCallback callback, AsyncState state,
                                        const ReplyLimits& limits) {
  const ContractDescription& contract = client_.Contract();
  const OperationInfo& op = FindOperation(contract, operation);
  auto call = std::make_shared<PendingCall>(std::move(state));
  call->limits = limits;

  std::string body;
  try {
    body = EncodeRequest(contract, op, values);
  } catch (const sys::ArgumentException&) {
    // Text the wire cannot carry is the call's failure, reported through its completion.
    call->error = std::current_exception();
  }
  // Appended rather than "\"" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on that form.
  std::string soapAction = "\"";
  soapAction += contract.Action(op);
  soapAction += '"';
  fdn::HttpHeaders headers{
      {"Content-Type", "text/xml; charset=utf-8"},
      {"SOAPAction", std::move(soapAction)},
  };
  auto endpoint = client_.SharedEndpoint();
  auto options = OptionsFor(client_.Binding(), limits);
  sys::ThreadPool::Instance().QueueWork([call, endpoint, headers = std::move(headers),
                                         body = std::move(body), options,
                                         callback = std::move(callback)] {
    if (!call->error) {
      try {
        call->response = fdn::HttpClient::Post(endpoint->Uri(), headers, body, options);
      } catch (...) {
        call->error = std::current_exception();
      }
    }
    call->MarkCompleted();
    if (callback) callback(call);
  });
  return call;
}

Value ChannelBase::EndInvoke(std::string_view operation, ValueArray& outs,
                             const AsyncResultPtr& result) {
  auto call = std::dynamic_pointer_cast<PendingCall>(result);
  if (!call) throw sys::ArgumentException("The handle does not belong to a call of this channel.");
  const ContractDescription& contract = client_.Contract();
  const OperationInfo& op = FindOperation(contract, operation);
  call->Wait();
  outs.clear();
  if (call->error) RethrowAsCommunication(call->error);
  const auto& response = call->response;
  if (response.status >= 200 && response.status < 300)
    return DecodeReply(contract, op, response.body, call->limits.records);
  // A fault normally arrives with status 500; it explains the failure better than the status.
  ThrowIfFault(response.body);
  throw CommunicationException::ForStatus(response.status);
}

}  // namespace soap
