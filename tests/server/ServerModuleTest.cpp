// The server module's own services: exception reports, the recent-address table, keep-alive rules.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <thread>

#include "server/zelGUIServerStats.h"
#include "server/zelGUIServerUtils.h"
#include "tests/server/ServerTestModule.h"
#include "tests/support/TestHttpClient.h"

namespace zel::test {
namespace {

using ServerModuleTest = ServerFixture;

TEST_F(ServerModuleTest, ExceptionReports) {
  Start("");
  std::vector<std::string> seen;
  module_->OnException = [&](TComponent*, const std::exception& e, bool& handled) {
    seen.push_back(e.what());
    handled = std::string(e.what()) == "handled";
  };
  const std::runtime_error plain("boom");
  EXPECT_FALSE(module_->HandleException(nullptr, &plain, true, "Ctx"));
  const std::runtime_error handled("handled");
  EXPECT_TRUE(module_->HandleException(nullptr, &handled, false, "Ctx"));
  EXPECT_EQ(seen, (std::vector<std::string>{"boom", "handled"}));
  EXPECT_EQ(module_->LastError(), "runtime_error : boom : Addr: $00000000");

  // With no exception given, the one being handled is reported.
  try {
    throw EZelSessionException("in session");
  } catch (...) {
    module_->HandleException(nullptr, nullptr, true, "Current");
  }
  // A failing OnException is logged and swallowed.
  module_->OnException = [](TComponent*, const std::exception&, bool&) { throw std::logic_error("hook"); };
  EXPECT_FALSE(module_->HandleException(nullptr, &plain, false, "Ctx"));

  const std::string log = ReadLogs(root_);
  EXPECT_NE(log.find("[Ctx]:runtime_error : boom : Addr: $00000000\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[Current]:EZelSessionException : in session : Addr: $00000000"), std::string::npos) << log;
  EXPECT_NE(log.find("[TZelGUIServerModule.HandleException]:logic_error : hook"), std::string::npos) << log;
  EXPECT_EQ(log.find(":handled"), std::string::npos);  // not logged when asked not to
}

TEST(ServerModuleDeathTest, AnExceptionEscapingAThreadIsLoggedBeforeTheProcessEnds) {
  // The dying child runs this test again from the start; the variable hands it the parent's folder.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::unique_ptr<TempFolder> temp;
  if (!::getenv("ZELTEST_DEATH_FOLDER")) {
    temp = std::make_unique<TempFolder>();
    ::setenv("ZELTEST_DEATH_FOLDER", temp->Path().c_str(), 1);
  }
  const std::string folder = ::getenv("ZELTEST_DEATH_FOLDER");
  EXPECT_DEATH(
      {
        TTestServerModule module(folder, Description("  Port = 0\n"));
        module.Start({});
        std::thread([] { throw std::runtime_error("escaped"); }).join();
      },
      "");
  ::unsetenv("ZELTEST_DEATH_FOLDER");
  EXPECT_NE(ReadLogs(folder).find("[]:runtime_error : escaped : Addr: $00000000"), std::string::npos)
      << ReadLogs(folder);
}

TEST_F(ServerModuleTest, SessionExceptionsCanBeLeftOutOfTheLog) {
  Start("  ServerLogger.Options = [logIndyExceptions]\n");
  const EZelSessionException e("quiet");
  module_->LogException(nullptr, &e, "S");
  EXPECT_EQ(ReadLogs(root_).find("quiet"), std::string::npos);
}

TEST_F(ServerModuleTest, RecentAddressTable) {
  Start("");
  EXPECT_FALSE(module_->RecentAddressCheck("  ", 5000));       // empty: never
  EXPECT_FALSE(module_->RecentAddressCheck("10.0.0.1", 5000));  // first time: added
  EXPECT_TRUE(module_->RecentAddressCheck("10.0.0.1", 5000));   // live entry
  EXPECT_FALSE(module_->RecentAddressCheck("10.0.0.2", 0));     // lifetime 0 adds nothing
  EXPECT_FALSE(module_->RecentAddressCheck("10.0.0.2", 5000));
  EXPECT_FALSE(module_->RecentAddressCheck("10.0.0.1", 0));     // lifetime 0 removes the entry
  EXPECT_FALSE(module_->RecentAddressCheck("10.0.0.1", 0));
  EXPECT_FALSE(module_->RecentAddressCheck("10.0.0.3", 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_FALSE(module_->RecentAddressCheck("10.0.0.3", 20));    // expired entries go
}

TEST_F(ServerModuleTest, KeepAliveRules) {
  temp_.Write("root/files/a.txt", "a");
  {
    Start("");  // the server's default keeps connections open
    EXPECT_FALSE(HttpGet(port_, "/files/a.txt").closed);
    module_.reset();
  }
  {
    Start("  HTTPServerOptions.KeepAlive = False\n");  // the delivered application's value
    EXPECT_TRUE(HttpGet(port_, "/files/a.txt").closed);
    module_.reset();
  }
  {
    // More open connections than MaxPoolSize: the answer keeps its connection all the same (the
    // HTTP server sheds idle connections beyond the pool, never a busy one).
    Start("  HTTPServerOptions.MaxPoolSize = 1\n");
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket idle(io);
    idle.connect({boost::asio::ip::make_address("127.0.0.1"), port_});
    while (module_->Stats().Current(skConnections) < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(HttpGet(port_, "/files/a.txt").closed);
    module_.reset();
  }
  {
    // Connections from one address beyond MaxConnectionsPerIP are turned away.
    Start("  ServerLimits.MaxConnectionsPerIP = 1\n");
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket held(io);
    held.connect({boost::asio::ip::make_address("127.0.0.1"), port_});
    while (module_->Stats().Current(skConnections) < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(HttpGet(port_, "/files/a.txt").status, 503);
  }
}

}  // namespace
}  // namespace zel::test
