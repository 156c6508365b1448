#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformTest.h"
#include "foundation/MainLoop.h"
#include "foundation/testsupport/LoopbackServer.h"
#include "service/AccountServiceClient.h"
#include "shell/LoadingOverlay.h"
#include "shell/SplitViewController.h"
#include "system/Culture.h"
#include "system/DateTime.h"
#include "ui/UIAlertView.h"
#include "ui/UIApplication.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

// A stand-in for the account service: records every request and answers it with what the
// current test's responder returns. Started by the test program before any client is made (the
// app's endpoint is read once) and stopped when it ends.
class FakeAccountService {
 public:
  struct Reply {
    int status = 200;
    std::string body;
  };
  struct Request {
    std::string operation;
    std::string body;
  };
  using Responder = std::function<Reply(const Request&)>;

  static FakeAccountService& Instance();
  static void Start();
  static void Stop();

  std::string Url() const;
  void Respond(Responder responder);
  std::vector<Request> Requests();
  std::vector<Request> Requests(const std::string& operation);

 private:
  FakeAccountService();
  Reply Answer(Request request);

  fdn::LoopbackServer server_;
  std::mutex mutex_;
  Responder responder_;
  std::vector<Request> requests_;
};

// Reply envelopes as the service writes them.
std::string Reply(const std::string& operation, const std::string& result);
std::string NilReply(const std::string& operation);
FakeAccountService::Reply Fault(const std::string& text);
// A 200 reply with that envelope.
FakeAccountService::Reply Ok(std::string envelope);
// The text of one request value, e.g. Value(body, "rowOffset").
std::string Value(const std::string& body, const std::string& element);
// That value in each recorded request of the operation, in the order they came.
std::vector<std::string> RequestValues(const std::string& operation, const std::string& element);

// A failed reply and the alert it should raise.
struct FailureCase {
  FakeAccountService::Reply reply;
  std::string alert;
};

// A shell that holds the account screens and a navigation controller in a key window, without
// the storyboards: each screen gets its outlets made here and is initialized with the shell.
class AccountScreensTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the main loop until nothing is pending (requests answered, fades ended).
  static void Settle();
  static std::vector<std::string> AlertTexts();
  std::shared_ptr<UIViewController> Top() const;
  // Whether an overlay is still in the shell's view.
  bool OverlayOnScreen() const;

  std::shared_ptr<SplitViewController> shell;
  std::shared_ptr<UIWindow> window;
};
