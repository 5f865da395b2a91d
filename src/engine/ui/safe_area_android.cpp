// Android back end of the safe area: the display cutout of the activity's window (Android 9, API
// level 28, and later), read once through the Java layer. Built only for Android. Earlier versions,
// and a window whose insets are not known yet, report none.
#if defined(__ANDROID__)
#include <SDL_system.h>
#include <jni.h>

#include "engine/core/log.h"
#include "engine/ui/safe_area.h"

namespace engine {

namespace {

// A Java call that threw leaves an exception pending; clear it and say whether there was one.
bool Threw(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

jobject CallObject(JNIEnv* env, jobject target, const char* name, const char* signature) {
    if (!target) return nullptr;
    jclass type = env->GetObjectClass(target);
    jmethodID method = env->GetMethodID(type, name, signature);
    env->DeleteLocalRef(type);
    if (Threw(env) || !method) return nullptr;
    jobject result = env->CallObjectMethod(target, method);
    return Threw(env) ? nullptr : result;
}

int CallInt(JNIEnv* env, jobject target, const char* name) {
    jclass type = env->GetObjectClass(target);
    jmethodID method = env->GetMethodID(type, name, "()I");
    env->DeleteLocalRef(type);
    if (Threw(env) || !method) return 0;
    const int value = env->CallIntMethod(target, method);
    return Threw(env) ? 0 : value;
}

}  // namespace

glm::vec4 PlatformSafeAreaInsets() {
    JNIEnv* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    if (!env || !activity) return glm::vec4(0);
    glm::vec4 insets(0);
    // activity.getWindow().getDecorView().getRootWindowInsets().getDisplayCutout()
    jobject window = CallObject(env, activity, "getWindow", "()Landroid/view/Window;");
    jobject decor = CallObject(env, window, "getDecorView", "()Landroid/view/View;");
    jobject windowInsets = CallObject(env, decor, "getRootWindowInsets", "()Landroid/view/WindowInsets;");
    jobject cutout = CallObject(env, windowInsets, "getDisplayCutout", "()Landroid/view/DisplayCutout;");
    if (cutout) {
        insets = glm::vec4(CallInt(env, cutout, "getSafeInsetLeft"), CallInt(env, cutout, "getSafeInsetTop"),
                           CallInt(env, cutout, "getSafeInsetRight"), CallInt(env, cutout, "getSafeInsetBottom"));
        Log::Info("safe area: {} {} {} {} pixels (left, top, right, bottom)", insets.x, insets.y, insets.z, insets.w);
    }
    for (jobject o : {cutout, windowInsets, decor, window, activity})
        if (o) env->DeleteLocalRef(o);
    return insets;
}

}  // namespace engine
#endif
