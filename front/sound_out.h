// The game's sound on the machine's audio device: SDL audio pulls samples from the engine's mixer
// on its own thread. Without a device (none there, none allowed, a machine without sound) the game
// stays silent, with no error and no log line.
#pragma once
#include <SDL.h>
#include "engine/audio.h"

namespace front {

class SoundOut {
public:
    SoundOut() = default;
    SoundOut(const SoundOut&) = delete;
    SoundOut& operator=(const SoundOut&) = delete;
    ~SoundOut() { close(); }

    // Opens the default device for `audio`; whether one was opened. Safe to call again.
    bool open(engine::Audio& audio);
    // Stops the device before the audio it reads from goes away.
    void close();
    bool is_open() const { return device_ != 0; }

private:
    static void SDLCALL pull(void* user, Uint8* stream, int len);
    SDL_AudioDeviceID device_ = 0;
    engine::Audio* audio_ = nullptr;
};

}  // namespace front
