// A small HTTP server on 127.0.0.1 for the download tests: it listens on a port of the
// system's choice and answers each request from a script of answers by request target.
#pragma once

#include <winsock2.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace load_tests {

struct Answer {
  int status = 200;
  std::string body;
  std::string headers;      // extra header lines, each ending in "\r\n"
  long long announced = -1; // the Content-Length to claim; -1: the body's size; -2: none
  int pauseMs = 0;          // a pause before each piece of body
  std::size_t piece = 1000; // the piece sent after each pause
  bool chunked = false;     // the body as one chunk (of the announced size) and the last chunk
  bool endless = false;     // the body sent again and again until the client goes
  long long silentAfter = -1; // the body bytes sent before the server falls silent, holding the
                              // connection open (at most 30 s); -1: never; -2: before its headers
};

inline Answer Body(std::string body, int pauseMs = 0) {
  Answer a;
  a.body = std::move(body);
  a.pauseMs = pauseMs;
  return a;
}
inline Answer Status(int status, std::string body = {}, std::string headers = {}) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  a.headers = std::move(headers);
  return a;
}
// A body that stops early: the server announces more and closes the connection.
inline Answer CutOff(std::string body, long long announced) {
  Answer a;
  a.body = std::move(body);
  a.announced = announced;
  return a;
}

// A body sent as one chunk of a size it does not reach: the connection closes inside it.
inline Answer CutChunk(std::string body, long long chunkSize) {
  Answer a = CutOff(std::move(body), chunkSize);
  a.chunked = true;
  return a;
}
// Headers and the first bytes of the body, then silence on an open connection.
inline Answer FallsSilent(std::string body, long long after) {
  Answer a = Body(std::move(body));
  a.silentAfter = after;
  return a;
}
// A body without a length, the end of which is the closed connection.
inline Answer Unmeasured(std::string body) {
  return CutOff(std::move(body), -2);
}

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path
  // The answer for a request target (percent escapes decoded); others get 404.
  void Serve(const std::string& target, Answer answer);

  std::vector<std::string> Targets();  // targets received, decoded, in order
  std::vector<std::string> Agents();   // their User-Agent lines
  int TlsAttempts();                   // connections that opened with a TLS handshake

 private:
  void Run();
  void Handle(SOCKET s);

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::mutex lock_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> targets_, agents_;
  int tls_ = 0;
  std::thread thread_;
  std::vector<std::thread> connections_;  // only the accepting thread adds to it
};

}  // namespace load_tests
