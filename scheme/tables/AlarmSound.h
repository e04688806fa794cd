#pragma once
// The alarm view's sound output: a small player with the media player's semantics (open a
// file, start it without waiting for its end, ask whether it still plays). The library's
// player plays wave files through Qt Multimedia; where the machine has no audio output it
// says so once in the journal and plays nothing, and the alarm view works on. Tests put a
// recording player in place through the factory.
#include <functional>
#include <memory>
#include <string>

namespace AlarmSound {

class TSoundPlayer {
public:
    virtual ~TSoundPlayer() = default;
    // False when the file cannot be played (no audio output, unreadable file).
    virtual bool Open(const std::string& path) = 0;
    // Starts the opened file; returns at once.
    virtual void Play() = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Pause() {}
    virtual void Stop() {}

    // Called when a started sound has played to its end (not when it was stopped).
    std::function<void()> OnFinished;
};

using TPlayerFactory = std::function<std::unique_ptr<TSoundPlayer>()>;
// The player each new alarm view gets; nullptr restores the library's own.
void SetPlayerFactory(TPlayerFactory factory);
std::unique_ptr<TSoundPlayer> MakePlayer();

}  // namespace AlarmSound
