#pragma once
// Root reads and writes whatever the permission bits say, so a read-only file is no test
// of anything when the tests run as root (CI does). While a PermissionsApply lives, this
// thread drops the capabilities that override file permissions from its effective set, and
// gets them back afterwards; for any other user it does nothing, the bits apply anyway.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class PermissionsApply {
public:
    PermissionsApply() {
        if (::geteuid() != 0) return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            dropped[cap / 32].effective &= ~(1u << (cap % 32));
        active_ = ::syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~PermissionsApply() {
        if (active_) ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;
    // False only for root that could not drop them: then permission tests cannot mean anything.
    bool ok() const { return ::geteuid() != 0 || active_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// For a forked child about to exec another program: root gets every capability back at exec,
// unless they are gone from its bounding set, so take them out of it. Does nothing for others.
#include <sys/prctl.h>
inline bool dropPermissionOverridesForExec() {
    if (::geteuid() != 0) return true;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) return false;
    return true;
}
