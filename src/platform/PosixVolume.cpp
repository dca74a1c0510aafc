#include "platform/PosixVolume.h"

#include "platform/DescriptorBudget.h"
#include "platform/PosixFileSystem.h"
#include "platform/QuestionPool.h"

#include <algorithm>
#include <atomic>

namespace tally {
namespace {

std::atomic<int> questionsInFlightSetting{0};

}  // namespace

// File systems whose every question waits for a server or a user-space daemon: there many
// questions in flight hide the round trips. Local file systems answer from memory or from
// a disk the kernel already queues for, and more threads than cores only add switching.
bool TypeAnswersOverTheWire(unsigned long type) {
    switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE: sshfs, rclone, s3fs, virtiofs, gvfs ...
    case 0x01021997:  // 9p
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x564C:      // NCP
    case 0x47504653:  // GPFS
    case 0x0BD00BD0:  // Lustre
    case 0x01161970:  // GFS2
    case 0x7461636F:  // OCFS2
    case 0x13661366:  // OrangeFS
    case 0x786F4256:  // VirtualBox shared folders
        return true;
    default:
        return false;
    }
}

void PosixFileSystem::setQuestionsInFlight(int n) {
    questionsInFlightSetting.store(n > 0 ? n : 0, std::memory_order_relaxed);
}

bool InFlightIsSet() { return questionsInFlightSetting.load(std::memory_order_relaxed) > 0; }

// Each question in flight may hold descriptors: the width stays within the budget.
unsigned InFlightFor(bool overTheWire) {
    const int set = questionsInFlightSetting.load(std::memory_order_relaxed);
    const unsigned width = set > 0 ? static_cast<unsigned>(set)
                                   : overTheWire ? PosixFileSystem::kRemoteQuestionsInFlight : UsableCores();
    return std::max(1u, std::min(width, DescriptorBudget::shared().widthCap()));
}

void AskEach(SystemCalls& calls, int fd, std::size_t count, const std::function<void(std::size_t)>& each) {
    constexpr std::size_t kSpreadFrom = 8;
    unsigned width = 1;
    if (count >= kSpreadFrom) {
        unsigned long type = 0;
        const bool overTheWire = calls.fileSystemType(fd, nullptr, type) == 0 && TypeAnswersOverTheWire(type);
        const unsigned inFlight = InFlightFor(overTheWire);
        if (inFlight > UsableCores()) width = inFlight;
    }
    if (width < 2) {
        for (std::size_t k = 0; k < count; ++k) each(k);
        return;
    }
    Spread().run(count, width, each);
}

}  // namespace tally
