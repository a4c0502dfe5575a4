// A real HTTP server on 127.0.0.1 for tests: scripted answers per path, and a
// record of every request it saw.
#pragma once

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace xiaoshi::test {

struct ScriptedAnswer {
  int status = 200;
  std::string body;
  std::string location;                   // sent as Location when not empty
  std::string contentType = "text/plain"; // what the answer declares; never read
  bool chunked = false;                   // no Content-Length, the body in pieces
  std::string contentEncoding;            // sent as Content-Encoding when not empty
  std::chrono::milliseconds delay{0};     // how long the server waits before answering
  // When set, the connection closes after this many bytes of a body that declares its
  // whole length.
  std::optional<std::size_t> cutAfter;
};

inline ScriptedAnswer ok(std::string body) {
  ScriptedAnswer answer;
  answer.body = std::move(body);
  return answer;
}
inline ScriptedAnswer status(int code, std::string body = "<html><body>error page</body></html>") {
  ScriptedAnswer answer = ok(std::move(body));
  answer.status = code;
  return answer;
}
inline ScriptedAnswer redirect(std::string to) {
  ScriptedAnswer answer = status(302, "");
  answer.location = std::move(to);
  return answer;
}
inline ScriptedAnswer chunked(std::string body) {
  ScriptedAnswer answer = ok(std::move(body));
  answer.chunked = true;
  return answer;
}
inline ScriptedAnswer declared(std::string body, std::string contentType) {
  ScriptedAnswer answer = ok(std::move(body));
  answer.contentType = std::move(contentType);
  return answer;
}
inline ScriptedAnswer cutShort(ScriptedAnswer answer, std::size_t after) {
  answer.cutAfter = after;
  return answer;
}
inline ScriptedAnswer late(ScriptedAnswer answer, std::chrono::milliseconds delay) {
  answer.delay = delay;
  return answer;
}

struct SeenRequest {
  std::string method;
  std::string target; // path and query as sent
  std::string version;
  std::vector<std::string> headerNames; // as the client sent them
  int remotePort = 0;
};

class LoopbackServer {
public:
  LoopbackServer() {
    m_server.set_keep_alive_timeout(1);
    // Headers and body go out in separate writes; without this each answer waits on a delayed ACK.
    m_server.set_tcp_nodelay(true);
    // Any target, also the absolute form a client sends to a proxy.
    m_server.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
      handle(request, response);
    });
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    while (!m_server.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    m_server.stop();
    m_thread.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void answer(const std::string& path, ScriptedAnswer answer) {
    std::lock_guard lock(m_mutex);
    m_answers[path] = std::move(answer);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
  int port() const { return m_port; }

  std::vector<SeenRequest> seen() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
  }
  std::vector<std::string> seenTargets() const {
    std::vector<std::string> targets;
    for (const auto& request : seen())
      targets.push_back(request.target);
    return targets;
  }

private:
  void handle(const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(m_mutex);
    SeenRequest seen{request.method, request.target, request.version, {}, request.remote_port};
    for (const auto& [name, value] : request.headers) {
      // The server files the peer's address among the headers; the client sent none of these.
      if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
          name != "LOCAL_PORT")
        seen.headerNames.push_back(name);
    }
    m_seen.push_back(std::move(seen));

    auto it = m_answers.find(request.path);
    if (it == m_answers.end()) {
      response.status = 404;
      response.set_content("not here", "text/plain");
      return;
    }
    const ScriptedAnswer answer = it->second;
    if (answer.delay.count() > 0) {
      // Other requests are answered meanwhile; only this one waits.
      lock.unlock();
      std::this_thread::sleep_for(answer.delay);
    }
    response.status = answer.status;
    if (!answer.contentEncoding.empty())
      response.set_header("Content-Encoding", answer.contentEncoding);
    if (!answer.location.empty())
      response.set_header("Location", answer.location);
    if (answer.cutAfter) {
      const std::string body = answer.body.substr(0, *answer.cutAfter);
      response.set_content_provider(
          answer.body.size(), answer.contentType,
          [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset < body.size())
              sink.write(body.data() + offset, body.size() - offset);
            // The rest never comes: the server drops the connection.
            return offset < body.size();
          });
    } else if (answer.chunked) {
      const std::string body = answer.body;
      response.set_chunked_content_provider(
          answer.contentType, [body](std::size_t offset, httplib::DataSink& sink) {
            const std::size_t piece = std::min<std::size_t>(4096, body.size() - offset);
            if (piece > 0)
              sink.write(body.data() + offset, piece);
            if (offset + piece >= body.size())
              sink.done();
            return true;
          });
    } else {
      response.set_content(answer.body, answer.contentType);
    }
  }

  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::map<std::string, ScriptedAnswer> m_answers;
  std::vector<SeenRequest> m_seen;
};

} // namespace xiaoshi::test
