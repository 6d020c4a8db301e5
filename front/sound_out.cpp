#include "front/sound_out.h"
#include <cstdlib>
#include <fstream>
#include <string>

namespace front {

namespace {

#ifndef __EMSCRIPTEN__
// Whether the kernel has a sound card for ALSA: with none, ALSA writes its own complaints to
// standard error (eight lines at each start) before SDL moves on.
bool alsa_has_a_card() {
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    return cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos;
}
#endif

// The audio subsystem with a driver that can play, or false. Quietly: a machine without sound
// plays without it.
bool init_audio() {
#ifndef __EMSCRIPTEN__
    if (!std::getenv("SDL_AUDIODRIVER") && !alsa_has_a_card()) {
        // No card: only the sound servers, which need none of their own here (a network sink).
        for (const char* driver : {"pipewire", "pulseaudio", "jack"}) {
            SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
        }
        SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
        return false;
    }
#endif
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

}  // namespace

bool SoundOut::open(engine::Audio& audio) {
    if (device_) return true;
    if (!init_audio()) return false;
    SDL_AudioSpec want{};
    want.freq = engine::Audio::SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;  // about 23 ms: a tap is heard at once
    want.callback = &SoundOut::pull;
    want.userdata = this;
    audio_ = &audio;
    SDL_AudioSpec got{};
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
