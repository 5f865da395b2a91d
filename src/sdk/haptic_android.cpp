// Android back end of the haptic feedback: the view system's standard feedback of a virtual-key
// press, performed on the game's player view through the Java layer. Built only for Android.
//
// The lookups (the feedback constant, the running activity's player view, the method) happen once,
// when the manager is made on the first pulse; every pulse after that is one Java call. A lookup that
// fails (a Java layer without the names below) is logged once and leaves the manager answering false,
// with the Java exception cleared, so the game plays on without vibrations.
#if defined(__ANDROID__)
#include <SDL_system.h>
#include <jni.h>

#include "engine/core/log.h"
#include "sdk/haptic.h"

namespace sdk {
namespace {

// The game's Java activity (it extends the engine's SDL activity): it keeps the running instance in a
// static field "currentActivity" and the view the game draws on in the instance field below.
constexpr const char* kPlayerClass = "com/spinshot/game/PlayerActivity";
constexpr const char* kPlayerViewField = "PlayerView";

class JavaHapticFeedbackManager final : public Haptic::HapticFeedbackManager {
public:
    int HapticFeedbackConstantsKey = 0;
    jobject HostView = nullptr;  // a global reference, kept for the life of the process

    JavaHapticFeedbackManager() {
        JNIEnv* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
        if (!env) {
            Fail(nullptr, "the Java environment");
            return;
        }

        jclass constants = env->FindClass("android/view/HapticFeedbackConstants");
        if (Failed(env, constants, "android.view.HapticFeedbackConstants")) return;
        jfieldID virtualKey = env->GetStaticFieldID(constants, "VIRTUAL_KEY", "I");
        if (Failed(env, virtualKey, "HapticFeedbackConstants.VIRTUAL_KEY")) return;
        HapticFeedbackConstantsKey = env->GetStaticIntField(constants, virtualKey);
        env->DeleteLocalRef(constants);

        jclass player = env->FindClass(kPlayerClass);
        if (Failed(env, player, kPlayerClass)) return;
        jfieldID current = env->GetStaticFieldID(player, "currentActivity", "Landroid/app/Activity;");
        if (Failed(env, current, "currentActivity")) return;
        jobject activity = env->GetStaticObjectField(player, current);
        env->DeleteLocalRef(player);
        if (Failed(env, activity, "the current activity")) return;

        jclass activityClass = env->GetObjectClass(activity);
        jfieldID viewField = env->GetFieldID(activityClass, kPlayerViewField, "Landroid/view/View;");
        env->DeleteLocalRef(activityClass);
        if (Failed(env, viewField, kPlayerViewField)) return;
        jobject view = env->GetObjectField(activity, viewField);
        env->DeleteLocalRef(activity);
        if (Failed(env, view, "the player view")) return;
        HostView = env->NewGlobalRef(view);
        env->DeleteLocalRef(view);

        jclass viewClass = env->FindClass("android/view/View");
        if (Failed(env, viewClass, "android.view.View")) return;
        _perform = env->GetMethodID(viewClass, "performHapticFeedback", "(I)Z");
        env->DeleteLocalRef(viewClass);
        if (Failed(env, _perform, "View.performHapticFeedback")) return;
    }

    ~JavaHapticFeedbackManager() override {
        JNIEnv* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
        if (env && HostView) env->DeleteGlobalRef(HostView);
    }

    bool Execute() override {
        if (!HostView || !_perform) return false;
        JNIEnv* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
        if (!env) return false;
        const jboolean performed =
            env->CallBooleanMethod(HostView, _perform, static_cast<jint>(HapticFeedbackConstantsKey));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            return false;
        }
        return performed == JNI_TRUE;
    }

private:
    // True (after logging and clearing the Java exception) when a lookup gave nothing.
    template <class T>
    bool Failed(JNIEnv* env, T found, const char* what) {
        if (found && !env->ExceptionCheck()) return false;
        Fail(env, what);
        return true;
    }
    void Fail(JNIEnv* env, const char* what) {
        if (env && env->ExceptionCheck()) env->ExceptionClear();
        engine::Log::Warning("haptic: {} not found; pulses are off", what);
        if (env && HostView) env->DeleteGlobalRef(HostView);
        HostView = nullptr;
        _perform = nullptr;
    }

    jmethodID _perform = nullptr;
};

}  // namespace

std::unique_ptr<Haptic::HapticFeedbackManager> Haptic::HapticFeedbackManager::Create() {
    return std::make_unique<JavaHapticFeedbackManager>();
}

}  // namespace sdk
#endif
