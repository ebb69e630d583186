// Peak resident memory of one request with a large form-encoded body: the real server module and
// the session class of this server in process, with the protocol benchmarks' application
// (bench/protocol/BenchMainModule.h), and one client connection in the same process.
//
//   body_memory <case> [body MiB, default 32]
//     file      POST /files/small.txt, the body "a&a&a&..." (a file request)
//     page      POST / (a new session's first page), the same body
//     event     POST /HandleEvent?... of an open session (a click event), the same body
//     onevalue  the click event with one parameter holding the whole body: "_fp_=xxx..."
//     bounded   the click event with 9,990 parameters of equal length filling the body (with the
//               event's own, about the most parameters a request may have)
//
// Prints the status and size of the answer, the resident set before the request (the client's
// body included) and the peak during it (VmHWM, reset just before through /proc/self/clear_refs),
// and the growth in MiB and as a multiple of the body. Run each case in a fresh process (run.sh):
// memory the allocator keeps from one request would hide the peak of the next.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/protocol/BenchMainModule.h"
#include "bench/support/BenchModule.h"
#include "bench/support/KeepAliveClient.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zel;
using namespace zel::bench;

// A "kB" line of /proc/self/status, in bytes.
int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size())) * 1024;
  return 0;
}

// Resets the peak resident set (VmHWM) to the current one.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// One request on a connection of its own; answers the status line's code and the answer's size.
std::pair<int, size_t> Post(uint16_t port, const std::string& target, const std::string& body) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return {0, 0};
  }
  const std::string head = "POST " + target +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
  auto sendAll = [fd](const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  };
  std::string answer;
  if (sendAll(head) && sendAll(body)) {
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  const int status = answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
  const size_t bodyStart = answer.find("\r\n\r\n");
  return {status, bodyStart == std::string::npos ? 0 : answer.size() - bodyStart - 4};
}

// The session ID a first page carries in its script ("_S_ID=\"_S_ID=<id>\";").
std::string SessionIdOfPage(const std::string& page) {
  static const std::string kMarker = "_S_ID=\"_S_ID=";
  const size_t at = page.find(kMarker);
  if (at == std::string::npos) return {};
  const size_t from = at + kMarker.size();
  return page.substr(from, page.find('"', from) - from);
}

std::string TinyParams(size_t bytes) {
  std::string body;
  body.reserve(bytes);
  while (body.size() + 2 <= bytes) body += "a&";
  return body;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string kase = argc > 1 ? argv[1] : "event";
  const size_t bodyBytes = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 32) << 20;

  test::TempFolder folder;
  folder.Write("files/small.txt", "small");
  // The protocol bench's application: its main form is the one mirror "BTN".
  SetMainModuleClass([](TZelGUISession& session) { return std::make_unique<TBenchMainModule>(session, false); });
  SetMainFormClass("TBenchMainForm");
  TBenchModule module(folder.Path(), "", NewZelGUISession);
  if (!module.Run()) {
    std::fprintf(stderr, "no port\n");
    return 1;
  }
  const uint16_t port = module.ListeningPort();

  TKeepAliveClient browser(port);
  const std::string id = SessionIdOfPage(browser.Get("/").body);
  const std::string event = "/HandleEvent?Ajax=1&IsEvent=1&Obj=BTN&Evt=click&_S_ID=" + id;
  if (id.empty() || browser.Get(event + "&_seq_=0&n=1").status != 200) {
    std::fprintf(stderr, "no session\n");
    return 1;
  }

  std::string target = event + "&_seq_=1";
  std::string body;
  if (kase == "file") {
    target = "/files/small.txt";
    body = TinyParams(bodyBytes);
  } else if (kase == "page") {
    target = "/";
    body = TinyParams(bodyBytes);
  } else if (kase == "event") {
    body = TinyParams(bodyBytes);
  } else if (kase == "onevalue") {
    body = "n=2&_fp_=" + std::string(bodyBytes - 9, 'x');
  } else if (kase == "bounded") {
    // The event's own query parameters count too: 9,990 more stay within the bound of 10,000.
    const size_t count = 9990, each = bodyBytes / count - 8;  // "p<i>=" and "&" take the rest
    body.reserve(bodyBytes);
    for (size_t i = 0; i < count; ++i) body += "p" + std::to_string(i) + "=" + std::string(each, 'x') + "&";
  } else {
    std::fprintf(stderr, "unknown case %s\n", kase.c_str());
    return 2;
  }

  const int64_t before = StatusBytes("VmRSS");
  if (!ResetPeak()) {
    std::fprintf(stderr, "cannot reset the peak (/proc/self/clear_refs)\n");
    return 1;
  }
  const auto [status, answerBytes] = Post(port, target, body);
  const int64_t peak = StatusBytes("VmHWM");
  const double mib = 1024.0 * 1024.0;
  std::printf("%-9s body %6.1f MiB  status %3d  answer %8zu bytes  rss before %7.1f MiB  peak %7.1f MiB  "
              "growth %7.1f MiB (%.1fx the body)\n",
              kase.c_str(), double(body.size()) / mib, status, answerBytes, double(before) / mib, double(peak) / mib,
              double(peak - before) / mib, double(peak - before) / double(body.size()));
  return 0;
}
