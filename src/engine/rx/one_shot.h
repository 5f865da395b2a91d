#pragma once
// One-shot results: an observable that delivers at most one value and then completes, or fails once.
//
//     ads.ShowRewarded("DoubleCoinReward").Subscribe(
//         [](bool granted) { ... },                      // value
//         [](const std::string& why) { Log::Error(...); },  // error (optional)
//         [] {});                                        // completion (optional)
//
// The work of a result made with Create starts when it is subscribed, and once per subscription.
// An emitter may deliver inside the Subscribe call (the value handler has then run before Subscribe
// returns) or any time later on the main thread. After the first value, error or completion the
// result is finished: further emits go nowhere, the handlers are released and the producer's
// cleanup (SetCleanup) runs once. Disposing of the subscription does the same without delivering.
//
// Lifetime: the subscription's state is held by the emitter, so `Subscribe(...)` without keeping the
// returned Subscription is fine. When the producer drops its emitter without finishing (a video
// closed early), the state and the handlers it holds are freed: nothing is delivered and nothing
// leaks. Bind a subscription to an object with AddTo(object): once the object is destroyed, nothing
// more is delivered to it.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/object.h"

namespace engine {

struct Unit {};

namespace rx_detail {

struct StateBase {
    std::function<void()> OnComplete;
    std::function<void(const std::string&)> OnError;
    std::function<void()> Cleanup;
    RefBase Owner;
    bool HasOwner = false;
    bool Finished = false;

    // False when the result may no longer deliver; finishes it when its owner has gone.
    bool Open() {
        if (Finished) return false;
        if (HasOwner && !Owner.GetObject()) {
            Finish();
            return false;
        }
        return true;
    }
    virtual void ReleaseHandlers() {
        OnComplete = nullptr;
        OnError = nullptr;
    }
    void Finish() {
        if (Finished) return;
        Finished = true;
        // Moved out first: a cleanup that drops the last emitter must not destroy what is running.
        auto cleanup = std::move(Cleanup);
        Cleanup = nullptr;
        ReleaseHandlers();
        if (cleanup) cleanup();
    }
    virtual ~StateBase() {
        if (!Finished && Cleanup) {
            auto cleanup = std::move(Cleanup);
            cleanup();
        }
    }
};

template <class T>
struct State final : StateBase {
    std::function<void(const T&)> OnValue;
    void ReleaseHandlers() override {
        StateBase::ReleaseHandlers();
        OnValue = nullptr;
    }
};

}  // namespace rx_detail

// Handed to the producer; copies share one subscription.
template <class T>
class Emitter {
public:
    explicit Emitter(std::shared_ptr<rx_detail::State<T>> s) : _s(std::move(s)) {}

    // Delivers the value, then completes.
    void Value(const T& v) const {
        auto s = _s;  // keeps the state alive while handlers run, whatever they drop
        if (!s || !s->Open()) return;
        auto onValue = std::move(s->OnValue);
        auto onComplete = std::move(s->OnComplete);
        s->Finish();
        if (onValue) onValue(v);
        if (onComplete) onComplete();
    }
    void Error(const std::string& message) const {
        auto s = _s;
        if (!s || !s->Open()) return;
        auto onError = std::move(s->OnError);
        s->Finish();
        if (onError) onError(message);
    }
    // Completes without a value.
    void Complete() const {
        auto s = _s;
        if (!s || !s->Open()) return;
        auto onComplete = std::move(s->OnComplete);
        s->Finish();
        if (onComplete) onComplete();
    }
    // Runs once when the result finishes, is disposed of, or is dropped unfinished (detach handlers here).
    void SetCleanup(std::function<void()> cleanup) const {
        if (!_s) return;
        if (_s->Finished) {
            if (cleanup) cleanup();
            return;
        }
        _s->Cleanup = std::move(cleanup);
    }
    bool IsOpen() const { return _s && _s->Open(); }

private:
    std::shared_ptr<rx_detail::State<T>> _s;
};

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::weak_ptr<rx_detail::StateBase> s) : _s(std::move(s)) {}
    // Nothing more is delivered; the producer's cleanup runs. Safe to call twice or after the end.
    void Dispose() {
        if (auto s = _s.lock()) s->Finish();
        _s.reset();
    }
    // True while a value, error or completion may still arrive.
    bool IsActive() const {
        auto s = _s.lock();
        return s && s->Open();
    }
    // Stops delivery once `owner` has been destroyed.
    Subscription& AddTo(const Object& owner) {
        if (auto s = _s.lock()) {
            s->Owner = RefBase(&owner);
            s->HasOwner = true;
        }
        return *this;
    }

private:
    std::weak_ptr<rx_detail::StateBase> _s;
};

template <class T>
class OneShot {
public:
    using Producer = std::function<void(const Emitter<T>&)>;

    OneShot() = default;
    // A result whose work (the producer) runs on each subscription.
    static OneShot Create(Producer producer) {
        OneShot r;
        r._producer = std::make_shared<Producer>(std::move(producer));
        return r;
    }
    // Delivers `value` inside Subscribe.
    static OneShot Just(T value) {
        return Create([v = std::move(value)](const Emitter<T>& e) { e.Value(v); });
    }
    static OneShot Fail(std::string message) {
        return Create([m = std::move(message)](const Emitter<T>& e) { e.Error(m); });
    }
    // Completes without a value.
    static OneShot Empty() {
        return Create([](const Emitter<T>& e) { e.Complete(); });
    }

    Subscription Subscribe(std::function<void(const T&)> onValue,
                           std::function<void(const std::string&)> onError = nullptr,
                           std::function<void()> onComplete = nullptr) const {
        auto s = std::make_shared<rx_detail::State<T>>();
        s->OnValue = std::move(onValue);
        s->OnError = std::move(onError);
        s->OnComplete = std::move(onComplete);
        Subscription sub(s);
        if (!_producer || !*_producer) {
            s->Finish();  // a default-made result never delivers
            return sub;
        }
        Emitter<T> emitter(s);
        // The producer keeps `emitter` if it delivers later; once it lets go the state is freed.
        (*_producer)(emitter);
        return sub;
    }

    // The same result, its value (or error) handed on `transform` first.
    template <class F>
    auto Select(F transform) const -> OneShot<std::invoke_result_t<F, const T&>> {
        using U = std::invoke_result_t<F, const T&>;
        auto self = *this;
        return OneShot<U>::Create([self, transform](const Emitter<U>& e) {
            auto inner = self.Subscribe([e, transform](const T& v) { e.Value(transform(v)); },
                                        [e](const std::string& m) { e.Error(m); }, [e] { e.Complete(); });
            e.SetCleanup([inner]() mutable { inner.Dispose(); });
        });
    }

private:
    std::shared_ptr<Producer> _producer;
};

}  // namespace engine
