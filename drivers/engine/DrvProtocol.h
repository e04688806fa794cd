#pragma once
// A device's protocol as the poll and command cycles use it: it builds the frames of the
// connect, poll, command and disconnect dialogues and checks and decodes their replies.
// It never sends, reads or waits for the link itself: the cycle does, through the
// connection. Frames are byte strings; an empty frame means no further frame follows.
//
// Protocols are registered by name in a registry; a device's request type picks the first
// registered protocol that serves it. A protocol belongs to its device and runs on the
// device's polling thread; the registry is filled before threads start and then only read.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drivers/engine/DrvValues.h"
#include "drivers/engine/Intercom.h"
#include "platform/text/StringList.h"

namespace DrvProtocol {

using DrvShared::TReceiveVariables;
using Intercom::TCommandEntry;
using StringList::TStringList;

class TProtocol {
public:
    virtual ~TProtocol() = default;

    // The connect and disconnect dialogues and the broadcast before a poll; a protocol
    // without them answers an empty frame. Decoders answer 0 when the reply is good,
    // a negative code when it is not.
    virtual void BuildConnectMessage(int32_t index, std::string& frame, TStringList* log, bool& answerExpected);
    virtual int32_t DecodeConnectAnswer(int32_t index, TStringList* log, const std::string& reply);
    virtual void BuildBroadcast(std::string& frame, TStringList* log);
    virtual void BuildDisconnectMessage(int32_t index, std::string& frame, TStringList* log, bool& answerExpected);
    virtual int32_t DecodeDisconnectAnswer(int32_t index, TStringList* log, const std::string& reply);

    // The index-th request of a poll; the values it decodes go to values.
    virtual void BuildRequest(int32_t index, std::string& frame, TStringList* log, bool& answerExpected) = 0;
    virtual int32_t DecodeReply(int32_t index, TStringList* log, TReceiveVariables& values,
                                const std::string& reply) = 0;

    // False when the command cannot be carried out as it stands; it is then refused before
    // anything is sent, and the protocol has said why.
    virtual bool CheckCommand(const TCommandEntry& command, TStringList* log) = 0;
    virtual void BuildCommand(int32_t index, std::string& frame, TStringList* log, bool& answerExpected,
                              int32_t argument, const TCommandEntry& command) = 0;
    // stop: the owning thread's stop request (null: never), which cuts short any wait the
    // protocol asks for after a good reply.
    virtual int32_t DecodeCommandReply(int32_t index, TStringList* log, int32_t argument, const std::string& reply,
                                       const TCommandEntry& command, const std::atomic<bool>* stop) = 0;
};

// The protocol of a device that has none of its own: every dialogue is empty and every
// reply is good, so a poll or command completes with nothing sent.
class TSilentProtocol : public TProtocol {
public:
    void BuildRequest(int32_t index, std::string& frame, TStringList* log, bool& answerExpected) override;
    int32_t DecodeReply(int32_t index, TStringList* log, TReceiveVariables& values, const std::string& reply) override;
    bool CheckCommand(const TCommandEntry& command, TStringList* log) override;
    void BuildCommand(int32_t index, std::string& frame, TStringList* log, bool& answerExpected, int32_t argument,
                      const TCommandEntry& command) override;
    int32_t DecodeCommandReply(int32_t index, TStringList* log, int32_t argument, const std::string& reply,
                               const TCommandEntry& command, const std::atomic<bool>* stop) override;
};

// Protocols by name. Each protocol unit has one function that registers its protocols
// here; a device asks for the protocol of its request type.
template <typename TTarget>
class TProtocolRegistry {
public:
    // Whether a protocol speaks for a request type.
    using TServes = std::function<bool(const std::string& requestType)>;
    // A new protocol for a device.
    using TMake = std::function<std::unique_ptr<TProtocol>(TTarget& device)>;

    // A second registration of a name replaces the first.
    void Register(const std::string& name, TServes serves, TMake make)
    {
        for (TEntry& entry : FEntries)
            if (entry.Name == name) {
                entry.Serves = std::move(serves);
                entry.Make = std::move(make);
                return;
            }
        FEntries.push_back({name, std::move(serves), std::move(make)});
    }

    // The protocol of the first registration, in registration order, that serves the
    // request type; null when none does.
    std::unique_ptr<TProtocol> Create(const std::string& requestType, TTarget& device) const
    {
        for (const TEntry& entry : FEntries)
            if (entry.Serves(requestType))
                return entry.Make(device);
        return nullptr;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const TEntry& entry : FEntries)
            names.push_back(entry.Name);
        return names;
    }

private:
    struct TEntry {
        std::string Name;
        TServes Serves;
        TMake Make;
    };
    std::vector<TEntry> FEntries;
};

}  // namespace DrvProtocol
