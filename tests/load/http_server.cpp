#include "http_server.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>

namespace load_tests {

namespace {

std::string Decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string HeaderValue(const std::string& request, const std::string& name) {
  std::size_t at = request.find("\r\n" + name + ":");
  if (at == std::string::npos) return {};
  at += name.size() + 3;
  std::size_t end = request.find("\r\n", at);
  std::string v = request.substr(at, end - at);
  return v.substr(v.find_first_not_of(' ') == std::string::npos ? v.size()
                                                                 : v.find_first_not_of(' '));
}

bool SendAll(SOCKET s, const char* p, std::size_t n) {
  while (n > 0) {
    int sent = send(s, p, static_cast<int>(n), 0);
    if (sent <= 0) return false;
    p += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

HttpServer::HttpServer() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(listener_, 16);
  int len = sizeof a;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Run(); });
}

HttpServer::~HttpServer() {
  closesocket(listener_);
  thread_.join();
  for (std::thread& t : connections_) t.join();
  WSACleanup();
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpServer::Serve(const std::string& target, Answer answer) {
  std::lock_guard guard(lock_);
  answers_[target] = std::move(answer);
}

std::vector<std::string> HttpServer::Targets() {
  std::lock_guard guard(lock_);
  return targets_;
}

std::vector<std::string> HttpServer::Agents() {
  std::lock_guard guard(lock_);
  return agents_;
}

int HttpServer::TlsAttempts() {
  std::lock_guard guard(lock_);
  return tls_;
}

void HttpServer::Run() {
  for (;;) {
    SOCKET s = accept(listener_, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    DWORD timeout = 5000;  // a client that never closes does not hold the server up
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    connections_.emplace_back([this, s] { Handle(s); });
  }
}

void HttpServer::Handle(SOCKET s) {
  std::string request;
  char buf[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    int got = recv(s, buf, sizeof buf, 0);
    if (got <= 0) break;
    request.append(buf, static_cast<std::size_t>(got));
    // A TLS client waits for the server to speak; this server never will.
    if (request[0] == 0x16) {
      std::lock_guard guard(lock_);
      ++tls_;
      break;
    }
  }
  std::size_t lineEnd = request.find("\r\n");
  std::size_t first = request.find(' ');
  std::size_t last = request.rfind(" HTTP/", lineEnd);
  if (lineEnd == std::string::npos || first == std::string::npos || last == std::string::npos ||
      last <= first) {
    closesocket(s);
    return;
  }
  std::string target = Decode(request.substr(first + 1, last - first - 1));
  Answer answer;
  {
    std::lock_guard guard(lock_);
    targets_.push_back(target);
    agents_.push_back(HeaderValue(request, "User-Agent"));
    auto it = answers_.find(target);
    if (it != answers_.end()) answer = it->second;
    else answer.status = 404, answer.body = "not here";
  }
  long long length = answer.announced >= 0 ? answer.announced
                                           : static_cast<long long>(answer.body.size());
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\n" +
                     "Connection: close\r\n" + answer.headers;
  if (answer.chunked) head += "Transfer-Encoding: chunked\r\n";
  else if (answer.announced != -2 && !answer.endless)
    head += "Content-Length: " + std::to_string(length) + "\r\n";
  head += "\r\n";
  if (answer.chunked) {
    char size[32];
    std::snprintf(size, sizeof size, "%llx\r\n", length);
    head += size;
    if (length == static_cast<long long>(answer.body.size())) answer.body += "\r\n0\r\n\r\n";
  }
  if (answer.silentAfter != -1) {
    std::string sent = answer.silentAfter == -2 ? std::string() :
        head + answer.body.substr(0, static_cast<std::size_t>(answer.silentAfter));
    SendAll(s, sent.data(), sent.size());
    // Each receive waits at most 5 s: silent until the client closes, or for 30 s.
    for (ULONGLONG end = GetTickCount64() + 30000; GetTickCount64() < end;) {
      int got = recv(s, buf, sizeof buf, 0);
      if (got == 0 || (got < 0 && WSAGetLastError() != WSAETIMEDOUT)) break;
    }
    closesocket(s);
    return;
  }
  bool ok = SendAll(s, head.data(), head.size());
  // Small pieces only where a slow body is asked for: a large body goes at the loopback's pace.
  const std::size_t piece = answer.pauseMs ? answer.piece : 1 << 16;
  do {
    for (std::size_t at = 0; ok && at < answer.body.size(); at += piece) {
      if (answer.pauseMs) Sleep(static_cast<DWORD>(answer.pauseMs));
      ok = SendAll(s, answer.body.data() + at, std::min(piece, answer.body.size() - at));
    }
  } while (ok && answer.endless);
  shutdown(s, SD_SEND);
  // Let the client read everything before the socket goes.
  while (recv(s, buf, sizeof buf, 0) > 0) {
  }
  closesocket(s);
}

}  // namespace load_tests
