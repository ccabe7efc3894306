// An HTTP proxy in front of a WebDAV server, which passes every request and
// its answer on, but for the first MOVE: that one reaches the server, and its
// answer is dropped with the connection, as when a network fails after the
// server acted. A client that tries again (rclone does) finds the file moved.
#ifndef PHOTONYM_TESTS_FILESYSTEMS_LOSSY_PROXY_H
#define PHOTONYM_TESTS_FILESYSTEMS_LOSSY_PROXY_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace photonymtest {

// One side of a connection, read as HTTP/1.1 messages.
class HttpPeer {
 public:
  explicit HttpPeer(int fd) : fd_(fd) {}

  // The next message's head, up to and with its empty line; false at the
  // end of the stream.
  bool head(std::string& out) {
    std::size_t end;
    while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return false;
    out = take(end + 4);
    return true;
  }

  // The body that `head` announces, as it was sent: `none` for an answer that
  // has none (to HEAD, 1xx, 204, 304).
  bool body(const std::string& head, bool none, std::string& out) {
    out.clear();
    if (none) return true;
    if (field(head, "transfer-encoding").find("chunked") != std::string::npos) return chunks(out);
    std::string length = field(head, "content-length");
    return exactly(length.empty() ? 0 : static_cast<std::size_t>(std::strtoull(length.c_str(), nullptr, 10)), out);
  }

  // The value of the field `name` in `head` ("" where it has none).
  static std::string field(const std::string& head, const std::string& name) {
    for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
      std::size_t start = at + 2;
      if (strncasecmp(head.c_str() + start, name.c_str(), name.size()) != 0) continue;
      if (head.size() <= start + name.size() || head[start + name.size()] != ':') continue;
      std::size_t value = head.find_first_not_of(' ', start + name.size() + 1);
      return head.substr(value, head.find("\r\n", value) - value);
    }
    return "";
  }

 private:
  bool fill() {
    char chunk[16384];
    ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  std::string take(std::size_t n) {
    std::string taken = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return taken;
  }
  bool exactly(std::size_t n, std::string& out) {
    while (buffer_.size() < n)
      if (!fill()) return false;
    out += take(n);
    return true;
  }
  bool line(std::string& out) {
    std::size_t end;
    while ((end = buffer_.find("\r\n")) == std::string::npos)
      if (!fill()) return false;
    out += take(end + 2);
    return true;
  }
  // Chunks, each with its size line, up to the last one and the trailer.
  bool chunks(std::string& out) {
    for (;;) {
      std::size_t start = out.size();
      if (!line(out)) return false;
      auto size = static_cast<std::size_t>(std::strtoull(out.c_str() + start, nullptr, 16));
      if (size == 0) break;
      if (!exactly(size + 2, out)) return false;
    }
    for (std::size_t start = out.size(); line(out); start = out.size())
      if (out.size() - start == 2) return true;
    return false;
  }

  int fd_;
  std::string buffer_;
};

class LossyProxy {
 public:
  // Listens on a free port of the loopback interface, for the WebDAV server
  // at `serverPort` there.
  explicit LossyProxy(int serverPort) : serverPort_(serverPort) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("the proxy cannot listen");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptAll(); });
  }
  ~LossyProxy() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopped_ = true;
      shutdown(listener_, SHUT_RDWR);
      for (int fd : open_) shutdown(fd, SHUT_RDWR);
    }
    acceptor_.join();
    for (std::thread& t : connections_) t.join();
    for (int fd : open_) close(fd);
    close(listener_);
  }
  LossyProxy(const LossyProxy&) = delete;
  LossyProxy& operator=(const LossyProxy&) = delete;

  int port() const { return port_; }
  // Whether the answer to a MOVE was dropped.
  bool answerLost() const { return dropped_; }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  // A socket the destructor shuts down, or -1 once it is stopping.
  int held(int fd) {
    if (fd < 0) return -1;
    std::lock_guard<std::mutex> hold(mutex_);
    if (stopped_) {
      close(fd);
      return -1;
    }
    open_.push_back(fd);
    return fd;
  }

  void acceptAll() {
    for (;;) {
      int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0 || held(client) < 0) return;
      std::lock_guard<std::mutex> hold(mutex_);
      connections_.emplace_back([this, client] { serve(client); });
    }
  }

  static bool sendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Passes the client's requests on, one at a time, as HTTP/1.1 clients
  // send them, each with its answer back.
  void serve(int client) {
    int server = held(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = loopback(serverPort_);
    if (server >= 0 && connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      HttpPeer from(client), to(server);
      std::string head, body, answer, answerBody;
      while (from.head(head) && from.body(head, false, body) && sendAll(server, head + body) && to.head(answer)) {
        std::string status = answer.substr(answer.find(' ') + 1, 3);
        bool none = head.rfind("HEAD ", 0) == 0 || status[0] == '1' || status == "204" || status == "304";
        if (!to.body(answer, none, answerBody)) break;
        if (head.rfind("MOVE ", 0) == 0 && !dropped_.exchange(true)) break;
        if (!sendAll(client, answer + answerBody)) break;
      }
    }
    // Closed by the destructor alone, so that it never shuts down a number
    // that another socket has taken meanwhile.
    shutdown(client, SHUT_RDWR);
    if (server >= 0) shutdown(server, SHUT_RDWR);
  }

  int serverPort_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> dropped_{false};
  std::mutex mutex_;
  bool stopped_ = false;
  std::vector<int> open_;  // closed when the proxy is
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};

}  // namespace photonymtest

#endif
