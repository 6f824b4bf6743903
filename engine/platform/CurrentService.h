#pragma once

namespace engine {

// The process-wide "current" instance of a platform service, for game code that reaches
// the service through static calls. Service derives from CurrentService<Service> and
// provides `static Service& processDefault()`, used while no instance is set. An instance
// that is destroyed while current stops being current.
template <typename Service>
class CurrentService {
public:
    static Service& current() { return slot_ ? static_cast<Service&>(*slot_) : Service::processDefault(); }
    static void setCurrent(Service* service) { slot_ = service; }

protected:
    CurrentService() = default;
    ~CurrentService() {
        if (slot_ == this) slot_ = nullptr;
    }

private:
    static inline CurrentService* slot_ = nullptr;
};

}  // namespace engine
