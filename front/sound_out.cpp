/*
 * Connects the game's mixer to an SDL audio device. open() starts the device, after which SDL
 * calls pull() on its own thread to fetch samples until close().
 */
#include "front/sound_out.h"

namespace front {

bool SoundOut::open(engine::Audio& audio) {
    if (device_) return true;
    // Quietly: a machine without sound plays without it.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = engine::Audio::SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;  // about 23 ms: a tap is heard at once
    want.callback = &SoundOut::pull;
    want.userdata = this;
    // Set before the device starts running, so that the first pull() finds its mixer.
    audio_ = &audio;
    SDL_AudioSpec got{};
    // No format changes are allowed, so SDL converts as needed and pull() can rely on mono floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (!device_) {
        audio_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    audio.set_device_open(true);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SoundOut::close() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);  // waits for the callback to return
    device_ = 0;
    if (audio_) audio_->set_device_open(false);
    audio_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL SoundOut::pull(void* user, Uint8* stream, int len) {
    auto* self = static_cast<SoundOut*>(user);
    auto* out = reinterpret_cast<float*>(stream);
    // The length is in bytes: 4096 bytes are 1024 mono frames.
    const int frames = len / int(sizeof(float));
    if (self->audio_) self->audio_->mix(out, frames);
    else SDL_memset(stream, 0, std::size_t(len));
}

}  // namespace front
