#pragma once
// Runs part of a test as an ordinary user would run the game. File permissions do not bind root,
// and CI runs as root: a read-only save file or an unlistable asset folder only shows as one for an
// ordinary user. The body runs in a child process (as "nobody" when the test runs as root) and
// what it returns comes back as text; a child that could not drop root or that died says so.
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// In a child process: gives up root for "nobody"; false if that failed. Does nothing for a non-root user.
inline bool DropToOrdinaryUser() {
    if (geteuid() != 0) return true;
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    return setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

inline std::string AsOrdinaryUser(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "(no pipe to the child)";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        if (!DropToOrdinaryUser()) _exit(3);
        const std::string out = body();
        for (size_t sent = 0; sent < out.size();) {
            const ssize_t n = write(pipeFds[1], out.data() + sent, out.size() - sent);
            if (n <= 0) _exit(4);
            sent += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "(the child failed with status " + std::to_string(status) + ") " + out;
    return out;
}
