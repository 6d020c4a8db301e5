// The analytics client: named events with one numeric parameter. Each event is appended as one
// JSON line to analytics.jsonl in the data directory (the queue a sender would drain) and kept in
// memory for the headless dump. Writing can fail; the game never notices.
#pragma once
#include <string>
#include <vector>

namespace services {

struct AnalyticsEvent {
    std::string event;
    std::string param;
    double value = 0.0;
};

class Analytics {
public:
    static Analytics& current();

    void log_event(const std::string& name, const std::string& param_name, double value);
    // Events logged since start or since clear(), oldest first.
    const std::vector<AnalyticsEvent>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<AnalyticsEvent> events_;
};

}  // namespace services
