// ConsentManager: the gate before the game. Shows the consent dialog until the player accepts,
// stores the acceptance as 1 under "GDPR" in the key-value store, then loads the game scene.
#pragma once
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace services {

class ConsentManager : public engine::Component {
public:
    static constexpr const char* KEY = "GDPR";
    static constexpr int GAME_SCENE = 1;

    engine::ObjectRef consentCanvas;  // the dialog, set in the scene

    bool didConsent() const;
    void RunConsentDialog();
    void ButtonPrivacy();
    void ButtonTC();
    void ButtonCookies();
    void ButtonAccept();

    void on_created() override;
    void on_start() override;

private:
    engine::Routine Continue();
    static void open_page(const char* setting);
};

}  // namespace services
