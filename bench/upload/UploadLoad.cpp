// A large file upload through the upload dialog, server and driver in one process on loopback.
//
//   upload_load [MiB, default 1024] [runs, default 3]
//     A session's handler waits in TZelFileUpload::Execute; the driver posts a file of that many
//     MiB to the dialog's field as a multipart body, generated piece by piece (the driver holds
//     256 KiB of it at a time), and reads the answer. Per run: the time from the first byte sent
//     to the answer (throughput), and the process's resident memory before the upload and its
//     highest value while the file arrived (sampled every 5 ms); then the medians.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchModule.h"
#include "bench/support/KeepAliveClient.h"
#include "bench/support/Measure.h"
#include "controls/zelButton.h"
#include "controls/zelFileUpload.h"
#include "controls/zelStandardControls.h"
#include "forms/zelGUIForm.h"
#include "forms/zelGUIMainModule.h"
#include "jsmodel/ExtBridgeUtils.h"
#include "jsmodel/ExtObject.h"
#include "platform/components/ClassBuilder.h"
#include "session/zelGUIAppClasses.h"
#include "session/zelGUISession.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace zel;
using namespace zel::bench;
using Clock = std::chrono::steady_clock;

double MiB(int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The main form: "Go" runs the upload dialog (session cache, no size limit of the component) and
// deletes the file once the dialog has closed.
class TUploadBenchForm : public TZelForm {
 public:
  explicit TUploadBenchForm(TComponent* owner) : TZelForm(owner) {
    SetName("UploadBench");
    OnCreate = [this](TComponent*) {
      Upload = &NewComponent<TZelFileUpload>(*this);
      auto& go = NewComponent<TZelButton>(*this);
      go.SetName("Go");
      go.SetParent(this);
      go.SetBounds(10, 10, 75, 25);
      go.SetOnClick([this](TComponent*) { Upload->Execute(); });
    };
  }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TUploadBenchForm>("TUploadBenchForm", TZelForm::StaticClassInfo()).Build();
    return info;
  }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  TZelFileUpload* Upload = nullptr;

 protected:
  bool LoadsDescription() const override { return false; }
};

std::string JSName(const TExtObject* object) { return RemoveNameDelimiters(object->FJSName); }

// Opens the first page, clicks "Go" and answers the session ID and the dialog field's name.
std::pair<std::string, std::string> OpenDialog(TBenchModule& module, uint16_t port) {
  TKeepAliveClient client(port);
  const TBenchResponse page = client.Get("/");
  std::string id, go, field;
  TUploadBenchForm* form = nullptr;
  module.Manager().Sessions().ForEach([&](TIdExtSession& s) {
    auto* session = dynamic_cast<TZelGUISession*>(&s);
    if (!session || page.body.find(s.FSessionId) == std::string::npos) return;
    std::lock_guard lock(session->FLock);
    auto* main = dynamic_cast<TZelGUIMainModule*>(session->MainModule());
    form = main ? dynamic_cast<TUploadBenchForm*>(main->MainFormInstance()) : nullptr;
    if (!form) return;
    id = s.FSessionId;
    go = JSName(dynamic_cast<TZelControl*>(form->FindComponent("Go"))->JSComponent());
  });
  if (!form) throw std::runtime_error("no session");
  client.Get("/HandleEvent?Ajax=1&IsEvent=1&Obj=" + go + "&Evt=click&_seq_=0&_S_ID=" + id);
  if (!form->Upload->FileField()) throw std::runtime_error("the dialog did not open");
  field = JSName(form->Upload->FileField()->JSComponent());
  return {id, field};
}

void SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Posts a file of `bytes` bytes to the field and answers the response text.
std::string Upload(uint16_t port, const std::string& id, const std::string& field, int64_t bytes) {
  const std::string boundary = "----BenchBoundary0123456789";
  const std::string head = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"big.bin\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n";
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  const int64_t length = static_cast<int64_t>(head.size()) + bytes + static_cast<int64_t>(tail.size());
  const std::string request = "POST /HandleEvent?IsEvent=1&Obj=" + field + "&Evt=upload&_S_ID=" + id +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
                              boundary + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("connect");
  SendAll(fd, request.data(), request.size());
  SendAll(fd, head.data(), head.size());
  std::vector<char> piece(256 * 1024);
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 7 + i / 251);
  for (int64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(piece.size())));
    SendAll(fd, piece.data(), n);
    left -= static_cast<int64_t>(n);
  }
  SendAll(fd, tail.data(), tail.size());
  std::string answer;
  char buffer[4096];
  while (answer.find("{success:") == std::string::npos || answer.back() != '}') {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  const size_t body = answer.find("\r\n\r\n");
  return body == std::string::npos ? answer : answer.substr(body + 4);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  const int64_t bytes = mib << 20;
  RegisterStandardControls();
  RegisterClass<TUploadBenchForm>();
  SetMainModuleClass([](TZelGUISession& session) -> std::unique_ptr<IZelMainModule> {
    auto module = std::make_unique<TZelGUIMainModule>(session.Application());
    module->SetEnableSynchronousOperations(true);
    return module;
  });
  SetMainFormClass("TUploadBenchForm");
  zel::test::TempFolder folder;
  TBenchModule module(folder.Path(), "", NewZelGUISession);
  if (!module.Run()) return 1;
  const uint16_t port = module.ListeningPort();

  std::vector<double> seconds, growth;
  for (int run = 0; run < runs; ++run) {
    const auto [id, field] = OpenDialog(module, port);
    const int64_t before = ResidentBytes();
    std::atomic<bool> done{false};
    std::atomic<int64_t> peak{before};
    std::thread sampler([&] {
      while (!done) {
        peak = std::max(peak.load(), ResidentBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    const auto start = Clock::now();
    const std::string answer = Upload(port, id, field, bytes);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    sampler.join();
    if (answer != "{success:true}") {
      std::fprintf(stderr, "upload failed: %s\n", answer.c_str());
      return 1;
    }
    seconds.push_back(elapsed);
    growth.push_back(MiB(peak - before));
    std::printf("run %d: %lld MiB in %.2f s = %.0f MiB/s, resident %.1f MiB before, +%.1f MiB at most\n", run + 1,
                static_cast<long long>(mib), elapsed, static_cast<double>(mib) / elapsed, MiB(before),
                MiB(peak - before));
    std::fflush(stdout);
    // The written file goes with the session's cache folder.
    std::filesystem::remove_all(module.ModuleCachePath());
  }
  const double s = Median(seconds);
  std::printf("median of %d: %.2f s = %.0f MiB/s, resident growth +%.1f MiB\n", runs, s,
              static_cast<double>(mib) / s, Median(growth));
  return 0;
}
