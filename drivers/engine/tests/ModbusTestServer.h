#pragma once
// The field device of the Modbus tests: a libmodbus TCP server on a free loopback port,
// served in its own thread, one connection at a time. It keeps every request it was sent,
// byte for byte, and the number of connections it accepted. Its register map is reached
// under a lock, since the server thread writes into it while it replies.
#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class TModbusTestServer {
public:
    TModbusTestServer()
    {
        FCtx = modbus_new_tcp("127.0.0.1", 0);
        if (!FCtx)
            throw std::runtime_error("modbus_new_tcp failed");
        FMap = modbus_mapping_new(64, 64, 1024, 1024);
        FListen = modbus_tcp_listen(FCtx, 4);
        if (!FMap || FListen < 0)
            throw std::runtime_error("libmodbus server could not listen");
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
        FPort = ntohs(addr.sin_port);
        FThread = std::thread([this] { Serve(); });
    }

    ~TModbusTestServer()
    {
        FStop = true;
        FThread.join();
        close(FListen);
        modbus_mapping_free(FMap);
        modbus_free(FCtx);
    }

    int Port() const { return FPort; }

    // Runs f on the register map while the server thread does not touch it.
    void WithMap(const std::function<void(modbus_mapping_t&)>& f)
    {
        std::lock_guard lock(FMutex);
        f(*FMap);
    }

    std::vector<std::string> Requests()
    {
        std::lock_guard lock(FMutex);
        return FRequests;
    }

    int Connections() const { return FConnections; }

    // Requests of this function code are answered with this exception code instead.
    void FailFunction(int function, int exceptionCode)
    {
        std::lock_guard lock(FMutex);
        FFailFunction = function;
        FFailCode = exceptionCode;
    }

private:
    // Waits at most 50 ms for the socket to become readable, so the stop flag is seen.
    static bool Readable(int s)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval tv{0, 50000};
        return select(s + 1, &set, nullptr, nullptr, &tv) > 0;
    }

    void Serve()
    {
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!FStop) {
            if (!Readable(FListen))
                continue;
            int listenSocket = FListen;
            const int client = modbus_tcp_accept(FCtx, &listenSocket);
            if (client < 0)
                continue;
            ++FConnections;
            for (;;) {
                if (FStop)
                    break;
                if (!Readable(client))
                    continue;
                const int rc = modbus_receive(FCtx, query);
                if (rc < 0)
                    break;
                if (rc == 0)
                    continue;
                std::lock_guard lock(FMutex);
                FRequests.emplace_back(reinterpret_cast<const char*>(query), size_t(rc));
                if (FFailFunction >= 0 && query[7] == FFailFunction)
                    modbus_reply_exception(FCtx, query, unsigned(FFailCode));
                else
                    modbus_reply(FCtx, query, rc, FMap);
            }
            close(client);
        }
    }

    modbus_t* FCtx = nullptr;
    modbus_mapping_t* FMap = nullptr;
    int FListen = -1;
    int FPort = 0;
    std::mutex FMutex;
    std::vector<std::string> FRequests;
    int FFailFunction = -1;
    int FFailCode = 0;
    std::atomic<int> FConnections{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// A plain loopback client that sends one frame and reads one whole MBAP frame back
// (head first, then as many bytes as its length field says), each read bounded.
inline std::string ExchangeFrame(int port, const std::string& frame, int timeoutMs = 2000)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        send(s, frame.data(), frame.size(), MSG_NOSIGNAL) == ssize_t(frame.size())) {
        size_t want = 6;
        while (reply.size() < want) {
            pollfd p{s, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0)
                break;
            char buf[512];
            const ssize_t n = recv(s, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            reply.append(buf, size_t(n));
            if (reply.size() >= 6)
                want = 6 + (uint8_t(reply[4]) << 8 | uint8_t(reply[5]));
        }
    }
    close(s);
    return reply;
}
