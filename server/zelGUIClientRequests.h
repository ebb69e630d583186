// Requests in progress per client address, each address held to a bound. Behind a load balancer
// every connection comes from the balancer and carries the requests of many clients in turn, so a
// bound on connections per peer would count the balancer; this one counts the client the balancer
// names, by the requests (each holding one of the node's connections) it has in progress.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace zel {

class TZelClientRequests {
 public:
  // A place of one address, given back when destroyed; empty when none was given.
  class TPlace {
   public:
    TPlace() = default;
    TPlace(TPlace&& other) noexcept;
    TPlace& operator=(TPlace&& other) noexcept;
    ~TPlace();
    explicit operator bool() const { return owner_ != nullptr; }

   private:
    friend class TZelClientRequests;
    TPlace(TZelClientRequests* owner, std::string address) : owner_(owner), address_(std::move(address)) {}
    void Release();
    TZelClientRequests* owner_ = nullptr;
    std::string address_;
  };

  // A place for a request of address, or an empty one when the address holds bound places already;
  // bound 0 or less: always a place.
  TPlace Enter(const std::string& address, int bound);

 private:
  void Leave(const std::string& address);

  std::mutex mutex_;
  std::unordered_map<std::string, int> held_;  // only addresses holding at least one place
};

}  // namespace zel
